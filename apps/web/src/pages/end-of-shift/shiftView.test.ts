import { describe, expect, it } from "vitest";
import type { EndOfShiftEmailDeliveryOut, EndOfShiftOut } from "../../lib/records";
import {
  callOffsText,
  deliveryLines,
  detailFigures,
  noteSections,
  orderLines,
  previewFigures,
  rosterLines,
  scopeText,
  windowText,
  type ShiftMetrics,
} from "./shiftView";

const FULL: ShiftMetrics = {
  order_count: 12,
  completed: 7,
  active_carryover: 3,
  escalation_events: 2,
  roster_assignments: 9,
  roster_call_offs: 1,
  roster_no_shows: 2,
};

const summary = (changes: Partial<EndOfShiftOut> = {}): EndOfShiftOut =>
  ({
    shift_report_id: "EOS-20260115-0A1B2C3D",
    shift_start: "2026-01-15T12:00:00Z",
    shift_end: "2026-01-15T20:00:00Z",
    dispatcher: "All dispatchers",
    submitted_by: "supervisor",
    site_filter: "",
    status: "Submitted",
    narrative: "",
    handoff_notes: "",
    staffing_issues: "",
    follow_up_items: "",
    metrics: FULL,
    order_snapshot: [],
    roster_snapshot: [],
    email_recipients: [],
    email_status: "Not sent",
    email_error: "",
    reviewed_by: "",
    reviewed_at: null,
    review_notes: "",
    created_at: "2026-01-15T20:01:00Z",
    last_updated: "2026-01-15T20:01:00Z",
    ...changes,
  }) as EndOfShiftOut;

describe("preview figures", () => {
  it("shows each metric by its label", () => {
    expect(previewFigures(FULL)).toEqual([
      ["Orders", "12"],
      ["Completed", "7"],
      ["Active carryover", "3"],
      ["Escalations", "2"],
      ["Roster assignments", "9"],
      ["Call-offs / no-shows", "3"],
    ]);
  });

  it.each([
    ["both call-off metrics missing", {}, "0"],
    ["both null", { roster_call_offs: null, roster_no_shows: null }, "0"],
    ["no-shows missing", { roster_call_offs: 4 }, "4"],
    ["call-offs missing", { roster_no_shows: 5 }, "5"],
    ["both zero", { roster_call_offs: 0, roster_no_shows: 0 }, "0"],
  ])("call-offs / no-shows with %s: %s", (_case, metrics, text) => {
    expect(callOffsText(metrics)).toBe(text);
  });

  it("shows a dash for every other missing metric, and a zero as zero", () => {
    expect(previewFigures({ completed: 0, roster_call_offs: 2 })).toEqual([
      ["Orders", "—"],
      ["Completed", "0"],
      ["Active carryover", "—"],
      ["Escalations", "—"],
      ["Roster assignments", "—"],
      ["Call-offs / no-shows", "2"],
    ]);
  });
});

describe("a summary's lines (America/New_York, en-US)", () => {
  it("shows the window in local date and time and the scope with its order count", () => {
    expect(windowText(summary())).toBe("1/15/2026, 7:00:00 AM through 1/15/2026, 3:00:00 PM");
    expect(scopeText(summary())).toBe("All dispatchers · All sites · 12 orders");
    expect(scopeText(summary({ dispatcher: "dispatcher", site_filter: "North Gate", metrics: {} as never }))).toBe(
      "dispatcher · North Gate · — orders",
    );
  });

  it("shows the figures and notes of an opened summary, empty notes as none recorded", () => {
    const opened = summary({
      site_filter: "North Gate",
      narrative: "Two alarms.\nBoth cleared.",
      follow_up_items: "Radio",
    });
    expect(detailFigures(opened)).toEqual([
      ["Dispatcher", "All dispatchers"],
      ["Submitted by", "supervisor"],
      ["Site", "North Gate"],
      ["Orders", "12"],
    ]);
    expect(noteSections(opened)).toEqual([
      ["Shift narrative", "Two alarms.\nBoth cleared."],
      ["Outstanding orders and handoff", "None recorded."],
      ["Staffing / equipment / communications", "None recorded."],
      ["Items requiring follow-up", "Radio"],
    ]);
  });

  it.each([
    [
      "a full order",
      {
        dispatch_id: "DSP-1",
        title: "Door alarm",
        priority: "Urgent",
        site: "Main",
        assigned_to: "staff",
        status: "New",
      },
      ["DSP-1 · Door alarm", "Urgent · Main · staff · New"],
    ],
    [
      "an order without identifier, title or officer",
      { priority: "Routine", site: "Main", assigned_to: "", status: "Completed" },
      ["— · —", "Routine · Main · — · Completed"],
    ],
  ])("%s", (_case, row, lines) => {
    expect(orderLines(row)).toEqual(lines);
  });

  it.each([
    [
      "a shift",
      {
        username: "staff",
        post_name: "Main Entrance",
        site: "Main",
        status: "Checked In",
        start_at: "2026-07-04T10:00:00Z",
      },
      ["staff · Main Entrance", "Main · Checked In · 7/4/2026, 6:00:00 AM"],
    ],
    [
      "a shift without post or start",
      { username: "staff", post_name: "", site: "Main", status: "Call-Off", start_at: null },
      ["staff · —", "Main · Call-Off · —"],
    ],
  ])("%s", (_case, row, lines) => {
    expect(rosterLines(row)).toEqual(lines);
  });

  it("shows a delivery's recipients, or that it had none", () => {
    const delivery = (recipients: string[]) =>
      ({
        id: 1,
        status: "Skipped",
        subject: "End-of-shift summary X · All sites",
        created_at: "2026-01-15T20:05:00Z",
        recipients,
      }) as EndOfShiftEmailDeliveryOut;
    expect(deliveryLines(delivery(["a@x.org", "b@x.org"]))).toEqual([
      "Skipped · End-of-shift summary X · All sites",
      "1/15/2026, 3:05:00 PM · a@x.org, b@x.org",
    ]);
    expect(deliveryLines(delivery([]))[1]).toBe("1/15/2026, 3:05:00 PM · No recipients");
  });
});
