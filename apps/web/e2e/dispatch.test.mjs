// The dispatch board, its create form, order workspace and timer settings in the desktop
// runtime against the real service. Orders are made through the form and the routes; escalated
// ones get their past stage times written into the service's database.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { describe, test } from "node:test";
import { apiOk, countRequests, sql } from "./support/api.mjs";
import { axeViolations, eventually, inView, settled, stopClock } from "./support/browser.mjs";
import { desktopContext, openSuite } from "./support/suite.mjs";

const { service, browser, tokens } = await openSuite({
  users: ["dispatcher", "staff", "manager", "supervisor", "client"],
});

const LIST = /^\/dispatch\?limit=500$/;

/**
 * A page of a new context on `path`, signed in as `username` by the token stored the way the
 * sign-in page stores it (the sign-in itself is the frame suite's).
 */
async function pageAs(username, { path = "/dispatch", ...options } = {}) {
  const context = await desktopContext(browser, service, { token: tokens[username], ...options });
  const page = await context.newPage();
  if (path) await page.goto(path);
  return { context, page };
}

/** A signed-in page on /dispatch whose first load has ended. */
async function dispatchPage(username, options = {}) {
  const opened = await pageAs(username, options);
  await opened.page.getByText(/matching orders?\. Live data refreshes every 15 seconds\./).waitFor();
  return opened;
}

/** An order made through the route as the dispatcher (with a reason, so no officer is refused). */
function makeOrder(fields) {
  return apiOk(service, tokens.dispatcher, "POST", "/dispatch", {
    site: "Main Facility",
    assignment_override_reason: "Suite assignment",
    ...fields,
  });
}

/** Every active order cancelled and every officer Available, written directly: a clean board. */
async function clearBoard() {
  await sql(
    service,
    "UPDATE dispatch_orders SET status = 'Cancelled' WHERE status IN ('New', 'Acknowledged', 'En Route', 'On Scene');" +
      "UPDATE officer_statuses SET status = 'Available', current_dispatch_id = '', site = '', post_assignment = '';",
  );
}

/** Puts an order On Scene since `minutes` ago (Routine: Watch from 72, Overdue from 90, Critical from 180). */
async function onSceneSince(order, minutes) {
  await apiOk(service, tokens.dispatcher, "PATCH", `/dispatch/${order.dispatch_id}`, { status: "Acknowledged" });
  await apiOk(service, tokens.dispatcher, "PATCH", `/dispatch/${order.dispatch_id}`, { status: "On Scene" });
  await sql(
    service,
    `UPDATE dispatch_orders SET on_scene_at = datetime('now', '-${Number(minutes)} minutes') WHERE dispatch_id = '${order.dispatch_id}'`,
  );
}

const card = (page, id) => page.getByRole("article", { name: new RegExp(`^${id} · `) });
const workspace = (page) => page.locator(".dispatch-detail");
const noteBox = (page) => workspace(page).getByRole("textbox", { name: "Response note" });
const successText = (page) => page.locator(".success.notice").textContent();
const errorNotice = (page) => page.locator(".error.notice");

/** Waits until the page's change has ended (its reload and the reopened order included). */
const idle = (page) =>
  eventually(() => workspace(page).getByRole("button", { name: "Save note" }).isEnabled(), "the change to end");

async function openOrder(page, id) {
  await card(page, id).getByRole("button", { name: "Open order" }).click();
  await workspace(page)
    .getByRole("heading", { name: new RegExp(`^${id} · `) })
    .waitFor();
}

/** The JSON body of the next request `method` to `path` that `action` causes. */
async function bodyOf(page, method, path, action) {
  const request = page.waitForRequest((r) => r.method() === method && new URL(r.url()).pathname.endsWith(path));
  await action();
  return (await request).postDataJSON();
}

async function storedOrder(id) {
  return (await apiOk(service, tokens.dispatcher, "GET", `/dispatch/${id}`)).order;
}

