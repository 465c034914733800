import { describe, expect, it } from "vitest";
import type { DispatchOut, InboxCounts, OfficerStatusOut, OperationsInboxOut, ReportOut } from "../../lib/records";
import {
  DASHBOARD_FALLBACK,
  attentionBanner,
  fetchDashboard,
  metricTiles,
  orderRows,
  reportRows,
  statusRows,
} from "./dashboardView";

const inboxWith = (counts: Partial<InboxCounts>): OperationsInboxOut => ({
  counts: {
    total: 0,
    new_dispatch: 0,
    active_dispatch: 0,
    escalated_dispatch: 0,
    active_follow_up: 0,
    overdue_reports: 0,
    roster_alerts: 0,
    gps_alerts: 0,
    ...counts,
  },
  items: [],
  generated_at: "2025-03-01T12:00:00Z",
});

const order = (n: number, fields: Partial<DispatchOut> = {}) =>
  ({
    dispatch_id: `DSP-${n}`,
    title: `Order ${n}`,
    priority: "Routine",
    site: "Main Facility",
    location_area: "Gate",
    assigned_to: "staff",
    status: "New",
    ...fields,
  }) as DispatchOut;

const officer = (name: string, fields: Partial<OfficerStatusOut> = {}) =>
  ({
    username: name,
    status: "Available",
    site: "",
    post_assignment: "",
    current_dispatch_id: "",
    ...fields,
  }) as OfficerStatusOut;

const report = (fields: Partial<ReportOut>) =>
  ({
    report_id: "RPT-1",
    site: "Main Facility",
    risk: 3,
    comments: "",
    submitted_by: "staff",
    status: "Open",
    ...fields,
  }) as ReportOut;

describe("attention banner", () => {
  it.each([
    ["no inbox yet", null, null],
    ["a total of 0", inboxWith({ total: 0, gps_alerts: 0 }), null],
    [
      "a total of 1",
      inboxWith({ total: 1, overdue_reports: 1 }),
      { title: "1 operational item require attention", line: "0 escalated dispatch · 1 overdue report · 0 GPS alert" },
    ],
    [
      "a total of 2",
      inboxWith({ total: 2, escalated_dispatch: 2, overdue_reports: 3, gps_alerts: 4 }),
      { title: "2 operational items require attention", line: "2 escalated dispatch · 3 overdue report · 4 GPS alert" },
    ],
  ])("%s", (_case, inbox, expected) => {
    expect(attentionBanner(inbox)).toEqual(expected);
  });
});

describe("headline counters", () => {
  it("show a dash for each counter before the summary and the four chosen counters after", () => {
    expect(metricTiles(null).map((tile) => tile.value)).toEqual(["—", "—", "—", "—"]);
    const summary = {
      reports_total: 9,
      reports_active: 5,
      dispatch_active: 0,
      dispatch_escalated: 7,
      officers_on_duty: 3,
      gps_live: 2,
      shifts_active: 8,
      roster_exceptions: 6,
    };
    expect(metricTiles(summary)).toEqual([
      { label: "Active reports", value: "5" },
      { label: "Active dispatch", value: "0" },
      { label: "Officers on duty", value: "3" },
      { label: "Live GPS", value: "2" },
    ]);
  });
});

