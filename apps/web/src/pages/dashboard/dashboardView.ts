// What the dashboard shows, made from the service's answers: the load of its five requests,
// the attention banner, the counters and the rows of its three panels.

import { failureText } from "../../lib/api";
import type { DashboardSummary, DispatchOut, OfficerStatusOut, OperationsInboxOut, ReportOut } from "../../lib/records";
import type { QuickCard } from "../../components/QuickCards";

export const DASHBOARD_FALLBACK = "Unable to load the operational dashboard.";
export const ORDER_ROWS = 6;
export const STATUS_ROWS = 7;
export const COMMENT_CHARACTERS = 150;

export interface DashboardData {
  summary: DashboardSummary;
  orders: DispatchOut[];
  reports: ReportOut[];
  statuses: OfficerStatusOut[];
  inbox: OperationsInboxOut;
}

export type DashboardAnswer = { data: DashboardData } | { error: string };

/**
 * Sends the five requests together and waits for all of them: their data only when every one
 * succeeded, else the text of the first failure in request order.
 */
export async function fetchDashboard(get: <T>(path: string) => Promise<T>): Promise<DashboardAnswer> {
  const answers = await Promise.allSettled([
    get<DashboardSummary>("/dashboard/summary"),
    get<DispatchOut[]>("/dispatch?active_only=true"),
    get<ReportOut[]>("/reports?limit=6"),
    get<OfficerStatusOut[]>("/officers/status"),
    get<OperationsInboxOut>("/operations/inbox"),
  ]);
  const failed = answers.find((answer) => answer.status === "rejected");
  if (failed) return { error: failureText(failed.reason, DASHBOARD_FALLBACK) };
  const [summary, orders, reports, statuses, inbox] = answers.map(
    (answer) => (answer as PromiseFulfilledResult<unknown>).value,
  );
  return {
    data: {
      summary: summary as DashboardSummary,
      orders: orders as DispatchOut[],
      reports: reports as ReportOut[],
      statuses: statuses as OfficerStatusOut[],
      inbox: inbox as OperationsInboxOut,
    },
  };
}

export interface Banner {
  title: string;
  line: string;
}

/** The attention banner of a loaded inbox with items; null otherwise. */
export function attentionBanner(inbox: OperationsInboxOut | null): Banner | null {
  const counts = inbox?.counts;
  if (!counts || counts.total <= 0) return null;
  // The verb stays "require" for one item too.
  const title = `${counts.total} operational item${counts.total === 1 ? "" : "s"} require attention`;
  const line =
    `${counts.escalated_dispatch} escalated dispatch · ${counts.overdue_reports} overdue report · ` +
    `${counts.gps_alerts} GPS alert`;
  return { title, line };
}

export interface Tile {
  label: string;
  value: string;
}

/** The four headline counters; "—" before the summary is loaded. */
export function metricTiles(summary: DashboardSummary | null): Tile[] {
  const value = (count: number | undefined) => (count === undefined ? "—" : String(count));
  return [
    { label: "Active reports", value: value(summary?.reports_active) },
    { label: "Active dispatch", value: value(summary?.dispatch_active) },
    { label: "Officers on duty", value: value(summary?.officers_on_duty) },
    { label: "Live GPS", value: value(summary?.gps_live) },
  ];
}

export const DASHBOARD_CARDS: readonly QuickCard[] = [
  { icon: "+", title: "Create report", line: "New operational record", path: "/reports/new" },
  { icon: "⌁", title: "Live dispatch", line: "Issue field assignment", path: "/dispatch" },
  { icon: "✦", title: "Operations Inbox", line: "Priority attention queue", path: "/inbox" },
  { icon: "⊕", title: "Live GPS", line: "Officer map and sharing", path: "/gps" },
];

export interface Row {
  key: string;
  heading: string;
  line: string;
  small: string;
  status: string;
  // The priority chip of an order row.
  chip?: { text: string; className: string };
}

/** The first six active orders, in the order received. */
export function orderRows(orders: readonly DispatchOut[]): Row[] {
  return orders.slice(0, ORDER_ROWS).map((order) => ({
    key: order.dispatch_id,
    heading: order.title,
    line: [order.site, ...(order.location_area ? [order.location_area] : []), order.assigned_to].join(" · "),
    small: order.dispatch_id,
    status: order.status,
    chip: { text: order.priority, className: `priority priority-${order.priority.toLowerCase()}` },
  }));
}

/** The first seven officer status rows, in the order received. */
export function statusRows(statuses: readonly OfficerStatusOut[]): Row[] {
  return statuses.slice(0, STATUS_ROWS).map((row) => ({
    key: row.username,
    heading: row.username,
    line: `${row.site || "No site"} · ${row.post_assignment || "No post"}`,
    small: row.current_dispatch_id || "No active dispatch",
    status: row.status,
  }));
}

/** Every report received, its comment cut to 150 characters (no ellipsis). */
export function reportRows(reports: readonly ReportOut[]): Row[] {
  return reports.map((report) => ({
    key: report.report_id,
    heading: `${report.site} · Risk ${report.risk}`,
    // By characters, so a character outside the basic plane is never cut in half.
    line: Array.from(report.comments).slice(0, COMMENT_CHARACTERS).join(""),
    small: `${report.report_id} · ${report.submitted_by}`,
    status: report.status,
  }));
}
