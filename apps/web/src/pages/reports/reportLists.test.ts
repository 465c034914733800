import { describe, expect, it } from "vitest";
import { report } from "./fixtures";
import {
  csvExportPath,
  directoryCounters,
  directoryLine,
  directoryReports,
  inQueue,
  queueCounters,
  queueLine,
  queueReports,
  reportDetailPath,
  riskClass,
} from "./reportLists";

// 15 January 2026, 15:00 in New York; due dates come without a zone and are local.
const NOW = new Date("2026-01-15T15:00:00");
const ids = (list: { report_id: string }[]) => list.map((entry) => entry.report_id);

describe("overdue marks on both lists", () => {
  const passedToday = { due_date: "2026-01-15T09:00:00", follow_up_required: true };
  it.each([
    ["due earlier today, Monitoring", report({ ...passedToday, status: "Monitoring" }), 1],
    ["due earlier today, Resolved", report({ ...passedToday, status: "Resolved" }), 0],
    ["due later today, Open", report({ due_date: "2026-01-15T18:00:00", follow_up_required: true }), 0],
    ["no due date", report({ follow_up_required: true }), 0],
  ])("%s", (_case, entry, overdue) => {
    expect(directoryCounters([entry], NOW)[2]).toEqual({
      label: "OVERDUE",
      figure: overdue,
      small: "Past due and active",
    });
    expect(queueCounters([entry], NOW)[3].figure).toBe(overdue);
    expect(queueReports([entry], "Overdue", "", NOW)).toHaveLength(overdue);
  });
});

describe("search", () => {
  const reports = [
    report({ report_id: "RPT-A", comments: "Smoke near the loading dock" }),
    report({ report_id: "RPT-B", comments: "Dock door jammed", assigned_to: "manager" }),
    report({ report_id: "RPT-C", comments: "Broken lock", follow_up_required: true }),
    report({ report_id: "RPT-D", location_area: "Dock 4", assigned_to: "supervisor" }),
  ];

  it.each([
    ["a word", "dock", ["RPT-A", "RPT-B", "RPT-D"], ["RPT-B"]],
    ["two trailing blanks", "dock  ", ["RPT-A", "RPT-B", "RPT-D"], []],
    ["blanks only", "   ", ["RPT-A", "RPT-B", "RPT-C", "RPT-D"], ["RPT-B", "RPT-C", "RPT-D"]],
    ["capitals and an identifier", "rpt-c", ["RPT-C"], ["RPT-C"]],
    ["an assignee", "MANAGER", ["RPT-B"], ["RPT-B"]],
  ])("%s: directory trimmed, queue as typed", (_case, text, directory, queue) => {
    expect(ids(directoryReports(reports, "All", text))).toEqual(directory);
    expect(ids(queueReports(reports, "All", text, NOW))).toEqual(queue);
  });

  it("searches the directory's ten fields and the queue's six", () => {
    const fields = {
      site: "Harbour",
      location_area: "Quay",
      category: "Patrol",
      subcategory: "Perimeter",
      comments: "Gate found open",
      actions_taken: "Locked it",
      people_involved: "Kim Lee",
      submitted_by: "dispatcher",
      assigned_to: "supervisor",
    };
    const entry = report({ ...fields, report_id: "RPT-X", follow_up_required: true });
    const queueFields = ["site", "category", "comments", "actions_taken", "assigned_to"];
    for (const [field, value] of Object.entries(fields)) {
      expect(directoryReports([entry], "All", value), field).toHaveLength(1);
      expect(queueReports([entry], "All", value, NOW), field).toHaveLength(queueFields.includes(field) ? 1 : 0);
    }
  });
});

