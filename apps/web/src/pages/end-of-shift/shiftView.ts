// What the end-of-shift page shows of a preview or a submitted summary: figures, snapshot
// rows and the lines of the list and the detail.

import { localDateTimeText } from "../../lib/localTime";
import type { AuditEventOut, EndOfShiftEmailDeliveryOut, EndOfShiftOut } from "../../lib/records";

const DASH = "—";

/** The metrics the page reads; the service sends more. */
export interface ShiftMetrics {
  order_count?: number | null;
  completed?: number | null;
  active_carryover?: number | null;
  escalation_events?: number | null;
  roster_assignments?: number | null;
  roster_call_offs?: number | null;
  roster_no_shows?: number | null;
}

type SnapshotValue = string | number | null | undefined;

export interface OrderRow {
  dispatch_id?: SnapshotValue;
  priority?: SnapshotValue;
  site?: SnapshotValue;
  location_area?: SnapshotValue;
  title?: SnapshotValue;
  assigned_to?: SnapshotValue;
  status?: SnapshotValue;
}

export interface RosterRow {
  shift_id?: SnapshotValue;
  username?: SnapshotValue;
  start_at?: SnapshotValue;
  end_at?: SnapshotValue;
  site?: SnapshotValue;
  post_name?: SnapshotValue;
  shift_role?: SnapshotValue;
  status?: SnapshotValue;
}

/** A preview or a summary: both carry the frozen snapshot the same way. */
type Snapshot = Pick<EndOfShiftOut, "metrics" | "order_snapshot" | "roster_snapshot">;

// The generated record types leave these JSON maps open; these are the keys the page reads.
export const metricsOf = (snapshot: Snapshot) => (snapshot.metrics ?? {}) as ShiftMetrics;
export const ordersOf = (snapshot: Snapshot) => (snapshot.order_snapshot ?? []) as OrderRow[];
export const rosterOf = (snapshot: Snapshot) => (snapshot.roster_snapshot ?? []) as RosterRow[];

const isCount = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

/** A snapshot value as text: "—" when missing or empty. */
export function snapshotText(value: SnapshotValue): string {
  return value === null || value === undefined || value === "" ? DASH : String(value);
}

/** A metric as text: "—" when missing. */
export function metricText(value: number | null | undefined): string {
  return isCount(value) ? String(value) : DASH;
}

/** A snapshot date-time in local date and time: "—" when missing. */
export function snapshotTime(value: SnapshotValue): string {
  return typeof value === "string" ? localDateTimeText(value) : DASH;
}

/** Call-offs plus no-shows, a missing one counted as 0. */
export function callOffsText(metrics: ShiftMetrics): string {
  const part = (value: number | null | undefined) => (isCount(value) ? value : 0);
  return String(part(metrics.roster_call_offs) + part(metrics.roster_no_shows));
}

/** The six figures of a preview, label and text. */
export function previewFigures(metrics: ShiftMetrics): Array<[string, string]> {
  return [
    ["Orders", metricText(metrics.order_count)],
    ["Completed", metricText(metrics.completed)],
    ["Active carryover", metricText(metrics.active_carryover)],
    ["Escalations", metricText(metrics.escalation_events)],
    ["Roster assignments", metricText(metrics.roster_assignments)],
    ["Call-offs / no-shows", callOffsText(metrics)],
  ];
}

/** A summary's site: the site filter, or "All sites" when empty. */
export const siteText = (siteFilter: string) => siteFilter || "All sites";

/** "{start} through {end}" in local date and time. */
export function windowText(summary: Pick<EndOfShiftOut, "shift_start" | "shift_end">): string {
  return `${localDateTimeText(summary.shift_start)} through ${localDateTimeText(summary.shift_end)}`;
}

/** A list entry's scope: dispatcher · site · "{n} orders". */
export function scopeText(summary: EndOfShiftOut): string {
  return `${summary.dispatcher} · ${siteText(summary.site_filter)} · ${metricText(metricsOf(summary).order_count)} orders`;
}

/** The four figures of an opened summary, label and text. */
export function detailFigures(summary: EndOfShiftOut): Array<[string, string]> {
  return [
    ["Dispatcher", summary.dispatcher],
    ["Submitted by", summary.submitted_by],
    ["Site", siteText(summary.site_filter)],
    ["Orders", metricText(metricsOf(summary).order_count)],
  ];
}

/** The four note sections of an opened summary, heading and text ("None recorded." when empty). */
export function noteSections(summary: EndOfShiftOut): Array<[string, string]> {
  const text = (value: string) => value || "None recorded.";
  return [
    ["Shift narrative", text(summary.narrative)],
    ["Outstanding orders and handoff", text(summary.handoff_notes)],
    ["Staffing / equipment / communications", text(summary.staffing_issues)],
    ["Items requiring follow-up", text(summary.follow_up_items)],
  ];
}

const joined = (...values: SnapshotValue[]) => values.map(snapshotText).join(" · ");

/** An order of an opened summary: "{id} · {title}", under it priority · site · officer · status. */
export function orderLines(row: OrderRow): [string, string] {
  return [joined(row.dispatch_id, row.title), joined(row.priority, row.site, row.assigned_to, row.status)];
}

/** A shift of an opened summary: "{user} · {post}", under it site · status · local start. */
export function rosterLines(row: RosterRow): [string, string] {
  return [joined(row.username, row.post_name), `${joined(row.site, row.status)} · ${snapshotTime(row.start_at)}`];
}

/** An audit event's line after its action: "{actor} · {local time}". */
export function auditText(event: AuditEventOut): string {
  return `${event.actor} · ${localDateTimeText(event.occurred_at)}`;
}

/** A delivery: "{status} · {subject}", under it "{local time} · {recipients}". */
export function deliveryLines(delivery: EndOfShiftEmailDeliveryOut): [string, string] {
  const recipients = delivery.recipients.length > 0 ? delivery.recipients.join(", ") : "No recipients";
  return [`${delivery.status} · ${delivery.subject}`, `${localDateTimeText(delivery.created_at)} · ${recipients}`];
}