describe("panel rows", () => {
  it("show the first six of ten active orders in the order received", () => {
    const orders = [10, 9, 8, 7, 6, 5, 4, 3, 2, 1].map((n) => order(n));
    expect(orderRows(orders).map((row) => row.small)).toEqual(["DSP-10", "DSP-9", "DSP-8", "DSP-7", "DSP-6", "DSP-5"]);
  });

  it.each([
    ["with an area", order(1, { location_area: "North gate" }), "Main Facility · North gate · staff"],
    ["with an empty area", order(1, { location_area: "" }), "Main Facility · staff"],
  ])("write an order's place %s", (_case, given, line) => {
    expect(orderRows([given])[0].line).toBe(line);
  });

  it.each([
    ["Emergency", "priority priority-emergency"],
    ["Priority", "priority priority-priority"],
    ["Routine", "priority priority-routine"],
  ])("give a %s order its chip", (priority, className) => {
    expect(orderRows([order(1, { priority })])[0].chip).toEqual({ text: priority, className });
  });

  it("show the first seven of eight officer statuses, with the words for what is missing", () => {
    const names = ["ana", "ben", "cy", "dee", "eve", "fay", "gus", "hal"];
    const rows = statusRows(names.map((name) => officer(name)));
    expect(rows.map((row) => row.heading)).toEqual(names.slice(0, 7));
    expect(rows[0]).toMatchObject({ line: "No site · No post", small: "No active dispatch", status: "Available" });
    const placed = statusRows([
      officer("ana", { site: "Main Facility", post_assignment: "Lobby", current_dispatch_id: "DSP-1" }),
    ]);
    expect(placed[0]).toMatchObject({ line: "Main Facility · Lobby", small: "DSP-1" });
  });

  it("cut a report comment to its first 150 characters, without an ellipsis", () => {
    const comment = "abcdefghij".repeat(40);
    const [row] = reportRows([report({ comments: comment, risk: 4, report_id: "RPT-7", submitted_by: "client" })]);
    expect(row.line).toBe(comment.slice(0, 150));
    expect(row).toMatchObject({ heading: "Main Facility · Risk 4", small: "RPT-7 · client" });
  });

  it("count characters, not UTF-16 units, when cutting a comment", () => {
    const comment = "🚨".repeat(160);
    expect(Array.from(reportRows([report({ comments: comment })])[0].line)).toEqual(Array(150).fill("🚨"));
  });
});

describe("loading the five answers", () => {
  const PATHS = [
    "/dashboard/summary",
    "/dispatch?active_only=true",
    "/reports?limit=6",
    "/officers/status",
    "/operations/inbox",
  ];
  const ANSWERS: Record<string, unknown> = {
    "/dashboard/summary": { reports_active: 1 },
    "/dispatch?active_only=true": [order(1)],
    "/reports?limit=6": [report({})],
    "/officers/status": [officer("ana")],
    "/operations/inbox": inboxWith({ total: 1 }),
  };

  // A fake apiJson: the answers above, except the paths in `failing`, which reject.
  const fakeGet = (failing: Record<string, unknown> = {}) => {
    const asked: string[] = [];
    const get = <T>(path: string) => {
      asked.push(path);
      return path in failing ? Promise.reject(failing[path]) : Promise.resolve(ANSWERS[path] as T);
    };
    return { get, asked };
  };

  it("asks all five and hands every answer over when all succeed", async () => {
    const { get, asked } = fakeGet();
    const answer = await fetchDashboard(get);
    expect(asked).toEqual(PATHS);
    expect(answer).toEqual({
      data: {
        summary: ANSWERS["/dashboard/summary"],
        orders: ANSWERS["/dispatch?active_only=true"],
        reports: ANSWERS["/reports?limit=6"],
        statuses: ANSWERS["/officers/status"],
        inbox: ANSWERS["/operations/inbox"],
      },
    });
  });

  it.each(PATHS)("hands over no data at all when only %s fails", async (path) => {
    const { get } = fakeGet({ [path]: new Error("Insufficient role") });
    expect(await fetchDashboard(get)).toEqual({ error: "Insufficient role" });
  });

  it.each([
    ["an error without a message", new Error("")],
    ["a rejection that is no error", "socket closed"],
  ])("falls back to the page's sentence for %s", async (_case, reason) => {
    const { get } = fakeGet({ "/officers/status": reason });
    expect(await fetchDashboard(get)).toEqual({ error: DASHBOARD_FALLBACK });
  });

  it("waits for every request and reports the first failure in request order", async () => {
    let lateSettled = false;
    const get = <T>(path: string): Promise<T> => {
      if (path === "/operations/inbox") return Promise.reject(new Error("inbox down"));
      if (path === "/dispatch?active_only=true")
        return new Promise((_resolve, reject) =>
          setTimeout(() => {
            lateSettled = true;
            reject(new Error("dispatch down"));
          }, 5),
        );
      return Promise.resolve(ANSWERS[path] as T);
    };
    expect(await fetchDashboard(get)).toEqual({ error: "dispatch down" });
    expect(lateSettled).toBe(true);
  });
});