describe("status filter and queue views", () => {
  const reports = [
    report({ report_id: "RPT-1", status: "Open" }),
    report({ report_id: "RPT-2", status: "Under Review", assigned_to: "manager" }),
    report({ report_id: "RPT-3", status: "Monitoring", follow_up_required: true, due_date: "2026-01-14" }),
    report({ report_id: "RPT-4", status: "Resolved", assigned_to: "supervisor", due_date: "2026-01-14" }),
    report({ report_id: "RPT-5", status: "Closed", follow_up_required: true }),
  ];

  it.each([
    ["All", ["RPT-1", "RPT-2", "RPT-3", "RPT-4", "RPT-5"]],
    ["Under Review", ["RPT-2"]],
    ["Closed", ["RPT-5"]],
    ["closed", []],
  ])("status %s", (status, shown) => {
    expect(ids(directoryReports(reports, status, ""))).toEqual(shown);
  });

  it.each([
    ["Active", ["RPT-2", "RPT-3"]],
    ["Overdue", ["RPT-3"]],
    ["All", ["RPT-2", "RPT-3", "RPT-4", "RPT-5"]],
  ] as const)("view %s keeps queued reports only", (view, shown) => {
    expect(ids(queueReports(reports, view, "", NOW))).toEqual(shown);
  });

  it.each([
    [{ follow_up_required: false, assigned_to: "" }, false],
    [{ follow_up_required: true, assigned_to: "" }, true],
    [{ follow_up_required: false, assigned_to: "staff" }, true],
  ])("membership of %j is %s", (fields, member) => {
    expect(inQueue(report(fields))).toBe(member);
  });

  it("counts every loaded report, queued or not", () => {
    expect(directoryCounters(reports, NOW).map((counter) => counter.figure)).toEqual([5, 3, 1, 0]);
    // "OPEN" counts RPT-1, which is in no view of the queue.
    expect(queueCounters(reports, NOW).map((counter) => [counter.label, counter.figure])).toEqual([
      ["OPEN", 1],
      ["UNDER REVIEW", 1],
      ["MONITORING", 1],
      ["OVERDUE", 1],
    ]);
    expect(queueReports(reports, "Active", "", NOW).some((entry) => entry.status === "Open")).toBe(false);
  });

  it("adds up the evidence names", () => {
    const withFiles = [report({ image_names: ["a.png", "b.txt"] }), report({ image_names: ["c.pdf"] }), report()];
    expect(directoryCounters(withFiles, NOW)[3].figure).toBe(3);
  });
});

describe("entries", () => {
  it.each([
    [2.5, "risk-chip risk-3"],
    [2.4, "risk-chip risk-2"],
    [1, "risk-chip risk-1"],
    [4.5, "risk-chip risk-5"],
  ])("risk %s gets %s", (risk, className) => {
    expect(riskClass("risk-chip", risk)).toBe(className);
  });

  it.each([
    [{}, "Main Facility · Submitted by staff"],
    [
      { location_area: "Lobby", assigned_to: "manager", image_names: ["a.png"] },
      "Main Facility · Lobby · Submitted by staff · Assigned to manager · 1 evidence file",
    ],
    [{ image_names: ["a.png", "b.png"] }, "Main Facility · Submitted by staff · 2 evidence files"],
  ])("directory line of %j", (fields, line) => {
    expect(directoryLine(report(fields))).toBe(line);
  });

  it.each([
    [{}, "Main Facility · Assigned to Unassigned"],
    [
      { assigned_to: "manager", due_date: "2026-03-20T00:00:00", image_names: ["a.png"] },
      "Main Facility · Assigned to manager · Due 3/20/2026 · 1 evidence file",
    ],
  ])("queue line of %j", (fields, line) => {
    expect(queueLine(report(fields))).toBe(line);
  });

  it("links and exports with encoded values", () => {
    expect(reportDetailPath("RPT 1/&x")).toBe("/report-detail?reportId=RPT%201%2F%26x");
    expect(csvExportPath("Under Review")).toBe("/reports/export/csv?status=Under%20Review");
    expect(csvExportPath("All")).toBe("/reports/export/csv");
  });
});
