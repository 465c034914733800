// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  acknowledgeable,
  assigneeChoices,
  boardView,
  levelClass,
  NO_FILTERS,
  quickAction,
  timerAlerts,
  workspaceActions,
  type BoardFilters,
} from "./orders";
import { orderFixture } from "./orderFixture";

// One order per status, two of them escalated (one finished order kept its level), at two sites.
const board = [
  orderFixture({ dispatch_id: "D-NEW", status: "New", assigned_to: "staff", escalation_level: "Watch" }),
  orderFixture({ dispatch_id: "D-ACK", status: "Acknowledged", assigned_to: "supervisor", site: "North Gate" }),
  orderFixture({ dispatch_id: "D-ROUTE", status: "En Route", assigned_to: "manager" }),
  orderFixture({ dispatch_id: "D-SCENE", status: "On Scene", assigned_to: "staff", site: "North Gate" }),
  orderFixture({ dispatch_id: "D-DONE", status: "Completed", assigned_to: "staff", escalation_level: "Overdue" }),
  orderFixture({ dispatch_id: "D-OFF", status: "Cancelled", assigned_to: "supervisor" }),
];
const ids = (filters: Partial<BoardFilters>) =>
  boardView(board, { ...NO_FILTERS, ...filters }).map((o) => o.dispatch_id);

describe("board filters", () => {
  it.each([
    ["Active", ["D-NEW", "D-ACK", "D-ROUTE", "D-SCENE"]],
    ["Escalated", ["D-NEW", "D-DONE"]],
    ["All", ["D-NEW", "D-ACK", "D-ROUTE", "D-SCENE", "D-DONE", "D-OFF"]],
    ["New", ["D-NEW"]],
    ["Acknowledged", ["D-ACK"]],
    ["En Route", ["D-ROUTE"]],
    ["On Scene", ["D-SCENE"]],
    ["Completed", ["D-DONE"]],
    ["Cancelled", ["D-OFF"]],
  ])("status %j keeps %j", (status, expected) => {
    expect(ids({ status })).toEqual(expected);
  });

  it("narrows by site and officer together with the status", () => {
    expect(ids({ status: "All", site: "North Gate" })).toEqual(["D-ACK", "D-SCENE"]);
    expect(ids({ status: "All", officer: "staff" })).toEqual(["D-NEW", "D-SCENE", "D-DONE"]);
    expect(ids({ site: "North Gate", officer: "staff" })).toEqual(["D-SCENE"]);
    expect(ids({ status: "Completed", officer: "supervisor" })).toEqual([]);
  });

  const searched = orderFixture({
    dispatch_id: "DSP-20260115-ABCDEF01",
    title: "Broken Turnstile",
    site: "Harbor Campus",
    location_area: "Gallery 2",
    instructions: "Bring the ladder",
    assigned_to: "officer.kim",
    linked_report_id: "RPT-20260114-0BEEF000",
    response_note: "Radio silence after arrival",
  });
  const other = orderFixture({ dispatch_id: "DSP-OTHER" });

  it.each([
    ["dispatch_id", "abcdef01"],
    ["title", "turnstile"],
    ["site", "HARBOR"],
    ["location_area", "gallery 2"],
    ["instructions", "ladder"],
    ["assigned_to", "kim"],
    ["linked_report_id", "0beef"],
    ["response_note", "silence"],
    ["blanks around the text", "  silence  "],
  ])("search finds a word of %s (%j)", (_field, search) => {
    expect(boardView([searched, other], { ...NO_FILTERS, search }).map((o) => o.dispatch_id)).toEqual([
      "DSP-20260115-ABCDEF01",
    ]);
  });

  it("keeps every order for an empty or blank search, and none for a text no field holds", () => {
    expect(boardView([searched, other], { ...NO_FILTERS, search: "   " })).toHaveLength(2);
    expect(boardView([searched, other], { ...NO_FILTERS, search: "gallery 3" })).toEqual([]);
  });

  it("offers each assignee of the loaded orders once, sorted", () => {
    expect(assigneeChoices(board)).toEqual(["manager", "staff", "supervisor"]);
  });
});

describe("timer alerts", () => {
  it("lists active escalated orders Critical, Overdue, Watch, keeping list order within a level", () => {
    const orders = [
      orderFixture({ dispatch_id: "W1", escalation_level: "Watch" }),
      orderFixture({ dispatch_id: "C1", escalation_level: "Critical" }),
      orderFixture({ dispatch_id: "N1", escalation_level: "None" }),
      orderFixture({ dispatch_id: "O1", escalation_level: "Overdue", status: "On Scene" }),
      orderFixture({ dispatch_id: "W2", escalation_level: "Watch", status: "En Route" }),
      orderFixture({ dispatch_id: "C2", escalation_level: "Critical", status: "Acknowledged" }),
      orderFixture({ dispatch_id: "DONE", escalation_level: "Critical", status: "Completed" }),
      orderFixture({ dispatch_id: "O2", escalation_level: "Overdue" }),
    ];
    expect(timerAlerts(orders).map((o) => o.dispatch_id)).toEqual(["C1", "C2", "O1", "O2", "W1", "W2"]);
  });

  it.each([
    ["Critical", "critical"],
    ["Overdue", "overdue"],
    ["Watch", "watch"],
    ["None", "clear"],
    ["", "clear"],
  ])("level %j colours as %j", (level, expected) => {
    expect(levelClass(level)).toBe(expected);
  });
});

describe("order actions", () => {
  it.each([
    [["Acknowledged", "Cancelled"], { status: "Acknowledged", label: "Acknowledged" }],
    [["Completed", "Cancelled"], { status: "Completed", label: "Complete" }],
    [[], null],
  ])("a card allowing %j offers %o", (allowed, expected) => {
    expect(quickAction(orderFixture({ allowed_next_statuses: allowed }))).toEqual(expected);
  });

  it.each([
    [["Acknowledged", "Cancelled"], ["Mark Acknowledged"]],
    [
      ["En Route", "On Scene", "Completed", "Cancelled"],
      ["Mark En Route", "Mark On Scene", "Complete order"],
    ],
    [[], []],
  ])("the workspace allowing %j shows %j beside Cancel order", (allowed, labels) => {
    expect(workspaceActions(orderFixture({ allowed_next_statuses: allowed })).map((a) => a.label)).toEqual(labels);
  });

  it.each([
    ["Watch", null, false],
    ["Overdue", null, true],
    ["Critical", null, true],
    ["Overdue", "2026-01-15T14:05:00Z", false],
    ["None", null, false],
  ])("level %j acknowledged at %j can be acknowledged: %j", (level, at, expected) => {
    expect(acknowledgeable(orderFixture({ escalation_level: level, escalation_acknowledged_at: at }))).toBe(expected);
  });
});
