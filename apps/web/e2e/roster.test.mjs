// The roster page in the desktop runtime against the real service, in New York time. Each
// group has its own service, so the shifts one group makes never overlap another's.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { after, before, describe, test } from "node:test";
import { apiOk, countRequests, login } from "./support/api.mjs";
import { axeViolations, eventually, inView, rowsInView } from "./support/browser.mjs";
import { startService } from "./support/service.mjs";
import { openSuite, signedInPage } from "./support/suite.mjs";

const { browser } = await openSuite({ service: false });

/**
 * A service of its own for the tests of one group, with one signed-in page per user name that
 * the group's tests share (signing in is the slow part of a page).
 */
function ownService() {
  const held = { pages: new Map() };
  before(async () => {
    held.service = await startService();
    held.dispatcher = await login(held.service, "dispatcher");
  });
  after(async () => {
    for (const page of held.pages.values()) await page.context().close();
    await held.service?.close();
  });
  return held;
}

/** The group's signed-in page of `username`. */
async function signedIn(held, username) {
  if (!held.pages.has(username)) {
    const { page } = await signedInPage(browser, held.service, username);
    held.pages.set(username, page);
  }
  return held.pages.get(username);
}

/** Waits until the page has no load and no action running. */
async function idle(page) {
  await page.locator("main [aria-busy='false']").waitFor();
}

/** Opens /roster (the page's clock set first when given) and waits for its first load. */
async function openRoster(page, { clock } = {}) {
  if (clock) await page.clock.setFixedTime(clock);
  const listed = page.waitForResponse((answer) => answer.url().includes("/api/v1/roster?start="));
  await page.goto("/roster");
  await listed;
  await idle(page);
}

/** The roster page of `username`, freshly loaded. */
async function rosterPage(held, username, options = {}) {
  const page = await signedIn(held, username);
  await openRoster(page, options);
  return page;
}

const tabLabels = (page) => page.getByRole("tab").allTextContents();
const region = (page, name) => page.getByRole("region", { name, exact: true });
const successLine = (page) => page.locator(".success.notice");
const errorLine = (page) => page.locator(".error.notice");

async function textOf(locator) {
  await locator.waitFor();
  return (await locator.textContent()).trim();
}

/** Waits until `locator` reads `text` (a line may still show the last action's text for a moment). */
async function shows(locator, text) {
  await eventually(
    async () => (await locator.count()) === 1 && (await locator.textContent()).trim() === text,
    async () => `${JSON.stringify(text)}, shown: ${JSON.stringify(await locator.allTextContents())}`,
  );
}

/** A shift made by a second client; times are UTC ISO-8601. */
function makeShift(held, fields) {
  return apiOk(held.service, held.dispatcher, "POST", "/roster", {
    username: "staff",
    site: "Main Facility",
    post_id: "",
    post_name: "",
    shift_role: "Security Officer",
    note: "",
    replacement_for: "",
    ...fields,
  });
}

const storedShift = async (held, id) => (await apiOk(held.service, held.dispatcher, "GET", `/roster/${id}`)).shift;

/** The list entry of `shiftId` (its small line ends with the id). */
const entry = (page, shiftId) => page.locator(".roster-record", { hasText: shiftId });