describe("create form", () => {
  test("issues an order to the available staff; a second one needs the override reason", async () => {
    await clearBoard();
    const { context, page } = await dispatchPage("dispatcher");
    const creates = countRequests(page, service, /^\/dispatch$/);
    await page.getByRole("button", { name: "Create dispatch" }).click();
    const form = page.locator(".dispatch-create-panel");
    const checked = page.waitForResponse((r) => r.url().endsWith("/dispatch/assignment-check/staff"));
    await form.getByLabel("Assigned officer").selectOption("staff");
    assert.equal((await (await checked).json()).available_without_override, true);
    assert.equal(await form.locator(".assignment-warning").count(), 0);
    await form.getByLabel("Dispatch title").fill("  Gate alarm  ");
    await form.getByLabel("Location").fill("North gate");
    await form.getByLabel("Completion email recipients").fill(" one@example.com , two@example.com;three@example.com ,");
    const sent = await bodyOf(page, "POST", "/dispatch", () =>
      form.getByRole("button", { name: "Issue dispatch order" }).click(),
    );
    assert.deepEqual(
      {
        title: sent.title,
        site: sent.site,
        recipients: sent.email_recipients,
        reason: sent.assignment_override_reason,
      },
      {
        title: "Gate alarm",
        site: "Main Facility",
        recipients: ["one@example.com", "two@example.com", "three@example.com"],
        reason: "",
      },
    );
    await page.getByText(/^DSP-\S+ issued to staff\.$/).waitFor();
    const first = (await successText(page)).split(" ")[0];
    await workspace(page)
      .getByRole("heading", { name: `${first} · Gate alarm` })
      .waitFor();
    assert.equal(await form.count(), 0);
    await card(page, first).waitFor();

    await page.getByRole("button", { name: "Create dispatch" }).click();
    await form.getByLabel("Assigned officer").selectOption("staff");
    const warning = form.locator(".assignment-warning");
    await warning.waitFor();
    assert.equal(await warning.locator("strong").textContent(), "Assignment override required");
    assert.deepEqual(await warning.locator("li").allTextContents(), [
      `Officer is already assigned to ${first}`,
      `Officer has active dispatch ${first}`,
    ]);
    await form.getByLabel("Dispatch title").fill("Second call");
    const reason = form.getByLabel("Assignment override reason");
    await form.getByRole("button", { name: "Issue dispatch order" }).click();
    assert.notEqual(await reason.evaluate((box) => box.validationMessage), "");
    await reason.fill("  Nearest officer on site ");
    const second = await bodyOf(page, "POST", "/dispatch", () =>
      form.getByRole("button", { name: "Issue dispatch order" }).click(),
    );
    assert.equal(second.assignment_override_reason, "Nearest officer on site");
    // The refused press sent nothing: this is the second POST of the page.
    assert.equal(creates.length, 2);
    await page.getByText(/^DSP-\S+ issued to staff\.$/).waitFor({ state: "attached" });
    await eventually(async () => (await successText(page)).split(" ")[0] !== first, "the second order's success text");
    const id = (await successText(page)).split(" ")[0];
    await workspace(page)
      .getByRole("heading", { name: `${id} · Second call` })
      .waitFor();
    const actions = await workspace(page).locator(".timeline-list strong").allTextContents();
    assert.ok(
      actions.includes("Dispatch order created") && actions.includes("Assignment override approved"),
      actions.join(),
    );
    assert.equal((await workspace(page).getByText("Nearest officer on site", { exact: false }).count()) > 0, true);
    await context.close();
  });
});

