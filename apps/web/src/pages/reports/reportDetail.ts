// What the report detail page shows and sends: role groups, display texts, the workflow request.

import { ALL_BUT_CLIENT, COMMAND_ROLES, type Role } from "../../components/frame/roles";
import { dateInputToUtcMidnight, localDateText, localDateTimeText } from "../../lib/localTime";
import { isOverdue } from "../../lib/overdue";
import type { AuditEventOut, EmailDeliveryOut, FollowUpCreate, ReportOut } from "../../lib/records";
import { MAX_EVIDENCE_FILES } from "./evidence";
import { reportStatusValues } from "../../lib/api-schema";
import { wordOrNothing } from "../../lib/vocabulary";

export const EDITORS: readonly Role[] = ALL_BUT_CLIENT;
export const ASSIGNERS: readonly Role[] = COMMAND_ROLES;
export const EVIDENCE_REMOVERS: readonly Role[] = ["super-admin", "admin", "manager", "supervisor"];

export const NOT_RECORDED = "Not recorded";

/** A free text trimmed, "Not recorded" when empty or blank. */
export function shownText(text: string | null | undefined): string {
  const trimmed = (text ?? "").trim();
  return trimmed === "" ? NOT_RECORDED : trimmed;
}

/** A date-time in local date and time, "Not recorded" when empty. */
export function shownMoment(value: string | null | undefined): string {
  return value ? localDateTimeText(value) : NOT_RECORDED;
}

/** The report's type: its subcategory, or its SOP when it has none. */
export function typeText(report: Pick<ReportOut, "subcategory" | "sop">): string {
  return shownText(report.subcategory.trim() !== "" ? report.subcategory : report.sop);
}

/** The header's line under the identifier once the report is there. */
export function headerDescription(report: Pick<ReportOut, "site" | "category" | "submitted_by">): string {
  return `${report.site} · ${report.category || "Operational report"} · Submitted by ${report.submitted_by}`;
}

/** The summary strip's due date: the local date or "Not set", and " · OVERDUE" when overdue. */
export function dueSummary(report: Pick<ReportOut, "due_date" | "status">, now: Date = new Date()) {
  const overdue = isOverdue(report, now);
  const date = report.due_date ? localDateText(report.due_date) : "Not set";
  return { text: overdue ? `${date} · OVERDUE` : date, overdue };
}

/** The workflow form's inputs as they stand at submit. */
export interface WorkflowInputs {
  status: string;
  assigned_to: string;
  due_date: string;
  follow_up_required: boolean;
  action_taken: string;
  note: string;
}

/** The form's starting values: the report as stored. */
export function workflowInputsOf(report: ReportOut): WorkflowInputs {
  return {
    status: report.status,
    assigned_to: report.assigned_to,
    due_date: (report.due_date ?? "").slice(0, 10),
    follow_up_required: report.follow_up_required,
    action_taken: "",
    note: "",
  };
}

/**
 * The follow-up request. Only assigners send `assigned_to`; an emptied due date goes out as
 * null, which leaves the stored date in place.
 */
export function workflowRequest(
  inputs: WorkflowInputs,
  report: Pick<ReportOut, "status">,
  assigner: boolean,
): FollowUpCreate {
  return {
    status: wordOrNothing(reportStatusValues, inputs.status || report.status || "Open"),
    ...(assigner ? { assigned_to: inputs.assigned_to } : {}),
    due_date: dateInputToUtcMidnight(inputs.due_date),
    follow_up_required: inputs.follow_up_required,
    action_taken: inputs.action_taken.trim(),
    note: inputs.note.trim(),
  };
}

/** Why the page cannot upload these files, "" when it can. */
export function uploadRefusal(files: readonly unknown[]): string {
  return files.length > MAX_EVIDENCE_FILES ? "Select no more than five evidence files per upload." : "";
}

/** The workflow picker's hint. */
export function chosenFilesText(count: number): string {
  if (count === 0) return "Up to five files, 10 MB each.";
  return `${count} ${count === 1 ? "file" : "files"} selected`;
}

/** A non-image card's label: the extension in capitals, the whole name without a dot, "FILE" after a final dot. */
export function extensionLabel(name: string): string {
  const dot = name.lastIndexOf(".");
  if (dot < 0) return name.toUpperCase();
  const extension = name.slice(dot + 1);
  return extension === "" ? "FILE" : extension.toUpperCase();
}

export function removeQuestion(name: string): string {
  return `Remove ${name} from this report? The deletion is permanently audited.`;
}

/** An audit event's change, when it has an old or a new value ("—" for the empty side). */
export function auditChange(
  event: Pick<AuditEventOut, "old_value" | "new_value">,
): { from: string; to: string } | null {
  if (!event.old_value && !event.new_value) return null;
  return { from: event.old_value || "—", to: event.new_value || "—" };
}

/** An audit event's second line: the actor, and the field when there is one. */
export function auditActorLine(event: Pick<AuditEventOut, "actor" | "field">): string {
  return event.field ? `${event.actor} · ${event.field}` : event.actor;
}

export function deliveryRecipients(delivery: Pick<EmailDeliveryOut, "recipients">): string {
  return delivery.recipients.length > 0 ? delivery.recipients.join(", ") : "No recipients configured";
}

export function deliveryLine(delivery: Pick<EmailDeliveryOut, "created_at" | "initiated_by" | "error">): string {
  return (
    `${localDateTimeText(delivery.created_at)} · Initiated by ${delivery.initiated_by || "System"}` +
    (delivery.error ? ` · ${delivery.error}` : "")
  );
}