describe("building shifts: local inputs, UTC storage", () => {
  const held = ownService();

  for (const [season, clock, day, startUtc, endUtc] of [
    ["winter", "2027-01-14T13:53:00Z", "2027-01-15", "2027-01-15T14:00:00Z", "2027-01-15T22:00:00Z"],
    ["summer", "2027-07-14T12:53:00Z", "2027-07-15", "2027-07-15T13:00:00Z", "2027-07-15T21:00:00Z"],
  ]) {
    test(`${season}: a shift built for 09:00 local is stored in UTC and survives two command saves`, async () => {
      const page = await rosterPage(held, "dispatcher", { clock: new Date(clock) });
      await page.getByRole("tab", { name: "Build roster" }).click();
      const form = region(page, "Create assignments");
      // 08:53 local: the next quarter hour, eight hours long.
      assert.equal(await form.getByLabel("Start").inputValue(), `${clock.slice(0, 10)}T09:00`);
      assert.equal(await form.getByLabel("End").inputValue(), `${clock.slice(0, 10)}T17:00`);
      await form.getByLabel("Start").fill(`${day}T09:00`);
      await form.getByLabel("End").fill(`${day}T17:00`);
      await form.getByLabel("Post").selectOption({ label: "Main Entrance" });
      await form.getByLabel("Instructions / note").fill("Bring the radio");
      const [created] = await Promise.all([
        page.waitForResponse(
          (answer) => answer.url().endsWith("/api/v1/roster") && answer.request().method() === "POST",
        ),
        form.getByRole("button", { name: "Create assignment" }).click(),
      ]);
      await shows(successLine(page), "1 shift assignment created.");
      const id = (await created.json()).shift_id;
      assert.deepEqual(created.request().postDataJSON(), {
        start_at: startUtc.replace("Z", ".000Z"),
        end_at: endUtc.replace("Z", ".000Z"),
        username: "staff",
        site: "Main Facility",
        post_id: "POST-DEMO-MAIN",
        post_name: "Main Entrance",
        shift_role: "Security Officer",
        note: "Bring the radio",
        replacement_for: "",
      });
      assert.deepEqual((({ start_at, end_at }) => ({ start_at, end_at }))(await storedShift(held, id)), {
        start_at: startUtc,
        end_at: endUtc,
      });

      await page.getByRole("tab", { name: "Roster", exact: true }).click();
      assert.match(await textOf(entry(page, id)), /Main Facility · \d+\/\d+\/\d{4}, 9:00:00 AM — 5:00 PM/);
      await entry(page, id).click();
      const command = region(page, "Command update");
      await command.getByLabel("Start").waitFor();
      const save = command.getByRole("button", { name: "Save command update" });
      for (let round = 0; round < 2; round += 1) {
        const patched = page.waitForResponse((answer) => answer.request().method() === "PATCH");
        await save.click();
        assert.equal((await patched).status(), 200);
        assert.equal("note" in (await patched).request().postDataJSON(), false);
        await idle(page);
        await shows(successLine(page), "Command roster update saved.");
      }
      const after = await storedShift(held, id);
      assert.deepEqual([after.start_at, after.end_at, after.note], [startUtc, endUtc, "Bring the radio"]);
      assert.equal(await command.getByLabel("Start").inputValue(), `${day}T09:00`);
      assert.equal(await command.getByLabel("End").inputValue(), `${day}T17:00`);
      assert.equal(await textOf(region(page, "Shift detail").locator(".info-notice")), "Shift noteBring the radio");
    });
  }

  test("two officers chosen create two shifts through one bulk request", async () => {
    const page = await rosterPage(held, "dispatcher", { clock: new Date("2027-01-14T13:53:00Z") });
    await page.getByRole("tab", { name: "Build roster" }).click();
    const form = region(page, "Create assignments");
    await form.getByLabel("Start").fill("2027-01-16T09:00");
    await form.getByLabel("End").fill("2027-01-16T17:00");
    await form.getByLabel("Officers").selectOption(["staff", "supervisor"]);
    const [bulk] = await Promise.all([
      page.waitForResponse((answer) => answer.url().endsWith("/api/v1/roster/bulk")),
      form.getByRole("button", { name: "Create assignments" }).click(),
    ]);
    assert.equal(bulk.status(), 201);
    assert.deepEqual(bulk.request().postDataJSON().usernames, ["staff", "supervisor"]);
    await shows(successLine(page), "2 shift assignments created.");
    // Playwright's window is 1280×720: the answer shows where the user pressed.
    assert.equal(await inView(successLine(page)), true);
    await form.getByLabel("Officers").selectOption([]);
    assert.equal(await form.getByRole("button", { name: "Create assignments" }).isDisabled(), true);
  });
});