describe("order workspace", () => {
  test("status buttons carry the note only when it was edited; Save note; Reassign", async () => {
    await clearBoard();
    const order = await makeOrder({ title: "Workspace drill", assigned_to: "staff" });
    const id = order.dispatch_id;
    const { context, page } = await dispatchPage("dispatcher");
    await openOrder(page, id);

    await noteBox(page).fill("Radio check done");
    const acknowledged = await bodyOf(page, "PATCH", `/dispatch/${id}`, () =>
      workspace(page).getByRole("button", { name: "Mark Acknowledged" }).click(),
    );
    assert.deepEqual(acknowledged, { status: "Acknowledged", response_note: "Radio check done" });
    await page.getByText(`${id} moved to Acknowledged.`).waitFor();
    await workspace(page).getByRole("button", { name: "Mark En Route" }).waitFor();
    await idle(page);

    // The officer writes a note meanwhile; the open workspace follows and keeps its input.
    await apiOk(service, tokens.staff, "PATCH", `/dispatch/${id}`, { response_note: "Officer: door secured" });
    await workspace(page)
      .locator(".timeline-list li", { hasText: "response_note: Radio check done → Officer: door secured" })
      .waitFor();
    assert.equal(await noteBox(page).inputValue(), "Radio check done");
    const enRoute = await bodyOf(page, "PATCH", `/dispatch/${id}`, () =>
      workspace(page).getByRole("button", { name: "Mark En Route" }).click(),
    );
    assert.deepEqual(enRoute, { status: "En Route" });
    await page.getByText(`${id} moved to En Route.`).waitFor();
    await idle(page);
    assert.equal(await noteBox(page).inputValue(), "Officer: door secured");
    assert.equal((await storedOrder(id)).response_note, "Officer: door secured");

    await noteBox(page).fill("Dispatcher follow-up");
    await workspace(page).getByRole("button", { name: "Save note" }).click();
    await page.getByText(`${id} response note saved.`).waitFor();
    await idle(page);
    assert.equal((await storedOrder(id)).response_note, "Dispatcher follow-up");

    const officer = workspace(page).getByRole("combobox", { name: /^Officer/ });
    const reassign = workspace(page).getByRole("button", { name: "Reassign", exact: true });
    assert.equal(await officer.inputValue(), "staff");
    assert.equal(await reassign.isDisabled(), true);
    const checked = page.waitForResponse((r) =>
      r.url().includes(`/assignment-check/supervisor?excluding_dispatch_id=${id}`),
    );
    await officer.selectOption("supervisor");
    await checked;
    assert.equal(await reassign.isEnabled(), true);
    const moved = await bodyOf(page, "PATCH", `/dispatch/${id}`, () => reassign.click());
    assert.deepEqual(moved, { assigned_to: "supervisor", assignment_override_reason: "" });
    await page.getByText(`${id} reassigned to supervisor.`).waitFor();
    await eventually(async () => (await officer.inputValue()) === "supervisor", "the reopened order's officer");
    assert.equal((await storedOrder(id)).assigned_to, "supervisor");
    await idle(page);
    assert.equal(await reassign.isDisabled(), true);
    await context.close();
  });

  test("an Overdue order is acknowledged by command staff; a Watch order offers no acknowledgement", async () => {
    await clearBoard();
    const overdue = await makeOrder({ title: "Long on scene", assigned_to: "manager" });
    const watch = await makeOrder({ title: "Getting long", assigned_to: "supervisor" });
    await onSceneSince(overdue, 120);
    await onSceneSince(watch, 80);
    const { context, page } = await dispatchPage("dispatcher");
    assert.equal(await card(page, overdue.dispatch_id).getAttribute("class"), "dispatch-card overdue");

    await openOrder(page, watch.dispatch_id);
    const box = workspace(page).locator(".escalation-box");
    assert.match(await box.locator("h3").textContent(), /^Watch timer · \d+ min remaining$/);
    assert.equal(await box.getByRole("button", { name: "Acknowledge escalation" }).count(), 0);
    assert.equal(await box.locator("textarea").count(), 0);

    await openOrder(page, overdue.dispatch_id);
    assert.match(await box.locator("h3").textContent(), /^Overdue timer · \d+ min overdue$/);
    assert.match(await box.textContent(), /Elapsed: 12\d(\.\d)? minutes · Threshold: 90 minutes/);
    await box.getByRole("textbox", { name: "Command acknowledgement note" }).fill("Manager confirmed on radio");
    await box.getByRole("button", { name: "Acknowledge escalation" }).click();
    await page.getByText(`${overdue.dispatch_id} escalation acknowledged.`).waitFor();
    await box.getByText(/^Acknowledged by dispatcher at .+ · Manager confirmed on radio$/).waitFor();
    assert.equal(await box.locator("textarea").count(), 0);
    assert.equal((await storedOrder(overdue.dispatch_id)).escalation_acknowledged_by, "dispatcher");
    await context.close();
  });
});

