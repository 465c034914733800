import { describe, expect, it } from "vitest";
import type { UserOut } from "../../lib/records";
import {
  ALL_DISPATCHERS,
  defaultWindowForm,
  dispatcherChoices,
  previewRequest,
  shiftRequest,
  type WindowForm,
} from "./shiftRequest";

const form = (changes: Partial<WindowForm>): WindowForm => ({
  ...defaultWindowForm(new Date("2026-01-15T12:00:00Z")),
  ...changes,
});

describe("the window form's defaults (America/New_York)", () => {
  it("covers the eight hours before the page opened, as local wall-clock text, with nothing chosen", () => {
    expect(defaultWindowForm(new Date("2026-01-15T17:42:31.500Z"))).toEqual({
      shift_start: "2026-01-15T04:42",
      shift_end: "2026-01-15T12:42",
      dispatcher: ALL_DISPATCHERS,
      site_filter: "",
      narrative: "",
      handoff_notes: "",
      staffing_issues: "",
      follow_up_items: "",
      email_recipients: "",
      send_email: false,
    });
  });

  it("counts eight real hours across the night the clocks go forward", () => {
    const opened = defaultWindowForm(new Date("2026-03-08T12:00:00Z")); // 08:00 EDT
    expect([opened.shift_start, opened.shift_end]).toEqual(["2026-03-07T23:00", "2026-03-08T08:00"]);
  });
});

describe("the request record (America/New_York)", () => {
  it.each([
    [
      "a winter evening",
      "2026-01-15T16:00",
      "2026-01-16T00:30",
      "2026-01-15T21:00:00.000Z",
      "2026-01-16T05:30:00.000Z",
    ],
    ["a summer day", "2026-07-04T06:00", "2026-07-04T14:00", "2026-07-04T10:00:00.000Z", "2026-07-04T18:00:00.000Z"],
    [
      "a night across the change to summer time",
      "2026-03-07T22:00",
      "2026-03-08T06:00",
      "2026-03-08T03:00:00.000Z",
      "2026-03-08T10:00:00.000Z",
    ],
    [
      "a night across the change back",
      "2026-10-31T22:00",
      "2026-11-01T06:00",
      "2026-11-01T02:00:00.000Z",
      "2026-11-01T11:00:00.000Z",
    ],
  ])("%s: both bounds go out as UTC with milliseconds and Z", (_when, start, end, startUtc, endUtc) => {
    const record = shiftRequest(form({ shift_start: start, shift_end: end }));
    expect([record.shift_start, record.shift_end]).toEqual([startUtc, endUtc]);
  });

  it("sends the chosen dispatcher, site, texts and check box as they stand, the recipients as addresses", () => {
    const record = shiftRequest(
      form({
        shift_start: "2026-01-15T07:00",
        shift_end: "2026-01-15T15:00",
        dispatcher: "dispatcher",
        site_filter: "North Gate",
        narrative: "  Quiet night.\nTwo alarms.  ",
        handoff_notes: "DSP-1 open",
        staffing_issues: "Radio 4 weak",
        follow_up_items: "Replace radio",
        email_recipients: " a@x.org ;b@x.org,\n\n c@x.org;, ",
        send_email: true,
      }),
    );
    expect(record).toEqual({
      shift_start: "2026-01-15T12:00:00.000Z",
      shift_end: "2026-01-15T20:00:00.000Z",
      dispatcher: "dispatcher",
      site_filter: "North Gate",
      narrative: "  Quiet night.\nTwo alarms.  ",
      handoff_notes: "DSP-1 open",
      staffing_issues: "Radio 4 weak",
      follow_up_items: "Replace radio",
      email_recipients: ["a@x.org", "b@x.org", "c@x.org"],
      send_email: true,
    });
    expect(previewRequest(record)).toEqual({
      shift_start: "2026-01-15T12:00:00.000Z",
      shift_end: "2026-01-15T20:00:00.000Z",
      dispatcher: "dispatcher",
      site_filter: "North Gate",
    });
  });

  it("sends an empty recipients box as an empty list and all sites as an empty filter", () => {
    const record = shiftRequest(form({ email_recipients: "  \n ", site_filter: "" }));
    expect(record.email_recipients).toEqual([]);
    expect(record.site_filter).toBe("");
    expect(record.dispatcher).toBe(ALL_DISPATCHERS);
  });

  it.each([
    ["an emptied start", { shift_start: "" }],
    ["an emptied end", { shift_end: "" }],
    ["a day that does not exist", { shift_end: "2026-02-30T08:00" }],
  ])("%s fails with the browser's invalid-date message", (_case, changes) => {
    let message = "";
    try {
      new Date(Number.NaN).toISOString();
    } catch (failure) {
      message = (failure as Error).message;
    }
    expect(message).not.toBe("");
    expect(() => shiftRequest(form(changes))).toThrow(new RangeError(message));
  });
});

describe("dispatcher choices", () => {
  const user = (username: string, role: string): UserOut => ({
    username,
    role,
    email: "",
    active: true,
    must_reset_password: false,
    receive_eos_email: false,
  });

  it.each([
    ["no users", [], [ALL_DISPATCHERS]],
    ["no dispatcher among them", [user("admin", "super-admin"), user("staff", "staff")], [ALL_DISPATCHERS]],
    [
      "dispatchers in the service's order, other roles left out",
      [
        user("zoe", "dispatcher"),
        user("manager", "manager"),
        user("adam", "dispatcher"),
        user("dispatch2", "supervisor"),
      ],
      [ALL_DISPATCHERS, "zoe", "adam"],
    ],
  ])("%s", (_case, users, choices) => {
    expect(dispatcherChoices(users)).toEqual(choices);
  });
});