// The refusals and the keyboard and axe-core groups share a service: their shifts are of
// different officers and days.
describe("on one service: refusals, keyboard and axe-core", () => {
  const held = ownService();

  describe("refusals keep what was typed", () => {
    test("copying a day onto its own date shows the service's sentence and keeps the form", async () => {
      const page = await rosterPage(held, "dispatcher");
      await page.getByRole("tab", { name: "Build roster" }).click();
      const form = region(page, "Copy a roster day");
      const today = new Date().toISOString().slice(0, 10);
      assert.equal(await form.getByLabel("Source date").inputValue(), today);
      assert.equal(await form.getByLabel("Target date").inputValue(), today);
      await form.getByLabel("Site filter").selectOption("Main Facility");
      await form.getByRole("button", { name: "Copy roster day" }).click();
      await shows(errorLine(page), "Source and target dates must be different");
      assert.deepEqual(
        [
          await form.getByLabel("Source date").inputValue(),
          await form.getByLabel("Target date").inputValue(),
          await form.getByLabel("Site filter").inputValue(),
        ],
        [today, today, "Main Facility"],
      );
    });

    test("an overlapping shift is refused with its sentence; every field stays", async () => {
      const existing = await makeShift(held, {
        username: "supervisor",
        start_at: "2027-02-10T14:00:00Z",
        end_at: "2027-02-10T22:00:00Z",
      });
      const page = await rosterPage(held, "dispatcher");
      await page.getByRole("tab", { name: "Build roster" }).click();
      const form = region(page, "Create assignments");
      const typed = {
        Start: "2027-02-10T12:00",
        End: "2027-02-10T20:00",
        "Shift role": "Gate Officer",
        "Replacement for": "staff",
        "Instructions / note": "Cover the gate",
      };
      for (const [label, value] of Object.entries(typed)) await form.getByLabel(label).fill(value);
      await form.getByLabel("Officers").selectOption("supervisor");
      await form.getByRole("button", { name: "Create assignment" }).click();
      assert.equal(
        await textOf(errorLine(page)),
        `supervisor already has overlapping assignment ${existing.shift_id} (Unassigned post).`,
      );
      for (const [label, value] of Object.entries(typed))
        assert.equal(await form.getByLabel(label).inputValue(), value);
      assert.deepEqual(
        await form.getByLabel("Officers").evaluate((select) => [...select.selectedOptions].map((o) => o.value)),
        ["supervisor"],
      );
    });

    test("a twin post is refused; deactivating and reactivating a post change its texts and badge", async () => {
      const page = await rosterPage(held, "admin");
      await page.getByRole("tab", { name: "Posts" }).click();
      const form = region(page, "Create post");
      await form.getByLabel("Post name").fill("  main ENTRANCE ");
      await form.getByLabel("Duty description").fill("Second front desk");
      await form.getByLabel("Minimum staff").fill("2");
      await form.getByRole("button", { name: "Create post" }).click();
      await shows(errorLine(page), "An active post with this name already exists at the selected site");
      assert.equal(await form.getByLabel("Post name").inputValue(), "  main ENTRANCE ");
      assert.equal(await form.getByLabel("Duty description").inputValue(), "Second front desk");
      assert.equal(await form.getByLabel("Minimum staff").inputValue(), "2");

      await form.getByLabel("Post name").fill("Loading Dock");
      await form.getByLabel("Critical post").check();
      await form.getByRole("button", { name: "Create post" }).click();
      await shows(successLine(page), "Post created.");
      assert.equal(await errorLine(page).count(), 0);
      assert.equal(await form.getByLabel("Post name").inputValue(), "");
      assert.equal(await form.getByLabel("Duty description").inputValue(), "");
      assert.equal(await form.getByLabel("Minimum staff").inputValue(), "2");
      assert.equal(await form.getByLabel("Critical post").isChecked(), true);

      const dock = region(page, "Post definitions").locator(".record", { hasText: "Loading Dock" });
      await idle(page);
      assert.match(await textOf(dock), /Main Facility · 08:00–16:00 · minimum 2Second front desk/);
      assert.equal(await textOf(dock.locator(".status-badge")), "Active critical");
      await dock.getByRole("button", { name: "Deactivate" }).click();
      await shows(successLine(page), "Loading Dock deactivated.");
      await dock.getByRole("button", { name: "Reactivate" }).waitFor();
      assert.equal(await textOf(dock.locator(".status-badge")), "Inactive");
      await dock.getByRole("button", { name: "Reactivate" }).click();
      await shows(successLine(page), "Loading Dock reactivated.");
      await dock.getByRole("button", { name: "Deactivate" }).waitFor();
      assert.equal(await textOf(dock.locator(".status-badge")), "Active critical");
    });

    test("settings: 721 minutes is stopped by the browser; a refused save shows the detail and keeps the values", async () => {
      const admin = await login(held.service, "admin");
      await apiOk(held.service, admin, "POST", "/users", {
        username: "manager2",
        email: "manager2@example.com",
        role: "manager",
        password: held.service.password,
        active: true,
        must_reset_password: false,
        receive_eos_email: false,
      });
      const page = await rosterPage(held, "manager2");
      const puts = countRequests(page, held.service, /^\/roster\/settings$/);
      await page.getByRole("tab", { name: "Settings" }).click();
      const form = region(page, "Roster timing settings");
      const early = form.getByLabel("Early check-in window (minutes)");
      assert.equal(await early.inputValue(), "120");
      await early.fill("721");
      await form.getByRole("button", { name: "Save roster settings" }).click();
      assert.notEqual(await early.evaluate((input) => input.validationMessage), "");
      await form.getByLabel("Late grace period (minutes)").fill("15");
      assert.deepEqual(
        puts.filter((request) => request.method === "PUT"),
        [],
      );

      // The role changes behind the open page; the service refuses the next save.
      await apiOk(held.service, admin, "PATCH", "/users/manager2", { role: "supervisor" });
      await early.fill("300");
      await form.getByRole("button", { name: "Save roster settings" }).click();
      await shows(errorLine(page), "Insufficient role");
      assert.equal(await early.inputValue(), "300");
      assert.equal(await form.getByLabel("Late grace period (minutes)").inputValue(), "15");
      assert.equal(puts.filter((request) => request.method === "PUT").length, 1);
      assert.equal((await apiOk(held.service, admin, "GET", "/roster/settings")).early_check_in_minutes, 120);
    });
  });

  describe("keyboard and axe-core", () => {
    test("tabs, entries, actions and forms work by keyboard alone with a visible focus", async () => {
      const own = await makeShift(held, {
        start_at: new Date(Date.now() + 86_400_000).toISOString().slice(0, 14) + "00:00.000Z",
        end_at: new Date(Date.now() + 86_400_000 + 8 * 3_600_000).toISOString().slice(0, 14) + "00:00.000Z",
        username: "supervisor",
      });
      const page = await rosterPage(held, "admin");
      await page.getByRole("button", { name: "Export CSV" }).focus();
      await tabTo(page, /^Roster$/);
      for (const key of ["ArrowRight", "ArrowRight", "ArrowRight"]) await page.keyboard.press(key);
      assert.equal((await focusState(page)).name, "Build roster");
      await page.keyboard.press("Enter");
      await tabTo(page, /^Shift role$/);
      await page.keyboard.press("Control+A");
      await page.keyboard.type("Keyboard Officer");
      await tabTo(page, /^Create assignment$/);
      await page.keyboard.press("Enter");
      await shows(successLine(page), "1 shift assignment created.");

      await page.getByRole("tab", { name: "Build roster" }).focus();
      await page.keyboard.press("Home");
      await page.keyboard.press("Enter");
      await tabTo(page, new RegExp(own.shift_id));
      await page.keyboard.press("Enter");
      const detail = region(page, "Shift detail");
      await detail.getByText(own.shift_id, { exact: true }).waitFor();
      await tabTo(page, /^Action note$/);
      await page.keyboard.type("Called by keyboard");
      await tabTo(page, /^Save command update$/);
      await page.keyboard.press("Enter");
      await shows(successLine(page), "Command roster update saved.");
      assert.equal((await storedShift(held, own.shift_id)).note, "Called by keyboard");
      await idle(page);
      await page.getByRole("button", { name: "Export CSV" }).focus();
      await tabTo(page, /^Confirm$/);
      await page.keyboard.press("Enter");
      await shows(successLine(page), "Shift confirm saved.");

      await page.getByRole("tab", { name: "Roster", exact: true }).focus();
      await page.keyboard.press("End");
      await page.keyboard.press("Enter");
      await tabTo(page, /^Save roster settings$/);
      await page.keyboard.press("Enter");
      await shows(successLine(page), "Roster settings saved.");
    });

    test("every tab, a selected shift and an error line have no violations", async () => {
      const called = await makeShift(held, {
        start_at: new Date(Date.now() + 2 * 86_400_000).toISOString().slice(0, 14) + "00:00.000Z",
        end_at: new Date(Date.now() + 2 * 86_400_000 + 8 * 3_600_000).toISOString().slice(0, 14) + "00:00.000Z",
        username: "manager",
        note: "Night instructions",
        replacement_for: "staff",
      });
      await apiOk(held.service, held.dispatcher, "POST", `/roster/${called.shift_id}/call-off`, {
        note: "Family emergency",
        override_active_dispatch: false,
      });
      const page = await rosterPage(held, "admin");
      await entry(page, called.shift_id).click();
      await region(page, "Shift detail").locator(".warning-notice").waitFor();
      assert.deepEqual(await axeViolations(page), []);
      for (const name of ["Current coverage", "Posts", "Build roster", "Settings"]) {
        await page.getByRole("tab", { name }).click();
        await page.getByRole("tab", { name, selected: true }).waitFor();
        assert.deepEqual(await axeViolations(page), [], name);
      }
      await page.getByRole("tab", { name: "Build roster" }).click();
      await region(page, "Copy a roster day").getByRole("button", { name: "Copy roster day" }).click();
      await errorLine(page).waitFor();
      assert.deepEqual(await axeViolations(page), []);
    });
  });
});