describe("feedback where the user is looking, nothing typed lost", () => {
  const VIEWPORT = { width: 1280, height: 720 };

  test("Open order on the 10th card brings the workspace into view with the focus; a card's quick move shows its notice in view", async () => {
    await clearBoard();
    const orders = [];
    for (let n = 0; n < 12; n += 1) orders.push(await makeOrder({ title: `Round ${n}`, assigned_to: "staff" }));
    // Newest first: the 10th card is the third order made.
    const tenth = orders[2].dispatch_id;
    const { context, page } = await dispatchPage("dispatcher", { viewport: VIEWPORT });
    assert.equal(
      await page.locator(".dispatch-board-list .dispatch-card").nth(9).getAttribute("aria-label"),
      `${tenth} · Round 2`,
    );

    await card(page, tenth).scrollIntoViewIfNeeded();
    const below = await page.evaluate(() => window.scrollY);
    assert.ok(below > 1_000, `the 10th card is far down the board (${below} px)`);
    await openOrder(page, tenth);
    await eventually(
      () => inView(workspace(page).getByRole("heading", { name: new RegExp(`^${tenth} · `) })),
      "the workspace in view",
    );
    assert.equal(await workspace(page).evaluate((panel) => document.activeElement === panel), true);

    await workspace(page).getByRole("button", { name: "Close" }).click();
    const quick = card(page, orders[1].dispatch_id).getByRole("button", { name: "Acknowledged" });
    await quick.scrollIntoViewIfNeeded();
    assert.ok((await page.evaluate(() => window.scrollY)) > 1_000);
    await quick.click();
    const notice = page.locator(".success.notice", { hasText: `${orders[1].dispatch_id} moved to Acknowledged.` });
    await notice.waitFor();
    assert.equal(await inView(notice), true);
    await context.close();
  });

  test("a keystroke every 10 ms into the note from the click on Save note: every character is kept", async () => {
    await clearBoard();
    const order = await makeOrder({ title: "Typing drill", assigned_to: "staff" });
    const id = order.dispatch_id;
    const { context, page } = await dispatchPage("dispatcher");
    await openOrder(page, id);
    await noteBox(page).fill("Gate 4 clear.");
    // 100 keystrokes, 10 ms apart: a second of typing from the click on.
    const typed =
      " North fence walked, radio check every ten minutes, loading dock locked, all quiet at 02:10 AM".padEnd(100, ".");
    await workspace(page).getByRole("button", { name: "Save note" }).click();
    await noteBox(page).pressSequentially(typed, { delay: 10 });
    await page.getByText(`${id} response note saved.`).waitFor();
    await idle(page);
    await settled(page);
    assert.equal(await noteBox(page).inputValue(), `Gate 4 clear.${typed}`);
    assert.equal((await storedOrder(id)).response_note, "Gate 4 clear.");

    // Saved in turn, the note is the stored one and follows the service again.
    await workspace(page).getByRole("button", { name: "Save note" }).click();
    await page.getByText(`${id} response note saved.`).waitFor();
    await idle(page);
    assert.equal((await storedOrder(id)).response_note, `Gate 4 clear.${typed}`);
    await apiOk(service, tokens.staff, "PATCH", `/dispatch/${id}`, { status: "Acknowledged" });
    await workspace(page).getByRole("button", { name: "Mark En Route" }).waitFor();
    assert.equal(await noteBox(page).inputValue(), `Gate 4 clear.${typed}`);
    await context.close();
  });
});

