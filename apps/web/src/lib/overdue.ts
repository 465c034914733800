// When a report counts as overdue on the report pages.

import { parseMoment } from "./localTime";

const SETTLED = new Set(["Resolved", "Closed"]);

/**
 * A report is overdue when its due date (sent without a zone, so read as local time) is earlier
 * than `now` and its status is neither "Resolved" nor "Closed".
 */
export function isOverdue(
  report: { due_date?: string | null; status?: string | null },
  now: Date = new Date(),
): boolean {
  const due = parseMoment(report.due_date);
  if (!due) return false;
  return due.getTime() < now.getTime() && !SETTLED.has(report.status ?? "");
}
