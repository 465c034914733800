// The dashboard and the operations inbox against the real service: what they show equals the
// service's answers for each role, they follow a second client's changes without a reload,
// keep their panels through an outage, and work by keyboard alone without axe-core violations.
import assert from "node:assert/strict";
import { before, describe, test } from "node:test";
import { axeViolations, eventually, settled } from "./support/browser.mjs";
import { apiOk, countRequests, sql } from "./support/api.mjs";
import { desktopContext, openSuite, signedInPage } from "./support/suite.mjs";

const { service, browser, tokens } = await openSuite({ users: ["admin", "dispatcher", "manager", "staff", "client"] });
// One browser context per role, holding that role's token, so that tests skip the sign-in.
const contexts = {};

/** A new page of `username` (signed in by token) on `path`. */
async function openPage(username, path) {
  contexts[username] ??= await desktopContext(browser, service, { token: tokens[username] });
  const page = await contexts[username].newPage();
  await page.goto(path);
  return page;
}

const DASHBOARD_PATHS = {
  summary: "/dashboard/summary",
  orders: "/dispatch?active_only=true",
  reports: "/reports?limit=6",
  statuses: "/officers/status",
  inbox: "/operations/inbox",
};

async function dashboardAnswers(username) {
  const entries = await Promise.all(
    Object.entries(DASHBOARD_PATHS).map(async ([key, path]) => [
      key,
      await apiOk(service, tokens[username], "GET", path),
    ]),
  );
  return Object.fromEntries(entries);
}

// The dashboard as the page shows it.
const shownDashboard = (page) =>
  page.evaluate(() => {
    const text = (element) => element?.textContent ?? null;
    const panels = {};
    for (const section of document.querySelectorAll("main section.panel")) {
      const rows = [...section.querySelectorAll(".record")].map((record) => {
        const chip = record.querySelector(".priority");
        return {
          heading: text(record.querySelector("h3")),
          chip: chip ? { text: chip.textContent, className: chip.className } : null,
          line: text(record.querySelector("p")),
          small: text(record.querySelector("small")),
          badge: text(record.querySelector(".status-badge")),
        };
      });
      const empty = section.querySelector(".empty-state, :scope > p");
      panels[text(section.querySelector("h2"))] = {
        line: text(section.querySelector(".toolbar p")),
        link: [text(section.querySelector(".toolbar a")), section.querySelector(".toolbar a")?.getAttribute("href")],
        rows,
        empty: empty
          ? [...empty.querySelectorAll("h3, p")].map((part) => part.textContent).join(" | ") || empty.textContent
          : null,
      };
    }
    const banner = document.querySelector(".alert-banner");
    return {
      counters: [...document.querySelectorAll(".grid.metrics .metric")].map((tile) => [
        text(tile.querySelector("span")),
        text(tile.querySelector("strong")),
      ]),
      banner: banner
        ? {
            title: text(banner.querySelector("strong")),
            line: text(banner.querySelector("small")),
            link: banner.querySelector("a")?.getAttribute("href"),
          }
        : null,
      cards: [...document.querySelectorAll(".grid.quick-cards a.action-card")].map((card) => [
        text(card.querySelector("strong")),
        card.getAttribute("href"),
      ]),
      panels,
      error: text(document.querySelector(".error.notice")),
    };
  });