describe("live updates", () => {
  test("a second client's change reaches card and workspace; other events and the clock behave", async () => {
    await clearBoard();
    const order = await makeOrder({ title: "Patrol east wing", assigned_to: "staff" });
    const id = order.dispatch_id;
    const { context, page } = await pageAs("dispatcher", { path: null });
    await stopClock(page);
    const types = [];
    page.on("websocket", (socket) =>
      socket.on("framereceived", ({ payload }) => {
        try {
          types.push(JSON.parse(payload).type);
        } catch {
          // "pong" and other plain frames
        }
      }),
    );
    await page.goto("/dispatch");
    // The stopped clock holds React's reveal of lazily loaded screens: step it until the board
    // shows, far from the 15 s of the board's own timer.
    const boardLine = page.getByText(/matching orders?\. Live data/);
    let stepped = 0;
    while (!(await boardLine.isVisible())) {
      assert.ok(stepped < 5_000, "the board did not show within 5 s of page time");
      await page.clock.runFor(100);
      stepped += 100;
    }
    await eventually(() => types.filter((type) => type === "connected").length >= 2, "both sockets' greetings");
    await openOrder(page, id);
    await noteBox(page).fill("Draft not yet saved");
    await page.evaluate(() => (window.sameDocument = true));
    const lists = countRequests(page, service, LIST);

    await apiOk(service, tokens.staff, "PATCH", `/dispatch/${id}`, { status: "Acknowledged" });
    await card(page, id).locator(".status-badge", { hasText: "Acknowledged" }).waitFor();
    await workspace(page).locator(".detail-status-row .status-badge", { hasText: "Acknowledged" }).waitFor();
    assert.equal(await noteBox(page).inputValue(), "Draft not yet saved");
    assert.equal(await page.evaluate(() => window.sameDocument), true);
    const afterUpdate = lists.length;
    assert.ok(afterUpdate >= 1);

    await apiOk(service, tokens.staff, "POST", "/reports", { site: "Main Facility", comments: "Broken window" });
    await apiOk(service, tokens.staff, "PUT", "/gps/me", { latitude: 40.7128, longitude: -74.006, accuracy_meters: 8 });
    await eventually(
      () => types.includes("report.created") && types.includes("gps.updated"),
      "the report and GPS events",
    );
    // The officer status event comes after both on the same socket: its reload is the only one.
    await apiOk(service, tokens.staff, "PATCH", "/officers/status/staff", { status: "On Break" });
    await eventually(() => lists.length === afterUpdate + 1, "the reload of the officer event");
    await page.getByRole("tab", { name: "Officer status" }).click();
    await page
      .locator(".officer-status-card", { hasText: "staff" })
      .locator(".status-badge", { hasText: "On Break" })
      .waitFor();
    assert.equal(lists.length, afterUpdate + 1);

    const responded = page.waitForResponse(`${service.apiUrl}/dispatch?limit=500`);
    await page.clock.runFor(15_000);
    await responded;
    assert.equal(lists.length, afterUpdate + 2);
    await context.close();
  });
});