describe("an officer's own shift, and the page by role", () => {
  const held = ownService();

  test("staff confirms and checks in inside the window; checkout with an active order is refused", async () => {
    // Started five minutes ago: inside the check-in window, running, not yet late.
    const start = new Date(Date.now() - 5 * 60_000);
    start.setSeconds(0, 0);
    const own = await makeShift(held, {
      start_at: start.toISOString(),
      end_at: new Date(start.getTime() + 8 * 3_600_000).toISOString(),
      note: "Front desk keys",
    });
    const order = await apiOk(held.service, held.dispatcher, "POST", "/dispatch", {
      priority: "Routine",
      site: "Main Facility",
      location_area: "Lobby",
      title: "Check the side door",
      instructions: "",
      assigned_to: "staff",
      linked_report_id: "",
      email_recipients: [],
      assignment_override_reason: "Side door alarm while on shift",
    });
    const page = await signedIn(held, "staff");
    const posts = countRequests(page, held.service, /^\/posts/);
    await openRoster(page);
    assert.deepEqual(await tabLabels(page), ["My schedule", "Current coverage"]);
    await region(page, "Upcoming assignments").waitFor();
    assert.equal(await page.getByRole("form", { name: "Roster filters" }).count(), 0);
    assert.equal(await page.getByRole("button", { name: "Export CSV" }).count(), 0);
    assert.deepEqual(
      posts.map((request) => request.path),
      ["/posts?include_inactive=false"],
    );

    await entry(page, own.shift_id).click();
    const detail = region(page, "Shift detail");
    await detail.getByRole("button", { name: "Confirm" }).waitFor();
    assert.equal(await region(page, "Command update").count(), 0);
    const callOff = detail.getByRole("button", { name: "Report call-off" });
    assert.equal(await callOff.isDisabled(), true);
    await detail.getByLabel("Action note").fill("   ");
    assert.equal(await callOff.isDisabled(), true);
    await detail.getByLabel("Action note").fill("");

    await detail.getByRole("button", { name: "Confirm" }).click();
    await shows(successLine(page), "Shift confirm saved.");
    await detail.getByRole("button", { name: "Check in" }).click();
    await shows(successLine(page), "Shift check in saved.");
    await detail.getByRole("button", { name: "Check out" }).waitFor();
    await idle(page);
    assert.equal(await textOf(detail.locator(".status-badge").first()), "On Duty");
    await detail.getByRole("button", { name: "Check out" }).click();
    assert.equal(
      await textOf(errorLine(page)),
      `Officer still has active dispatch ${order.dispatch_id}; complete or reassign it before checkout`,
    );
    assert.equal((await storedShift(held, own.shift_id)).status, "Checked In");
    assert.equal(await successLine(page).count(), 0);
  });

  for (const [username, labels] of [
    ["supervisor", ["Roster", "Current coverage", "Posts", "Build roster"]],
    ["client", ["Roster", "Current coverage"]],
  ]) {
    test(`${username} is offered ${labels.join(", ")}`, async () => {
      const page = await rosterPage(held, username);
      assert.deepEqual(await tabLabels(page), labels);
    });
  }
});

