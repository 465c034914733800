import { describe, expect, it } from "vitest";
import type { InboxItem } from "../../lib/records";
import {
  FILTERS,
  badgeValue,
  inboxCounters,
  isDueTime,
  itemPlace,
  itemsInView,
  openTarget,
  timeText,
  viewCountText,
  type FilterKey,
} from "./inboxView";

const item = (kind: string, severity: string, title: string, fields: Partial<InboxItem> = {}): InboxItem => ({
  kind,
  severity,
  title,
  description: "",
  entity_id: "",
  route: "/",
  occurred_at: null,
  status: "",
  site: "",
  ...fields,
});

// One queue as the service sends it (severity, then newest first), with a critical item of
// every kind and an SOS item that is not critical.
const QUEUE: InboxItem[] = [
  item("dispatch", "critical", "Emergency dispatch: Fire"),
  item("report", "critical", "Overdue report follow-up: RPT-1"),
  item("roster", "critical", "Late arrival: staff"),
  item("sos", "critical", "Emergency SOS: staff"),
  item("gps", "critical", "GPS attention: manager"),
  item("dispatch", "warning", "Urgent dispatch: Gate"),
  item("sos", "warning", "Emergency SOS: supervisor"),
  item("gps", "warning", "GPS attention: supervisor"),
  item("report", "info", "Report follow-up: RPT-2"),
];

describe("filter chips", () => {
  it("are the seven keys in order, with their labels", () => {
    expect(FILTERS.map((filter) => filter.label)).toEqual([
      "All items",
      "Critical",
      "Sos",
      "Dispatch",
      "Report",
      "Roster",
      "Gps",
    ]);
  });

  it.each<[FilterKey, string[], string]>([
    ["all", QUEUE.map((entry) => entry.title), "9 items in this view."],
    [
      "critical",
      [
        "Emergency dispatch: Fire",
        "Overdue report follow-up: RPT-1",
        "Late arrival: staff",
        "Emergency SOS: staff",
        "GPS attention: manager",
      ],
      "5 items in this view.",
    ],
    ["sos", ["Emergency SOS: staff", "Emergency SOS: supervisor"], "2 items in this view."],
    ["dispatch", ["Emergency dispatch: Fire", "Urgent dispatch: Gate"], "2 items in this view."],
    ["report", ["Overdue report follow-up: RPT-1", "Report follow-up: RPT-2"], "2 items in this view."],
    ["roster", ["Late arrival: staff"], "1 item in this view."],
    ["gps", ["GPS attention: manager", "GPS attention: supervisor"], "2 items in this view."],
  ])("%s shows its items in the service's order", (filter, titles, line) => {
    const shown = itemsInView(QUEUE, filter);
    expect(shown.map((entry) => entry.title)).toEqual(titles);
    expect(viewCountText(shown.length)).toBe(line);
  });

  it("count an empty view as 0 items", () => {
    expect(viewCountText(itemsInView([], "gps").length)).toBe("0 items in this view.");
  });
});

describe("Open", () => {
  it.each([
    [
      "a report by its percent-encoded id",
      item("report", "critical", "t", { entity_id: "RPT 1#2/3?x", route: "/reports/RPT 1#2/3?x" }),
      "/report-detail?reportId=RPT%201%232%2F3%3Fx",
    ],
    ["a report without id by its route", item("report", "info", "t", { route: "/reports/" }), "/reports/"],
    [
      "a dispatch order by its route",
      item("dispatch", "warning", "t", { entity_id: "DSP-1", route: "/dispatch" }),
      "/dispatch",
    ],
    [
      "a shift by its route",
      item("roster", "warning", "t", { entity_id: "SHF-1", route: "/roster?shift=SHF-1" }),
      "/roster?shift=SHF-1",
    ],
    [
      "a vacant post by its route",
      item("roster", "critical", "t", { entity_id: "POST-1", route: "/roster?tab=coverage" }),
      "/roster?tab=coverage",
    ],
    ["an emergency by its route", item("sos", "critical", "t", { entity_id: "SOS-1", route: "/sos" }), "/sos"],
  ])("opens %s", (_case, given, target) => {
    expect(openTarget(given)).toBe(target);
  });
});