describe("roles", () => {
  test("staff sees only its own orders, no create button, five tabs and locked settings", async () => {
    await clearBoard();
    const own = await makeOrder({ title: "Staff's own", assigned_to: "staff" });
    const other = await makeOrder({ title: "Someone else's", assigned_to: "supervisor" });
    const { context, page } = await dispatchPage("staff");
    await page.getByRole("tab", { name: "History" }).click();
    const rows = await page.locator(".dispatch-history-table tbody tr td:first-child strong").allTextContents();
    const listed = (await apiOk(service, tokens.staff, "GET", "/dispatch?limit=500")).map((o) => o.dispatch_id);
    assert.deepEqual([...rows].sort(), [...listed].sort());
    assert.ok(rows.includes(own.dispatch_id) && !rows.includes(other.dispatch_id));
    assert.equal(await page.getByRole("button", { name: "Create dispatch" }).count(), 0);
    assert.deepEqual(await page.getByRole("tab").allTextContents(), [
      "Active board",
      "Officer status",
      "Timer alerts (0)",
      "History",
      "Timer settings",
    ]);
    await page.getByRole("tab", { name: "Timer settings" }).click();
    const editor = page.locator("form", { has: page.getByLabel("Watch percentage") });
    await editor.waitFor();
    const fields = editor.locator("input");
    assert.equal(await fields.count(), 19);
    for (const field of await fields.all()) assert.equal(await field.isDisabled(), true);
    await page.getByText("Only Managers and Administrators can change timer thresholds.").waitFor();
    assert.equal(await page.getByRole("button", { name: "Save timer settings" }).count(), 0);
    await context.close();
  });

  test("the client's quick button shows the service's refusal", async () => {
    await clearBoard();
    const order = await makeOrder({ title: "Client visible", assigned_to: "staff" });
    const { context, page } = await dispatchPage("client");
    await card(page, order.dispatch_id).getByRole("button", { name: "Acknowledged" }).click();
    await errorNotice(page).getByText("Insufficient role").waitFor();
    assert.equal((await storedOrder(order.dispatch_id)).status, "New");
    await context.close();
  });

  test("a saved watch percentage of 0 reads as the 80 the service stores, after the save and its reload", async () => {
    const before = await apiOk(service, tokens.manager, "GET", "/dispatch/escalations/settings");
    const { context, page } = await dispatchPage("manager");
    try {
      await page.getByRole("tab", { name: "Timer settings" }).click();
      const watch = page.getByLabel("Watch percentage");
      await watch.fill("0");
      const sent = await bodyOf(page, "PUT", "/dispatch/escalations/settings", () =>
        page.getByRole("button", { name: "Save timer settings" }).click(),
      );
      assert.equal(sent.watch_percent, 0);
      await page.getByText("Dispatch escalation settings saved.").waitFor();
      await settled(page);
      assert.equal(await watch.inputValue(), "80");
      assert.equal((await apiOk(service, tokens.manager, "GET", "/dispatch/escalations/settings")).watch_percent, 80);
      await page.getByRole("button", { name: "Refresh" }).click();
      await settled(page);
      assert.equal(await watch.inputValue(), "80");
    } finally {
      await context.close();
      const { updated_at: _at, updated_by: _by, ...body } = before;
      await apiOk(service, tokens.manager, "PUT", "/dispatch/escalations/settings", body);
    }
  });

  test("a manager saves the timer settings; a value out of bounds sends nothing", async () => {
    const { context, page } = await dispatchPage("manager");
    const puts = countRequests(page, service, /^\/dispatch\/escalations\/settings$/);
    await page.getByRole("tab", { name: "Timer settings" }).click();
    await page.getByLabel("Urgent En route").fill("7");
    await page.getByLabel("Watch percentage").fill("75");
    const sent = await bodyOf(page, "PUT", "/dispatch/escalations/settings", () =>
      page.getByRole("button", { name: "Save timer settings" }).click(),
    );
    assert.equal(sent.thresholds.Urgent.en_route, 7);
    assert.equal(sent.watch_percent, 75);
    assert.deepEqual(Object.keys(sent.thresholds), ["Routine", "Priority", "Urgent", "Emergency"]);
    for (const stages of Object.values(sent.thresholds)) {
      assert.deepEqual(Object.keys(stages), ["acknowledge", "en_route", "on_scene", "on_scene_duration"]);
    }
    await page.getByText("Dispatch escalation settings saved.").waitFor();
    const stored = await apiOk(service, tokens.manager, "GET", "/dispatch/escalations/settings");
    assert.equal(stored.thresholds.Urgent.en_route, 7);
    assert.equal(stored.updated_by, "manager");

    const putsBefore = puts.filter((r) => r.method === "PUT").length;
    const field = page.getByLabel("Routine Acknowledge");
    await field.fill("999");
    await page.getByRole("button", { name: "Save timer settings" }).click();
    assert.equal(await field.evaluate((input) => input.validity.rangeOverflow), true);
    await page.getByLabel("Critical multiplier").fill("2.55");
    assert.equal(await page.getByLabel("Critical multiplier").evaluate((input) => input.validity.stepMismatch), true);
    // A later valid save is the next PUT: the refused presses sent none.
    await field.fill("11");
    await page.getByLabel("Critical multiplier").fill("2.5");
    const next = await bodyOf(page, "PUT", "/dispatch/escalations/settings", () =>
      page.getByRole("button", { name: "Save timer settings" }).click(),
    );
    assert.equal(next.thresholds.Routine.acknowledge, 11);
    assert.equal(puts.filter((r) => r.method === "PUT").length, putsBefore + 1);
    await apiOk(service, tokens.manager, "PUT", "/dispatch/escalations/settings", {
      ...stored,
      watch_percent: 80,
      critical_multiplier: 2,
      thresholds: {},
    });
    await context.close();
  });
});

