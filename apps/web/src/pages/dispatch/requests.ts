// Request paths and bodies of the dispatch page's changes.
import { apiPath } from "../../lib/api";
import type { DispatchCreate, DispatchUpdate } from "../../lib/records";
import { eventArea, realtimeEvent } from "../../lib/realtimeEvents";
import { splitRecipients } from "../../lib/recipients";
import { dispatchPriorityValues, dispatchStatusValues } from "../../lib/api-schema";
import { word, wordOr } from "../../lib/vocabulary";

/** The assignment check of `username`, excluding the order being reassigned when given. */
export function assignmentCheckPath(username: string, excludingDispatchId = ""): string {
  const path = apiPath`/dispatch/assignment-check/${username}`;
  return excludingDispatchId ? path + apiPath`?excluding_dispatch_id=${excludingDispatchId}` : path;
}

/** Whether a realtime message should reload the board: the dispatch and officer events. */
export function isDispatchEvent(message: unknown): boolean {
  const event = realtimeEvent(message);
  switch (event && eventArea(event)) {
    case "dispatch":
    case "officer":
      return true;
    default:
      return false;
  }
}

export interface CreateInputs {
  priority: string;
  site: string;
  location: string;
  officer: string;
  title: string;
  instructions: string;
  linkedReport: string;
  recipients: string;
  overrideReason: string;
}

export const EMPTY_CREATE: CreateInputs = {
  priority: "Routine",
  site: "",
  location: "",
  officer: "",
  title: "",
  instructions: "",
  linkedReport: "",
  recipients: "",
  overrideReason: "",
};

/** The POST /dispatch body of the create form's inputs (texts trimmed, recipients split). */
export function createBody(inputs: CreateInputs): DispatchCreate {
  return {
    priority: wordOr(dispatchPriorityValues, inputs.priority, "Routine"),
    site: inputs.site.trim(),
    location_area: inputs.location.trim(),
    title: inputs.title.trim(),
    instructions: inputs.instructions.trim(),
    assigned_to: inputs.officer.trim(),
    linked_report_id: inputs.linkedReport.trim(),
    email_recipients: splitRecipients(inputs.recipients),
    assignment_override_reason: inputs.overrideReason.trim(),
  };
}

/**
 * A workspace status step. The note goes along only when it was edited since the order was
 * opened: the input outlives reloads, and an untouched one would overwrite a note saved since.
 */
export function statusBody(status: string, noteInput: string, noteWhenOpened: string): DispatchUpdate {
  const step = word(dispatchStatusValues, status);
  return noteInput === noteWhenOpened ? { status: step } : { status: step, response_note: noteInput };
}

export function reassignBody(officer: string, overrideReason: string): DispatchUpdate {
  return { assigned_to: officer, assignment_override_reason: overrideReason };
}
