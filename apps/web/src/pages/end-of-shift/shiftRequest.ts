// The shift window form of the end-of-shift page and the request records built from it.

import { localInputToUtcOrThrow, toLocalInput } from "../../lib/localTime";
import { splitRecipients } from "../../lib/recipients";
import type { EndOfShiftCreate, EndOfShiftPreviewRequest, UserOut } from "../../lib/records";

export const ALL_DISPATCHERS = "All dispatchers";

const WINDOW_HOURS = 8;

/** What the user edits: the request's fields, with the bounds as local wall-clock text and the recipients as one box. */
export type WindowForm = Omit<EndOfShiftCreate, "email_recipients"> & { email_recipients: string };

/** The form as the page opens at `now`: the last eight hours, every dispatcher and site, nothing typed. */
export function defaultWindowForm(now: Date): WindowForm {
  return {
    shift_start: toLocalInput(new Date(now.getTime() - WINDOW_HOURS * 3_600_000)),
    shift_end: toLocalInput(now),
    dispatcher: ALL_DISPATCHERS,
    site_filter: "",
    narrative: "",
    handoff_notes: "",
    staffing_issues: "",
    follow_up_items: "",
    email_recipients: "",
    send_email: false,
  };
}

/**
 * The submission record of `form`: bounds read as local time and sent as UTC with "Z", the
 * recipients split into addresses. Throws the browser's invalid-date error for an empty or
 * impossible bound, before anything is sent.
 */
export function shiftRequest(form: WindowForm): EndOfShiftCreate {
  return {
    ...form,
    shift_start: localInputToUtcOrThrow(form.shift_start),
    shift_end: localInputToUtcOrThrow(form.shift_end),
    email_recipients: splitRecipients(form.email_recipients),
  };
}

/** The preview's body: the window keys of a submission record. */
export function previewRequest(record: EndOfShiftCreate): EndOfShiftPreviewRequest {
  const { shift_start, shift_end, dispatcher, site_filter } = record;
  return { shift_start, shift_end, dispatcher, site_filter };
}

/** "All dispatchers", then the names of the `dispatcher` users in the service's order. */
export function dispatcherChoices(users: readonly UserOut[]): string[] {
  return [ALL_DISPATCHERS, ...users.filter((user) => user.role === "dispatcher").map((user) => user.username)];
}
