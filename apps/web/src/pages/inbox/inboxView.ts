// What the operations inbox shows, made from the service's queue: counters, the chosen view of
// the items, their texts and where "Open" leads.

import type { QuickCard } from "../../components/QuickCards";
import { localDateTimeText } from "../../lib/localTime";
import type { InboxItem, OperationsInboxOut } from "../../lib/records";

export const INBOX_FALLBACK = "Unable to load Operations Inbox.";

export const FILTERS = [
  { key: "all", label: "All items" },
  { key: "critical", label: "Critical" },
  { key: "sos", label: "Sos" },
  { key: "dispatch", label: "Dispatch" },
  { key: "report", label: "Report" },
  { key: "roster", label: "Roster" },
  { key: "gps", label: "Gps" },
] as const;

export type FilterKey = (typeof FILTERS)[number]["key"];

/** The items of the chosen view, in the service's order. */
export function itemsInView(items: readonly InboxItem[], filter: FilterKey): InboxItem[] {
  if (filter === "all") return [...items];
  if (filter === "critical") return items.filter((item) => item.severity === "critical");
  return items.filter((item) => item.kind === filter);
}

/** "3 items in this view.", "1 item in this view." */
export function viewCountText(count: number): string {
  return `${count} item${count === 1 ? "" : "s"} in this view.`;
}

/** A time of the queue: "No timestamp" when empty, the value itself when unreadable, else local. */
export function timeText(value: string | null | undefined): string {
  return value ? localDateTimeText(value) : "No timestamp";
}

/** Where "Open" leads: a report's detail page by its id, any other item its own route. */
export function openTarget(item: InboxItem): string {
  if (item.kind === "report" && item.entity_id !== "") {
    return `/report-detail?reportId=${encodeURIComponent(item.entity_id)}`;
  }
  return item.route;
}

/** The badge of an item: its status, or its severity when it has none. */
export function badgeValue(item: InboxItem): string {
  return item.status || item.severity;
}

/**
 * Whether a report item's `occurred_at` is the report's due date. The service sends the due date
 * there (with the "Z" every queue time carries), except for a follow-up report without one, whose
 * item carries its submission time instead. Its rules tell them apart: an overdue report's item
 * (the one critical report item) is due before the queue was made, a follow-up report still due
 * is due at or after it, and a submission lies before it.
 */
export function isDueTime(item: InboxItem, generatedAt: string): boolean {
  if (item.kind !== "report" || !item.occurred_at) return false;
  if (item.severity === "critical") return true;
  return Date.parse(item.occurred_at) >= Date.parse(generatedAt);
}

/**
 * The time of an item card: a report's due date as the report pages read it, the browser's local
 * wall-clock time with the zone left out; any other time as the UTC moment it is.
 */
export function itemTimeText(item: InboxItem, generatedAt: string): string {
  const time = item.occurred_at;
  return timeText(time && isDueTime(item, generatedAt) ? time.replace(/Z$/, "") : time);
}

/** The small line of an item card of a queue made at `generatedAt`. */
export function itemPlace(item: InboxItem, generatedAt: string): string {
  return `${item.site || "No site"} · ${item.entity_id} · ${itemTimeText(item, generatedAt)}`;
}

export interface Counter {
  label: string;
  value: string;
}

/** The six counters; "—" before the first answer, except "Roster / GPS", which reads 0. */
export function inboxCounters(inbox: OperationsInboxOut | null): Counter[] {
  const counts = inbox?.counts;
  const value = (count: number | undefined) => (count === undefined ? "—" : String(count));
  return [
    { label: "Priority items", value: value(counts?.total) },
    { label: "New dispatch", value: value(counts?.new_dispatch) },
    { label: "Escalated", value: value(counts?.escalated_dispatch) },
    { label: "Active follow-up", value: value(counts?.active_follow_up) },
    { label: "Overdue reports", value: value(counts?.overdue_reports) },
    { label: "Roster / GPS", value: String((counts?.roster_alerts ?? 0) + (counts?.gps_alerts ?? 0)) },
  ];
}

export const INBOX_CARDS: readonly QuickCard[] = [
  { icon: "+", title: "Create report", line: "Record an incident or observation", path: "/reports/new" },
  { icon: "⌁", title: "Open dispatch", line: "Issue or update an assignment", path: "/dispatch" },
  { icon: "↻", title: "Review follow-up", line: "Work assigned and overdue cases", path: "/follow-up" },
  { icon: "⊕", title: "Live GPS", line: "Review map and location alerts", path: "/gps" },
];