describe("history export", () => {
  test("Export CSV saves TESKAR_dispatch_history.csv with the byte-order mark and the header first", async () => {
    await makeOrder({ title: "Exported, with a comma", assigned_to: "manager" });
    const { context, page } = await dispatchPage("dispatcher", { acceptDownloads: true });
    await page.getByRole("tab", { name: "History" }).click();
    const download = page.waitForEvent("download");
    await page.getByRole("button", { name: "Export CSV" }).click();
    const saved = await download;
    assert.equal(saved.suggestedFilename(), "TESKAR_dispatch_history.csv");
    const bytes = await readFile(await saved.path());
    assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
    const text = bytes.subarray(3).toString("utf8");
    assert.ok(text.startsWith("dispatch_id,created_at,priority,site,location_area,title,instructions,assigned_to,"));
    assert.ok(text.includes('"Exported, with a comma"'));
    await context.close();
  });
});

// The focused control's accessible name (its aria-label, labelling element or label) and
// whether it shows a ring: the outline of buttons and links, the green shadow of fields.
const focusState = (page) =>
  page.evaluate(() => {
    const element = document.activeElement;
    if (!element) return { name: "", tag: "", ring: false };
    const labelledBy = element.getAttribute("aria-labelledby");
    const name =
      element.getAttribute("aria-label") ??
      (labelledBy ? document.getElementById(labelledBy)?.textContent : null) ??
      element.labels?.[0]?.textContent ??
      element.textContent ??
      "";
    const style = getComputedStyle(element);
    const field = ["INPUT", "SELECT", "TEXTAREA"].includes(element.tagName);
    return {
      name: name.trim(),
      tag: element.tagName,
      ring: style.outlineStyle !== "none" || (field && style.boxShadow !== "none"),
    };
  });

/** Presses Tab until the focused control's name matches, each stop showing a focus ring. */
async function tabTo(page, name, limit = 80) {
  for (let step = 0; step < limit; step += 1) {
    await page.keyboard.press("Tab");
    const now = await focusState(page);
    assert.equal(now.ring, true, `no focus ring on ${now.tag} ${now.name}`);
    if (name instanceof RegExp ? name.test(now.name) : now.name === name) return now;
  }
  throw new Error(`Tab never reached ${name}`);
}