describe("a long roster", () => {
  const held = ownService();
  const SHIFTS = 240;

  test("the list draws the entries in its view: scrolled, clicked and walked by keyboard", async () => {
    // One-hour shifts two hours apart from tomorrow on, in the page's window.
    const from = new Date(Date.now() + 86_400_000);
    from.setMinutes(0, 0, 0);
    for (let n = 0; n < SHIFTS; n += 1) {
      const start = from.getTime() + n * 2 * 3_600_000;
      await makeShift(held, {
        start_at: new Date(start).toISOString(),
        end_at: new Date(start + 3_600_000).toISOString(),
      });
    }
    const page = await signedIn(held, "dispatcher");
    const listed = page.waitForResponse((answer) => answer.url().includes("/api/v1/roster?start="));
    await openRoster(page);
    const ids = (await (await listed).json()).map((shift) => shift.shift_id);
    assert.equal(ids.length, SHIFTS);
    assert.match(await textOf(page.locator("#roster-list-heading + p")), new RegExp(`^${SHIFTS} records`));

    const list = page.locator(".roster-records");
    const shown = async (what) => {
      let view;
      await eventually(
        async () => (view = await rowsInView(list)).blank === 0 && view.texts.length > 0,
        async () => `${what} drawn (${JSON.stringify(view)})`,
      );
      return view;
    };
    const top = await shown("the first entries");
    assert.ok(top.drawn < SHIFTS / 2, `${top.drawn} entries drawn`);
    assert.ok(top.texts[0].includes(ids[0]), top.texts[0]);
    // Spacers keep the list as tall as all its entries.
    assert.ok(Math.abs(top.height - SHIFTS * top.rowHeight) < top.rowHeight, JSON.stringify(top));

    // The list's end, with the list's lower edge in the window.
    await list.evaluate((element) => {
      element.scrollTop = element.scrollHeight;
      element.scrollIntoView({ block: "end" });
    });
    const end = await shown("the last entries");
    assert.ok(end.texts.at(-1).includes(ids.at(-1)), end.texts.at(-1));
    await entry(page, ids.at(-1)).click();
    await shows(region(page, "Shift detail").locator(".toolbar p"), ids.at(-1));

    // By keyboard from the first entry: every Tab lands on the next, past the entries first drawn.
    await list.evaluate((element) => (element.scrollTop = 0));
    await shown("the first entries again");
    await entry(page, ids[0]).focus();
    for (let n = 1; n <= top.drawn + 10; n += 1) {
      await page.keyboard.press("Tab");
      const focused = await page.evaluate(() => document.activeElement?.textContent ?? "");
      assert.ok(focused.includes(ids[n]), `Tab ${n} reached: ${focused}`);
    }
  });
});