// What the dashboard must show of the service's answers.
function expectedDashboard({ summary, orders, reports, statuses, inbox }) {
  const counts = inbox.counts;
  const none = (rows, empty) => (rows.length > 0 ? null : empty);
  const orderRows = orders.slice(0, 6).map((order) => ({
    heading: order.title,
    chip: { text: order.priority, className: `priority priority-${order.priority.toLowerCase()}` },
    line:
      order.location_area === ""
        ? `${order.site} · ${order.assigned_to}`
        : `${order.site} · ${order.location_area} · ${order.assigned_to}`,
    small: order.dispatch_id,
    badge: order.status,
  }));
  const statusRows = statuses.slice(0, 7).map((row) => ({
    heading: row.username,
    chip: null,
    line: `${row.site || "No site"} · ${row.post_assignment || "No post"}`,
    small: row.current_dispatch_id || "No active dispatch",
    badge: row.status,
  }));
  const reportRows = reports.map((report) => ({
    heading: `${report.site} · Risk ${report.risk}`,
    chip: null,
    line: [...report.comments].slice(0, 150).join(""),
    small: `${report.report_id} · ${report.submitted_by}`,
    badge: report.status,
  }));
  return {
    counters: [
      ["Active reports", String(summary.reports_active)],
      ["Active dispatch", String(summary.dispatch_active)],
      ["Officers on duty", String(summary.officers_on_duty)],
      ["Live GPS", String(summary.gps_live)],
    ],
    banner:
      counts.total > 0
        ? {
            title: `${counts.total} operational item${counts.total === 1 ? "" : "s"} require attention`,
            line: `${counts.escalated_dispatch} escalated dispatch · ${counts.overdue_reports} overdue report · ${counts.gps_alerts} GPS alert`,
            link: "/inbox",
          }
        : null,
    cards: [
      ["Create report", "/reports/new"],
      ["Live dispatch", "/dispatch"],
      ["Operations Inbox", "/inbox"],
      ["Live GPS", "/gps"],
    ],
    panels: {
      "Active dispatch": {
        line: "Current field assignments and response status.",
        link: ["View board", "/dispatch"],
        rows: orderRows,
        empty: none(orderRows, "No active dispatch | There are no current field assignments."),
      },
      "Officer status": {
        line: "Current availability and post assignment.",
        link: ["GPS board", "/gps"],
        rows: statusRows,
        empty: none(statusRows, "No officer statuses available."),
      },
      "Recent reports": {
        line: "Latest submitted operational records.",
        link: ["Report directory", "/reports"],
        rows: reportRows,
        empty: none(
          reportRows,
          "No reports submitted | Create the first operational report from the quick actions above.",
        ),
      },
    },
    error: null,
  };
}

/** Waits until the page shows what the service answers `username` (both read afresh each try). */
async function dashboardMatches(page, username) {
  let last;
  await eventually(
    async () => {
      const answers = await dashboardAnswers(username);
      last = { shown: await shownDashboard(page), expected: expectedDashboard(answers), answers };
      return JSON.stringify(last.shown) === JSON.stringify(last.expected);
    },
    () =>
      `the dashboard of ${username} to equal the service's answers:\n${JSON.stringify(last.shown, null, 1)}\n${JSON.stringify(last.expected, null, 1)}`,
  );
  return last.answers;
}

// The inbox as the page shows it.
const shownInbox = (page) =>
  page.evaluate(() => {
    const text = (element) => element?.textContent ?? null;
    const queue = document.querySelector("section[aria-label='Attention queue']");
    return {
      counters: [...document.querySelectorAll(".grid.inbox-metrics .stat-card")].map((tile) => [
        text(tile.querySelector("span")),
        text(tile.querySelector("strong")),
      ]),
      line: text(queue.querySelector(".toolbar p")),
      updated: text(queue.querySelector(".toolbar > small")),
      pressed: [...queue.querySelectorAll(".filter-chip[aria-pressed='true']")].map((chip) => [
        chip.textContent,
        chip.className,
      ]),
      items: [...queue.querySelectorAll(".inbox-card")].map((card) => ({
        className: card.className,
        title: text(card.querySelector("h3")),
        description: text(card.querySelector("p")),
        small: text(card.querySelector("small")),
        badge: text(card.querySelector(".inbox-actions .status-badge")),
        open: card.querySelector(".inbox-actions a")?.getAttribute("href"),
      })),
      empty: queue.querySelector(".empty-state") ? text(queue.querySelector(".empty-state h3")) : null,
      error: text(document.querySelector(".error.notice")),
    };
  });

const COMPUTED_AT = "(time of the computation)";
const LOCAL_TIME = /\d{1,2}\/\d{1,2}\/\d{4}, \d{1,2}:\d{2}:\d{2}\s[AP]M$/;

