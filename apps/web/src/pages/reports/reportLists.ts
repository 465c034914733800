// What the report directory and the follow-up queue show of the loaded reports: filters,
// counters and the texts of one entry.

import { isOverdue } from "../../lib/overdue";
import { localDateText } from "../../lib/localTime";
import type { ReportOut } from "../../lib/records";
import { reportStatusValues } from "../../lib/api-schema";

export const REPORT_STATUSES = reportStatusValues;
export const ALL_STATUSES = "All";
export const QUEUE_VIEWS = ["Active", "Overdue", "All"] as const;
export type QueueView = (typeof QUEUE_VIEWS)[number];

const SETTLED = new Set(["Resolved", "Closed"]);

export function isActive(report: Pick<ReportOut, "status">): boolean {
  return !SETTLED.has(report.status);
}

/** Whether `needle` (already lower-cased) occurs in the lower-cased join of `fields`. */
function occursIn(needle: string, fields: readonly string[]): boolean {
  return fields.join(" ").toLowerCase().includes(needle);
}

/** The directory's reports for a status filter and a search text (trimmed), in the list's order. */
export function directoryReports(reports: readonly ReportOut[], status: string, search: string): ReportOut[] {
  const needle = search.trim().toLowerCase();
  return reports.filter(
    (report) =>
      (status === ALL_STATUSES || report.status === status) &&
      (needle === "" ||
        occursIn(needle, [
          report.report_id,
          report.site,
          report.location_area,
          report.category,
          report.subcategory,
          report.comments,
          report.actions_taken,
          report.people_involved,
          report.submitted_by,
          report.assigned_to,
        ])),
  );
}

/** A report belongs to the queue when it needs follow-up or has an assignee. */
export function inQueue(report: ReportOut): boolean {
  return report.follow_up_required || report.assigned_to !== "";
}

/**
 * The queue's reports in one view; a search text that is blank passes everything, any other is
 * matched as typed (lower-cased, blanks around it kept).
 */
export function queueReports(
  reports: readonly ReportOut[],
  view: QueueView,
  search: string,
  now: Date = new Date(),
): ReportOut[] {
  const needle = search.trim() === "" ? "" : search.toLowerCase();
  return reports.filter(
    (report) =>
      inQueue(report) &&
      (view === "All" || (view === "Overdue" ? isOverdue(report, now) : isActive(report))) &&
      (needle === "" ||
        occursIn(needle, [
          report.report_id,
          report.site,
          report.category,
          report.comments,
          report.actions_taken,
          report.assigned_to,
        ])),
  );
}

export interface Counter {
  label: string;
  figure: number;
  small: string;
}

/** The directory's four counters over every loaded report. */
export function directoryCounters(reports: readonly ReportOut[], now: Date = new Date()): Counter[] {
  return [
    { label: "TOTAL RECORDS", figure: reports.length, small: "Permanent reports" },
    { label: "ACTIVE WORKFLOW", figure: reports.filter(isActive).length, small: "Open through monitoring" },
    {
      label: "OVERDUE",
      figure: reports.filter((report) => isOverdue(report, now)).length,
      small: "Past due and active",
    },
    {
      label: "EVIDENCE FILES",
      figure: reports.reduce((sum, report) => sum + report.image_names.length, 0),
      small: "Attached record files",
    },
  ];
}

/** The queue's four counters, also over every loaded report (not only the queued ones). */
export function queueCounters(reports: readonly ReportOut[], now: Date = new Date()): Counter[] {
  const withStatus = (status: string) => reports.filter((report) => report.status === status).length;
  return [
    { label: "OPEN", figure: withStatus("Open"), small: "Awaiting review" },
    { label: "UNDER REVIEW", figure: withStatus("Under Review"), small: "Active investigation" },
    { label: "MONITORING", figure: withStatus("Monitoring"), small: "Ongoing conditions" },
    {
      label: "OVERDUE",
      figure: reports.filter((report) => isOverdue(report, now)).length,
      small: "Immediate attention",
    },
  ];
}

/** The class of a risk mark: the risk rounded to the nearest whole number. */
export function riskClass(base: "risk-chip" | "risk-number", risk: number): string {
  return `${base} risk-${Math.round(risk)}`;
}

/** The page address that opens one report. */
export function reportDetailPath(reportId: string): string {
  return `/report-detail?reportId=${encodeURIComponent(reportId)}`;
}

/** " · 1 evidence file", " · 3 evidence files", "" without evidence. */
function evidencePart(report: ReportOut): string {
  const count = report.image_names.length;
  if (count === 0) return "";
  return ` · ${count} evidence ${count === 1 ? "file" : "files"}`;
}

/** The small line of a directory entry. */
export function directoryLine(report: ReportOut): string {
  return (
    report.site +
    (report.location_area ? ` · ${report.location_area}` : "") +
    ` · Submitted by ${report.submitted_by}` +
    (report.assigned_to ? ` · Assigned to ${report.assigned_to}` : "") +
    evidencePart(report)
  );
}

/** The small line of a queue entry. */
export function queueLine(report: ReportOut): string {
  return (
    `${report.site} · Assigned to ${report.assigned_to || "Unassigned"}` +
    (report.due_date ? ` · Due ${localDateText(report.due_date)}` : "") +
    evidencePart(report)
  );
}

// What the reports CSV is saved as when the answer names no file.
export const REPORTS_CSV_NAME = "TESKAR_reports.csv";

/** The export address for a status filter. */
export function csvExportPath(status: string): string {
  return status === ALL_STATUSES ? "/reports/export/csv" : `/reports/export/csv?status=${encodeURIComponent(status)}`;
}