/** The rows of a CSV text (quoted fields, doubled quotes, CRLF ends). */
function parseCsv(text) {
  const rows = [];
  let row = [];
  let field = "";
  let quoted = false;
  for (let at = 0; at < text.length; at += 1) {
    const char = text[at];
    if (quoted) {
      if (char === '"' && text[at + 1] === '"') ((field += '"'), (at += 1));
      else if (char === '"') quoted = false;
      else field += char;
    } else if (char === '"') quoted = true;
    else if (char === ",") (row.push(field), (field = ""));
    else if (char === "\n") (row.push(field.replace(/\r$/, "")), rows.push(row), (row = []), (field = ""));
    else field += char;
  }
  if (field !== "" || row.length) rows.push([...row, field]);
  const [header, ...lines] = rows;
  return lines.map((line) => Object.fromEntries(header.map((name, index) => [name, line[index]])));
}

describe("export and a second client", () => {
  const held = ownService();

  test("a second client's shift shows only after Refresh; Export CSV saves it in UTC", async () => {
    const page = await signedIn(held, "dispatcher");
    const frames = [];
    page.on("websocket", (socket) => socket.on("framereceived", ({ payload }) => frames.push(String(payload))));
    await openRoster(page);
    await eventually(() => frames.some((frame) => frame.includes('"connected"')), "the frame's socket greeting");
    const lists = countRequests(page, held.service, /^\/roster\?/);
    const inbox = countRequests(page, held.service, /^\/operations\/inbox/);
    const day = new Date(Date.now() + 3 * 86_400_000).toISOString().slice(0, 10);
    const made = await makeShift(held, {
      username: "manager",
      start_at: `${day}T10:00:00Z`,
      end_at: `${day}T18:30:00Z`,
      note: "Badge check, east wing",
    });
    // The page has heard of the change and the frame has reloaded its counts; the roster has not.
    await eventually(() => frames.some((frame) => frame.includes(made.shift_id)), "the roster event");
    await eventually(() => inbox.length > 0, "the frame's reload");
    assert.equal(await entry(page, made.shift_id).count(), 0);
    assert.equal(lists.length, 0);
    await page.getByRole("button", { name: "Refresh" }).first().click();
    await entry(page, made.shift_id).waitFor();
    assert.match(await textOf(entry(page, made.shift_id)), /manager · Unassigned post.*Security Officer · 8h 30m/);

    const [download] = await Promise.all([
      page.waitForEvent("download"),
      page.getByRole("button", { name: "Export CSV" }).click(),
    ]);
    assert.match(download.suggestedFilename(), /^teskar-roster-\d{8}-\d{6}\.csv$/);
    const rows = parseCsv(await readFile(await download.path(), "utf8"));
    const row = rows.find((line) => line.shift_id === made.shift_id);
    assert.deepEqual(
      [row.start_at, row.end_at, row.username, row.note],
      [`${day} 10:00:00`, `${day} 18:30:00`, "manager", "Badge check, east wing"],
    );
    assert.equal(await errorLine(page).count(), 0);
  });
});

const focusState = (page) =>
  page.evaluate(() => {
    const element = document.activeElement;
    const style = element ? getComputedStyle(element) : null;
    return {
      // A label's own words, without the texts of the control inside it.
      name:
        element?.getAttribute("aria-label") ||
        [...(element?.labels?.[0]?.childNodes ?? [])]
          .filter((node) => node.nodeType === Node.TEXT_NODE)
          .map((node) => node.textContent)
          .join("")
          .trim() ||
        element?.textContent?.trim() ||
        "",
      inMain: Boolean(element?.closest("main")),
      visible: Boolean(style && (style.outlineStyle !== "none" || style.boxShadow !== "none")),
    };
  });

/** Presses Tab until the focus is on a control whose name matches `name`; every control passed in the page shows its focus. */
async function tabTo(page, name, limit = 80) {
  for (let press = 0; press < limit; press += 1) {
    await page.keyboard.press("Tab");
    const now = await focusState(page);
    if (now.inMain) assert.ok(now.visible, `no visible focus on ${now.name}`);
    if (name.test(now.name)) return;
  }
  throw new Error(`Tab never reached ${name}`);
}