// Local date-time texts as the browser writes them, for the times of an inbox answer.
const localTimes = (page, values) =>
  page.evaluate((list) => list.map((value) => (value ? new Date(value).toLocaleString() : "No timestamp")), values);

/**
 * The due dates of every report (zone-less, as the report pages read them). A report item's card
 * shows its report's due date, when the report has one, as those pages do.
 */
async function dueDates() {
  const reports = await apiOk(service, tokens.admin, "GET", "/reports?limit=1000");
  return new Map(reports.filter((report) => report.due_date).map((report) => [report.report_id, report.due_date]));
}

async function expectedInbox(page, inbox, filter = () => true) {
  const items = inbox.items.filter(filter);
  const due = await dueDates();
  const shownTime = (item) => (item.kind === "report" && due.get(item.entity_id)) || item.occurred_at;
  const [updated, ...times] = await localTimes(page, [inbox.generated_at, ...items.map(shownTime)]);
  const c = inbox.counts;
  return {
    counters: [
      ["Priority items", String(c.total)],
      ["New dispatch", String(c.new_dispatch)],
      ["Escalated", String(c.escalated_dispatch)],
      ["Active follow-up", String(c.active_follow_up)],
      ["Overdue reports", String(c.overdue_reports)],
      ["Roster / GPS", String(c.roster_alerts + c.gps_alerts)],
    ],
    line: `${items.length} item${items.length === 1 ? "" : "s"} in this view.`,
    updated: `Updated ${updated}`,
    items: items.map((item, index) => ({
      className: `inbox-card ${item.severity}`,
      title: item.title,
      description: item.description || "No additional details.",
      // Items stamped with the time of the computation (vacant posts) differ per request.
      small: `${item.site || "No site"} · ${item.entity_id} · ${item.occurred_at === inbox.generated_at ? COMPUTED_AT : times[index]}`,
      badge: item.status || item.severity,
      open:
        item.kind === "report" && item.entity_id
          ? `/report-detail?reportId=${encodeURIComponent(item.entity_id)}`
          : item.route,
    })),
    empty: items.length === 0 ? "Queue is clear" : null,
    error: null,
  };
}

/** Waits until the inbox page shows the service's queue for `username` (under `filter`). */
async function inboxMatches(page, username, filter) {
  let last;
  await eventually(
    async () => {
      const inbox = await apiOk(service, tokens[username], "GET", "/operations/inbox");
      const { pressed: _pressed, ...shown } = await shownInbox(page);
      // The time of the computation differs from one request to the next: its form is compared.
      const expected = await expectedInbox(page, inbox, filter);
      const updated = /^Updated /.test(shown.updated ?? "") && LOCAL_TIME.test(shown.updated);
      // Those times are compared in form only.
      const items = shown.items.map((item, index) =>
        expected.items[index]?.small.endsWith(COMPUTED_AT) && LOCAL_TIME.test(item.small)
          ? { ...item, small: item.small.replace(LOCAL_TIME, COMPUTED_AT) }
          : item,
      );
      last = { shown: { ...shown, updated, items }, expected: { ...expected, updated: true }, inbox };
      return JSON.stringify(last.shown) === JSON.stringify(last.expected);
    },
    () =>
      `the inbox of ${username} to equal the service's queue:\n${JSON.stringify(last.shown, null, 1)}\n${JSON.stringify(last.expected, null, 1)}`,
  );
  return last.inbox;
}

const dashboardLoaded = (page) =>
  page.waitForFunction(() => {
    const value = document.querySelector(".grid.metrics .metric strong");
    return value !== null && value.textContent !== "—";
  });
const inboxLoaded = (page) =>
  page.waitForFunction(() => {
    const line = document.querySelector("section[aria-label='Attention queue'] .toolbar p");
    return line !== null && !line.textContent.startsWith("Loading");
  });
// Marks the loaded document; a full page load would lose the mark.
const markDocument = (page) => page.evaluate(() => (window.sameDocument = true));
const sameDocument = (page) => page.evaluate(() => window.sameDocument === true);