describe("keyboard and axe-core", () => {
  test("tabs, filters, the create form and the workspace by keyboard alone", async () => {
    await clearBoard();
    const existing = await makeOrder({ title: "Keyboard target", assigned_to: "supervisor" });
    const { context, page } = await dispatchPage("dispatcher");
    await page.getByRole("button", { name: "Refresh" }).focus();
    await tabTo(page, "Create dispatch");
    await page.keyboard.press("Enter");
    await page.locator(".dispatch-create-panel").waitFor();

    await tabTo(page, "Active board");
    await page.keyboard.press("ArrowRight");
    assert.equal((await focusState(page)).name, "Officer status");
    await page.keyboard.press("Enter");
    assert.equal(await page.getByRole("tab", { name: "Officer status" }).getAttribute("class"), "active");
    await page.keyboard.press("Home");
    await page.keyboard.press("Enter");
    assert.equal(await page.getByRole("tab", { name: "Active board" }).getAttribute("class"), "active");

    // The form: officer by arrow key (the first assignable user), the title typed, Enter on Issue.
    const form = page.locator(".dispatch-create-panel");
    const officerChoice = form.getByLabel("Assigned officer");
    await tabTo(page, /^Assigned officer/);
    await page.keyboard.press("ArrowDown");
    assert.equal(await officerChoice.inputValue(), "manager");
    await page.keyboard.press("Tab");
    await page.keyboard.type("Keyboard issued");
    await tabTo(page, "Issue dispatch order");
    await page.keyboard.press("Enter");
    await page.getByText(/^DSP-\S+ issued to manager\.$/).waitFor();
    await workspace(page)
      .getByRole("heading", { name: /· Keyboard issued$/ })
      .waitFor();

    // The workspace: a note typed, then the status step by Enter.
    await workspace(page).getByRole("button", { name: "Close" }).focus();
    await tabTo(page, "Response note");
    await page.keyboard.type("Typed by keyboard");
    await tabTo(page, "Mark Acknowledged");
    await page.keyboard.press("Enter");
    await page.getByText(/moved to Acknowledged\.$/).waitFor();

    // The filters: the search narrows the board, the status list moves by arrow key.
    await tabTo(page, "Search dispatch orders");
    await page.keyboard.type("keyboard target");
    await page.getByText("1 matching order. Live data refreshes every 15 seconds.").waitFor();
    await card(page, existing.dispatch_id).waitFor();
    await page.keyboard.press("Tab");
    assert.equal((await focusState(page)).name, "Status filter");
    await page.keyboard.press("ArrowDown");
    assert.equal(await page.getByLabel("Status filter").inputValue(), "Escalated");
    await page.getByText("No matching dispatch orders").waitFor();
    await context.close();
  });

  test("board, form with a warning beside the workspace, officers, history and settings have no violations", async () => {
    await clearBoard();
    const overdue = await makeOrder({ title: "Axe overdue", assigned_to: "staff" });
    await onSceneSince(overdue, 120);
    await makeOrder({ title: "Axe fresh", assigned_to: "supervisor", location_area: "Lobby" });
    const { context, page } = await dispatchPage("dispatcher");
    await card(page, overdue.dispatch_id).waitFor();
    assert.deepEqual(await axeViolations(page), [], "board");

    await openOrder(page, overdue.dispatch_id);
    await workspace(page).getByRole("button", { name: "Acknowledge escalation" }).waitFor();
    await page.getByRole("button", { name: "Create dispatch" }).click();
    await page.locator(".dispatch-create-panel").getByLabel("Assigned officer").selectOption("staff");
    await page.locator(".dispatch-create-panel .assignment-warning").waitFor();
    assert.deepEqual(await axeViolations(page), [], "form and workspace");
    await page.getByRole("button", { name: "Close form" }).click();
    await workspace(page).getByRole("button", { name: "Close" }).click();

    for (const [tab, shown] of [
      ["Officer status", ".officer-status-card"],
      ["History", ".dispatch-history-table"],
      ["Timer settings", ".timer-settings-table"],
    ]) {
      await page.getByRole("tab", { name: tab }).click();
      await page.locator(shown).first().waitFor();
      assert.deepEqual(await axeViolations(page), [], tab);
    }
    await context.close();
  });
});
