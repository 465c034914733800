// The roster page's texts: header figures, list entries, coverage and post lines, success lines.

import { durationText, localDateTimeText, localTimeText } from "../../lib/localTime";
import type { PostOut, RosterAlertSummary, RosterCoverageOut, RosterSummary, ShiftOut } from "../../lib/records";
import type { ShiftAction } from "./rosterRequests";

export interface Figure {
  label: string;
  figure: string;
  small: string;
}

/** The four header figures; before the first load the counters read 0. */
export function rosterFigures(
  summary: RosterSummary | null,
  coverage: readonly RosterCoverageOut[],
  alerts: RosterAlertSummary | null,
): Figure[] {
  const sum = (rows: readonly RosterCoverageOut[], value: (row: RosterCoverageOut) => number) =>
    rows.reduce((total, row) => total + value(row), 0);
  const checkedIn = sum(coverage, (row) => row.checked_in_now);
  const required = sum(
    coverage.filter((row) => row.active_now),
    (row) => row.minimum_staff,
  );
  const vacant = sum(coverage, (row) => row.vacant_positions);
  const criticalAffected = coverage.filter((row) => row.vacant_positions > 0 && row.critical_post).length;
  return [
    {
      label: "Assignments today",
      figure: String(summary?.assignments ?? 0),
      small: `${summary?.checked_in ?? 0} checked in`,
    },
    { label: "Checked-in coverage", figure: `${checkedIn}/${required}`, small: "Across active post windows" },
    { label: "Vacant positions", figure: String(vacant), small: `${criticalAffected} critical posts affected` },
    {
      label: "Roster alerts",
      figure: String(alerts?.total ?? 0),
      small: `${alerts?.late ?? 0} late · ${alerts?.call_offs ?? 0} call-offs`,
    },
  ];
}

export const postNameOf = (shift: Pick<ShiftOut, "post_name">) => shift.post_name || "Unassigned post";

/** The three lines of a list entry. */
export function shiftEntryTexts(shift: ShiftOut): { title: string; line: string; small: string } {
  return {
    title: `${shift.username} · ${postNameOf(shift)}`,
    line: `${shift.site} · ${localDateTimeText(shift.start_at)} — ${localTimeText(shift.end_at)}`,
    small: `${shift.shift_role} · ${durationText(shift.start_at, shift.end_at)} · ${shift.shift_id}`,
  };
}

export const recordsLine = (count: number) => `${count} records in the current 45-day window.`;

export function createdText(count: number): string {
  return `${count} shift ${count === 1 ? "assignment" : "assignments"} created.`;
}

export function copiedText(count: number, targetDate: string): string {
  return `${count} ${count === 1 ? "assignment" : "assignments"} copied to ${targetDate}.`;
}

/** "Shift check in saved.": the action's path word, its hyphen a blank. */
export function actionSavedText(action: ShiftAction): string {
  return `Shift ${action.replace("-", " ")} saved.`;
}

/** The line after switching `post` (as it was before the switch). */
export function postToggledText(post: Pick<PostOut, "post_name" | "active">): string {
  return `${post.post_name} ${post.active ? "deactivated" : "reactivated"}.`;
}

export function postBadge(post: Pick<PostOut, "active" | "critical_post">): string {
  if (!post.active) return "Inactive";
  return post.critical_post ? "Active critical" : "Active";
}

export function postLine(post: PostOut): string {
  return `${post.site} · ${post.default_start}–${post.default_end} · minimum ${post.minimum_staff}`;
}

export function coverageBadge(row: Pick<RosterCoverageOut, "active_now" | "vacant_positions">): string {
  if (!row.active_now) return "Outside operating window";
  return row.vacant_positions > 0 ? `${row.vacant_positions} vacant` : "Covered";
}

export function onDutyLine(officers: readonly string[]): string {
  return officers.length ? `On duty: ${officers.join(", ")}` : "No officers checked in";
}