describe("before any operational data", () => {
  test("both pages of a staff user are empty and have no axe-core violations", async () => {
    const { context, page } = await signedInPage(browser, service, "staff");
    await dashboardMatches(page, "staff");
    const dashboard = await shownDashboard(page);
    assert.equal(dashboard.banner, null);
    assert.equal(
      dashboard.panels["Active dispatch"].empty,
      "No active dispatch | There are no current field assignments.",
    );
    assert.equal(
      dashboard.panels["Recent reports"].empty,
      "No reports submitted | Create the first operational report from the quick actions above.",
    );
    await page.waitForLoadState("networkidle");
    assert.deepEqual(await axeViolations(page), []);

    await page
      .getByRole("navigation", { name: "Main navigation" })
      .getByRole("link", { name: /^Operations Inbox/ })
      .click();
    await inboxLoaded(page);
    await inboxMatches(page, "staff");
    assert.equal((await shownInbox(page)).empty, "Queue is clear");
    await page.waitForLoadState("networkidle");
    assert.deepEqual(await axeViolations(page), []);
    await context.close();
  });
});

describe("with an operation under way", () => {
  const OFFICERS = ["officer1", "officer2", "officer3", "officer4", "officer5"];
  const ASSIGNEES = ["staff", "manager", "supervisor", ...OFFICERS, "staff", "manager"];
  const PRIORITIES = ["Routine", "Emergency", "Priority", "Urgent"];
  let escalatedId;

  before(async () => {
    // Levels change with time alone and no event tells the pages: thresholds of an hour keep
    // every level of the new orders fixed while the suite runs.
    const hour = { acknowledge: 60, en_route: 60, on_scene: 60, on_scene_duration: 120 };
    await apiOk(service, tokens.admin, "PUT", "/dispatch/escalations/settings", {
      enabled: true,
      watch_percent: 80,
      critical_multiplier: 2,
      thresholds: { Routine: hour, Priority: hour, Urgent: hour, Emergency: hour },
    });
    for (const [n, username] of OFFICERS.entries()) {
      await apiOk(service, tokens.admin, "POST", "/users", {
        username,
        password: `Officer-password-${n}`,
        role: "staff",
        email: `${username}@example.com`,
      });
      await apiOk(service, tokens.dispatcher, "PATCH", `/officers/status/${username}`, {
        status: n % 2 ? "On Break" : "Available",
        site: n % 3 ? "Main Facility" : "",
        post_assignment: n % 2 ? `Post ${n}` : "",
      });
    }
    const orders = [];
    for (const [n, assignee] of ASSIGNEES.entries()) {
      orders.push(
        await apiOk(service, tokens.dispatcher, "POST", "/dispatch", {
          site: "Main Facility",
          location_area: n % 3 === 0 ? "" : `Gate ${n}`,
          title: `Order ${n}: ${n % 2 ? "patrol" : "check"}`,
          priority: PRIORITIES[n % 4],
          assigned_to: assignee,
          assignment_override_reason: "Exercise",
        }),
      );
    }
    // A Routine order of staff left unacknowledged for three hours: Critical on the next read.
    escalatedId = orders[0].dispatch_id;
    const threeHoursAgo = new Date(Date.now() - 3 * 3600_000).toISOString().replace("T", " ").replace("Z", "000");
    await sql(
      service,
      `UPDATE dispatch_orders SET created_at = '${threeHoursAgo}' WHERE dispatch_id = '${escalatedId}'`,
    );
    await apiOk(service, tokens.dispatcher, "PATCH", `/dispatch/${orders[4].dispatch_id}`, { status: "Acknowledged" });

    // The route takes a due date in the past: an overdue report of staff's.
    await apiOk(service, tokens.dispatcher, "POST", "/reports", {
      site: "Main Facility",
      category: "Access control",
      risk: 3,
      comments: "Door propped open at the loading dock.",
      assigned_to: "staff",
      due_date: "2020-01-01T10:00:00",
    });
    await apiOk(service, tokens.staff, "POST", "/reports", {
      site: "Main Facility",
      risk: 2,
      comments: "Light out in the car park.",
    });
    await apiOk(service, tokens.client, "POST", "/reports", {
      site: "Main Facility",
      risk: 1,
      comments: "Visitor badge left at reception.",
    });
    await apiOk(service, tokens.dispatcher, "POST", "/reports", {
      site: "Main Facility",
      risk: 4,
      comments: "Alarm panel fault.",
      follow_up_required: true,
    });
    await apiOk(service, tokens.manager, "POST", "/reports", { site: "Main Facility", risk: 2, comments: "" });
    await apiOk(service, tokens.dispatcher, "POST", "/reports", {
      site: "Main Facility",
      risk: 5,
      comments: "Long narrative 🚨 ".repeat(25).slice(0, 400),
      location_area: "Roof",
    });
    await apiOk(service, tokens.manager, "POST", "/reports", {
      site: "Main Facility",
      risk: 3,
      comments: "Newest of seven.",
    });
  });

  // Each role's inbox, opened from the dashboard by its navigation link.
  async function inboxFromDashboard(page, username) {
    await page
      .getByRole("navigation", { name: "Main navigation" })
      .getByRole("link", { name: /^Operations Inbox/ })
      .click();
    await inboxLoaded(page);
    const inbox = await inboxMatches(page, username);
    assert.ok(inbox.items.some((item) => item.kind === "report"));
    await page.getByRole("button", { name: "Gps", exact: true }).click();
    await inboxMatches(page, username, (item) => item.kind === "gps");
    return inbox;
  }

  test("the dispatcher's dashboard and inbox equal the service's answers", async () => {
    const page = await openPage("dispatcher", "/");
    await dashboardLoaded(page);
    const answers = await dashboardMatches(page, "dispatcher");
    const shown = await shownDashboard(page);
    // The fixture reaches the edges: more orders, statuses and reports than the panels show.
    assert.equal(answers.orders.length, 10);
    assert.equal(shown.panels["Active dispatch"].rows.length, 6);
    assert.equal(answers.statuses.length, 8);
    assert.deepEqual(
      shown.panels["Officer status"].rows.map((row) => row.heading),
      answers.statuses.slice(0, 7).map((row) => row.username),
    );
    assert.equal(shown.panels["Recent reports"].rows.length, 6);
    assert.equal(shown.panels["Recent reports"].rows[1].heading, "Main Facility · Risk 5");
    assert.equal([...shown.panels["Recent reports"].rows[1].line].length, 150);
    assert.ok(shown.panels["Active dispatch"].rows.some((row) => row.line === "Main Facility · manager"));
    assert.ok(answers.inbox.counts.escalated_dispatch === 1 && answers.inbox.counts.overdue_reports === 1);
    assert.match(shown.banner.title, /^\d+ operational items require attention$/);

    const inbox = await inboxFromDashboard(page, "dispatcher");
    assert.ok(inbox.items.some((item) => item.kind === "gps"));
    assert.ok(inbox.items.some((item) => item.entity_id === escalatedId && item.severity === "critical"));
    await page.close();
  });

  for (const username of ["staff", "client"]) {
    test(`${username} sees the same layout with what the service scopes to them, on both pages`, async () => {
      const page = await openPage(username, "/");
      await dashboardLoaded(page);
      const answers = await dashboardMatches(page, username);
      const dispatcher = await dashboardAnswers("dispatcher");
      // Every counter is system-wide except the caller's own roster alerts, which depend on
      // the hour (the sample posts' shifts).
      const { roster_exceptions: _own, ...systemWide } = answers.summary;
      const { roster_exceptions: _dispatchers, ...dispatcherSystemWide } = dispatcher.summary;
      assert.deepEqual(systemWide, dispatcherSystemWide);
      assert.deepEqual(answers.statuses, dispatcher.statuses);
      if (username === "staff") {
        assert.ok(answers.orders.every((order) => order.assigned_to === "staff"));
        assert.ok(answers.reports.every((report) => report.submitted_by === "staff" || report.assigned_to === "staff"));
        assert.ok(answers.orders.some((order) => order.dispatch_id === escalatedId));
      }

      await inboxFromDashboard(page, username);
      if (username === "staff") assert.equal((await shownInbox(page)).empty, "Queue is clear");
      await page.close();
    });
  }

  test("both pages follow a second client's report and order without a reload; chips send nothing", async () => {
    const dashboard = await openPage("dispatcher", "/");
    await dashboardLoaded(dashboard);
    const inbox = await openPage("dispatcher", "/inbox");
    await inboxLoaded(inbox);
    await markDocument(dashboard);
    await markDocument(inbox);

    const report = await apiOk(service, tokens.manager, "POST", "/reports", {
      site: "Main Facility",
      risk: 5,
      comments: "Filed by a second client.",
      follow_up_required: true,
    });
    await dashboardMatches(dashboard, "dispatcher");
    assert.equal(
      (await shownDashboard(dashboard)).panels["Recent reports"].rows[0].small,
      `${report.report_id} · manager`,
    );
    await inboxMatches(inbox, "dispatcher");

    const order = await apiOk(service, tokens.manager, "POST", "/dispatch", {
      site: "Main Facility",
      title: "Second client order",
      priority: "Urgent",
      assigned_to: "officer5",
      assignment_override_reason: "Exercise",
    });
    await dashboardMatches(dashboard, "dispatcher");
    assert.equal((await shownDashboard(dashboard)).panels["Active dispatch"].rows[0].heading, "Second client order");
    const withOrder = await inboxMatches(inbox, "dispatcher");
    assert.ok(withOrder.items.some((item) => item.entity_id === order.dispatch_id));

    await apiOk(service, tokens.manager, "PATCH", `/dispatch/${order.dispatch_id}`, { status: "Acknowledged" });
    await dashboardMatches(dashboard, "dispatcher");
    assert.equal((await shownDashboard(dashboard)).panels["Active dispatch"].rows[0].badge, "Acknowledged");
    const acknowledged = await inboxMatches(inbox, "dispatcher");
    assert.ok(!acknowledged.items.some((item) => item.entity_id === order.dispatch_id));
    assert.equal(await sameDocument(dashboard), true);
    assert.equal(await sameDocument(inbox), true);

    await settled(inbox);
    const requests = countRequests(inbox, service, /^\/operations\/inbox/);
    for (const [label, kind] of [
      ["Report", "report"],
      ["Critical", null],
      ["Dispatch", "dispatch"],
      ["All items", undefined],
    ]) {
      await inbox.getByRole("button", { name: label, exact: true }).click();
      const filter =
        kind === undefined
          ? undefined
          : kind === null
            ? (item) => item.severity === "critical"
            : (item) => item.kind === kind;
      assert.deepEqual((await shownInbox(inbox)).pressed, [[label, "filter-chip active"]]);
      await inboxMatches(inbox, "dispatcher", filter);
    }
    await inbox.waitForLoadState("networkidle");
    assert.deepEqual(requests, []);

    const expectedTarget = `/report-detail?reportId=${encodeURIComponent(report.report_id)}`;
    await inbox
      .locator(".inbox-card", { hasText: `Report follow-up: ${report.report_id}` })
      .getByRole("link", { name: /^Open/ })
      .click();
    await inbox.waitForURL((url) => url.pathname + url.search === expectedTarget);
    assert.equal(await sameDocument(inbox), true);
    await Promise.all([dashboard.close(), inbox.close()]);
  });

  const focused = (page) =>
    page.evaluate(() => {
      const element = document.activeElement;
      return { text: element?.textContent?.trim(), outline: element ? getComputedStyle(element).outlineStyle : "" };
    });

  async function tabThrough(page, count) {
    const seen = [];
    for (let n = 0; n < count; n += 1) {
      await page.keyboard.press("Tab");
      const now = await focused(page);
      assert.equal(now.outline, "solid", `the focus ring of "${now.text}"`);
      seen.push(now.text);
    }
    return seen;
  }

  test("the inbox by keyboard alone: chips by Enter and Space, links by Tab and Enter", async () => {
    const page = await openPage("dispatcher", "/inbox");
    await inboxLoaded(page);
    await page.getByRole("button", { name: "Refresh" }).focus();
    const passed = await tabThrough(page, 4 + 7 + 1);
    assert.deepEqual(passed.slice(4, 11), ["All items", "Critical", "Sos", "Dispatch", "Report", "Roster", "Gps"]);
    assert.match(passed[0], /^\+Create report/);
    assert.equal(passed[11], "Open");
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Enter");
    assert.deepEqual((await shownInbox(page)).pressed, [["Gps", "filter-chip active"]]);
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Space");
    assert.deepEqual((await shownInbox(page)).pressed, [["Report", "filter-chip active"]]);
    const [first] = (await shownInbox(page)).items;
    await tabThrough(page, 3);
    await page.keyboard.press("Enter");
    await page.waitForURL((url) => url.pathname + url.search === first.open);
    await page.close();
  });

  test("the dashboard by keyboard alone", async () => {
    const page = await openPage("dispatcher", "/");
    await dashboardLoaded(page);
    await page.getByRole("button", { name: "Refresh" }).focus();
    const passed = await tabThrough(page, 1 + 4 + 3);
    assert.equal(passed[0], "Open inbox →");
    assert.deepEqual(passed.slice(5), ["View board", "GPS board", "Report directory"]);
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Enter");
    await page.waitForURL("**/gps");
    await page.close();
  });

  test("a report item's card reads its due time as the report pages do", async () => {
    const due = await apiOk(service, tokens.dispatcher, "POST", "/reports", {
      site: "Main Facility",
      category: "Fire safety",
      risk: 2,
      comments: "Extinguisher seal broken.",
      assigned_to: "manager",
      due_date: "2024-01-02T09:30:00",
    });
    try {
      const page = await openPage("dispatcher", "/inbox");
      await inboxLoaded(page);
      const card = page.locator(".inbox-card", { hasText: `Overdue report follow-up: ${due.report_id}` });
      // In America/New_York: not the "4:30:00 AM" of the same text read as UTC.
      assert.equal(
        await card.locator("small").textContent(),
        `Main Facility · ${due.report_id} · 1/2/2024, 9:30:00 AM`,
      );
      await inboxMatches(page, "dispatcher");
      await card.getByRole("link", { name: /^Open / }).click();
      await page.getByText("1/2/2024 · OVERDUE").waitFor();
      await page.close();
    } finally {
      await sql(service, `DELETE FROM reports WHERE report_id = '${due.report_id}'`);
    }
  });

  test("an outage keeps every panel under the browser's failure text; the reconnect clears it", async () => {
    const dashboard = await openPage("dispatcher", "/");
    await dashboardLoaded(dashboard);
    await dashboardMatches(dashboard, "dispatcher");
    const inbox = await openPage("dispatcher", "/inbox");
    await inboxLoaded(inbox);
    await inbox.getByRole("button", { name: "Critical", exact: true }).click();
    await inboxMatches(inbox, "dispatcher", (item) => item.severity === "critical");
    await dashboard.waitForLoadState("networkidle");
    await inbox.waitForLoadState("networkidle");
    assert.deepEqual(await axeViolations(dashboard), []);
    assert.deepEqual(await axeViolations(inbox), []);
    const dashboardBefore = await shownDashboard(dashboard);
    const inboxBefore = await shownInbox(inbox);

    await service.stop();
    try {
      for (const page of [dashboard, inbox]) {
        await page.getByRole("button", { name: "Refresh" }).click();
        await page.locator(".error.notice").waitFor();
      }
      assert.deepEqual(await shownDashboard(dashboard), { ...dashboardBefore, error: "Failed to fetch" });
      assert.deepEqual(await shownInbox(inbox), { ...inboxBefore, error: "Failed to fetch" });
      assert.deepEqual(await axeViolations(dashboard), []);
      assert.deepEqual(await axeViolations(inbox), []);
    } finally {
      await service.start();
    }
    for (const page of [dashboard, inbox]) {
      await page.locator(".error.notice").waitFor({ state: "detached", timeout: 15_000 });
    }
    assert.deepEqual((await shownInbox(inbox)).pressed, [["Critical", "filter-chip active"]]);
    await dashboardMatches(dashboard, "dispatcher");
    await Promise.all([dashboard.close(), inbox.close()]);
  });
});