describe("item texts", () => {
  it.each([
    ["its status", item("roster", "critical", "t", { status: "Late / not checked in" }), "Late / not checked in"],
    ["its severity without a status", item("gps", "warning", "t"), "warning"],
  ])("badge shows %s", (_case, given, value) => {
    expect(badgeValue(given)).toBe(value);
  });

  it.each([
    [null, "No timestamp"],
    [undefined, "No timestamp"],
    ["", "No timestamp"],
    ["soon", "soon"],
    ["2025-03-01T17:05:00Z", "3/1/2025, 12:05:00 PM"],
    ["2025-07-01T17:05:00.123456Z", "7/1/2025, 1:05:00 PM"],
    // A report's due date carries no zone: local time.
    ["2025-03-01T09:30:00", "3/1/2025, 9:30:00 AM"],
  ])("time %j reads %j", (value, text) => {
    expect(timeText(value)).toBe(text);
  });

  const MADE = "2025-03-01T18:30:00.250000Z";

  it("small line names the site, or says there is none", () => {
    const placed = item("sos", "critical", "t", {
      site: "Main Facility",
      entity_id: "SOS-1",
      occurred_at: "2025-03-01T17:05:00Z",
    });
    expect(itemPlace(placed, MADE)).toBe("Main Facility · SOS-1 · 3/1/2025, 12:05:00 PM");
    expect(itemPlace(item("gps", "warning", "t", { entity_id: "staff" }), MADE)).toBe("No site · staff · No timestamp");
  });

  // Read in America/New_York, where the report pages show a due "2024-01-02T09:30:00" as 9:30 AM.
  it.each<[string, InboxItem, boolean, string]>([
    [
      "an overdue report: its due date",
      item("report", "critical", "Overdue report follow-up: RPT-1", { occurred_at: "2024-01-02T09:30:00Z" }),
      true,
      "1/2/2024, 9:30:00 AM",
    ],
    [
      "a follow-up due later: its due date",
      item("report", "warning", "Report follow-up: RPT-2", { occurred_at: "2025-03-02T09:30:00Z" }),
      true,
      "3/2/2025, 9:30:00 AM",
    ],
    [
      "a follow-up due the moment the queue was made",
      item("report", "info", "Report follow-up: RPT-3", { occurred_at: MADE }),
      true,
      "3/1/2025, 6:30:00 PM",
    ],
    [
      "a follow-up without a due date: its submission, a UTC moment",
      item("report", "info", "Report follow-up: RPT-4", { occurred_at: "2025-03-01T14:30:00.123456Z" }),
      false,
      "3/1/2025, 9:30:00 AM",
    ],
    [
      "a dispatch order's creation, a UTC moment",
      item("dispatch", "critical", "Emergency dispatch: Fire", { occurred_at: "2025-03-02T09:30:00Z" }),
      false,
      "3/2/2025, 4:30:00 AM",
    ],
    [
      "a report item without a time",
      item("report", "critical", "Overdue report follow-up: RPT-5"),
      false,
      "No timestamp",
    ],
  ])("%s", (_case, queued, due, text) => {
    expect(isDueTime(queued, MADE)).toBe(due);
    expect(itemPlace({ ...queued, site: "North Gate", entity_id: "RPT-9" }, MADE)).toBe(`North Gate · RPT-9 · ${text}`);
  });
});

describe("counters", () => {
  it("show dashes before the first answer, except Roster / GPS at 0", () => {
    expect(inboxCounters(null).map((counter) => counter.value)).toEqual(["—", "—", "—", "—", "—", "0"]);
  });

  it("show the counts, Roster / GPS as the sum of both", () => {
    const counts = {
      total: 9,
      new_dispatch: 1,
      active_dispatch: 4,
      escalated_dispatch: 2,
      active_follow_up: 3,
      overdue_reports: 1,
      roster_alerts: 5,
      gps_alerts: 2,
    };
    expect(inboxCounters({ counts, items: [], generated_at: "2025-03-01T12:00:00Z" })).toEqual([
      { label: "Priority items", value: "9" },
      { label: "New dispatch", value: "1" },
      { label: "Escalated", value: "2" },
      { label: "Active follow-up", value: "3" },
      { label: "Overdue reports", value: "1" },
      { label: "Roster / GPS", value: "7" },
    ]);
  });
});
