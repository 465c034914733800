// The SOS alarm overlay in the desktop runtime against the real service. Emergencies are raised
// by second clients through the routes; the siren plays on a stand-in AudioContext that counts
// bursts, and page.clock drives the repeat and the title flashing.
import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";
import { apiCall, apiOk, countRequests } from "./support/api.mjs";
import { axeViolations, eventually } from "./support/browser.mjs";
import { desktopContext, openSuite } from "./support/suite.mjs";

const { service, browser, tokens } = await openSuite({
  users: ["admin", "dispatcher", "staff", "manager", "supervisor", "client"],
});

/** Resolves every open emergency through the routes. */
async function resolveAll() {
  for (const open of await apiOk(service, tokens.admin, "GET", "/mobile/sos/active")) {
    await apiOk(service, tokens.admin, "POST", `/mobile/sos/${open.sos_id}/resolve`, { note: "Suite clean-up" });
  }
}

// Every test starts without open emergencies.
beforeEach(resolveAll);

const PAGE_TITLE = "Y.M.I.R. FOLM Dispatcher";
const ALARM_TITLES = ["🚨 EMERGENCY SOS — Y.M.I.R.", "SOS ACTIVE — Y.M.I.R. FOLM"];
const ACTIVE_LIST = /^\/mobile\/sos\/active$/;

// Stands in for Web Audio before the page's scripts run. "running": sound plays at once;
// "gesture": the context starts suspended and resume() stays pending until it is called during
// a real pointer, key or click event, as browsers do (Playwright's own evaluations count as
// user activation, so navigator.userActivation cannot tell). Bursts on a running context count.
function fakeAudio(mode) {
  window.sirenBursts = 0;
  let gesture = false;
  for (const type of ["pointerdown", "keydown", "click"]) {
    window.addEventListener(
      type,
      (event) => {
        if (!event.isTrusted) return;
        gesture = true;
        setTimeout(() => (gesture = false), 0);
      },
      true,
    );
  }
  const waiting = [];
  class FakeParam {
    setValueAtTime() {}
    exponentialRampToValueAtTime() {}
    linearRampToValueAtTime() {}
  }
  class FakeNode {
    connect() {}
    disconnect() {}
  }
  class FakeAudioContext {
    constructor() {
      this.state = mode === "running" ? "running" : "suspended";
      this.currentTime = 0;
      this.destination = new FakeNode();
    }
    resume() {
      if (this.state !== "running" && !gesture) return new Promise((done) => waiting.push(done));
      this.state = "running";
      waiting.splice(0).forEach((done) => done());
      return Promise.resolve();
    }
    close() {
      this.state = "closed";
      return Promise.resolve();
    }
    createGain() {
      return Object.assign(new FakeNode(), { gain: new FakeParam() });
    }
    createOscillator() {
      const context = this;
      return Object.assign(new FakeNode(), {
        frequency: new FakeParam(),
        start() {
          if (context.state === "running") window.sirenBursts += 1;
        },
        stop() {},
      });
    }
  }
  window.AudioContext = FakeAudioContext;
}

/**
 * A page of `username` (token stored as the sign-in page stores it) on `path`, with the audio
 * stand-in and, with `clock`, Playwright's clock installed before the page's scripts. Counts
 * the page's polls of the active list and its sockets.
 */
async function alarmPage(username, { path = "/settings", sound = "running", clock = false } = {}) {
  const context = await desktopContext(browser, service, {
    token: tokens[username],
    // The alarm header's endless flashing would keep its button from ever standing still.
    reducedMotion: "reduce",
  });
  await context.addInitScript(fakeAudio, sound);
  const page = await context.newPage();
  const polls = countRequests(page, service, ACTIVE_LIST);
  // Counted from the start: the frame's first loads may come before the page is shown.
  const inbox = countRequests(page, service, /^\/operations\/inbox$/);
  const requested = [];
  page.on("request", (request) => requested.push(request.url()));
  const sockets = [];
  page.on("websocket", (socket) => {
    const entry = { socket, connected: false };
    socket.on("framereceived", (frame) => {
      if (String(frame.payload).includes('"type":"connected"')) entry.connected = true;
    });
    sockets.push(entry);
  });
  if (clock) await page.clock.install();
  await page.goto(path);
  await page.locator(".topbar-user", { hasText: username }).waitFor();
  return { context, page, polls, sockets, inbox, requested };
}

/** Waits until the overlay has polled once and its socket (besides the frame's) is greeted. */
async function overlayReady({ polls, sockets }) {
  await eventually(() => polls.length > 0, "the overlay's first poll");
  await eventually(
    () => sockets.filter((entry) => entry.connected).length >= 2,
    "the frame's and the overlay's sockets",
  );
}

/** Holds the page's polls of the active list until `release`. */
async function holdPolls(page) {
  let release = () => {};
  const gate = new Promise((done) => (release = done));
  const held = [];
  await page.route(`${service.apiUrl}/mobile/sos/active`, async (route) => {
    if (route.request().method() === "OPTIONS") return route.continue();
    held.push(route);
    await gate;
    return route.continue();
  });
  // Once released, later polls pass at once.
  return { held, release };
}

const raise = (username, body = {}) => apiOk(service, tokens[username], "POST", "/mobile/sos", body);
const dialogOf = (page) => page.getByRole("alertdialog", { name: "SOS ACTIVATED" });
const cardOf = (page, emergency) =>
  dialogOf(page).getByRole("article", { name: `SOS ${emergency.sos_id} from ${emergency.username}` });
const bursts = (page) => page.evaluate(() => window.sirenBursts);
const counts = (page) => dialogOf(page).locator(".sos-alarm-heading p").textContent();
const bodyMarked = (page) => page.evaluate(() => document.body.classList.contains("sos-alarm-active"));

/** The value shown beside `term` in a card's list. */
const fact = (card, term) =>
  card
    .locator("dt", { hasText: new RegExp(`^${term}$`) })
    .locator("xpath=following-sibling::dd[1]")
    .textContent();

/** The titles shown after each of `steps` moves of 700 ms on the page's paused clock. */
async function titlesOver(page, steps) {
  const titles = [];
  for (let step = 0; step < steps; step += 1) {
    await page.clock.runFor(700);
    titles.push(await page.title());
  }
  return titles;
}

function assertAlternating(titles) {
  assert.deepEqual(new Set(titles), new Set(ALARM_TITLES), titles.join(" | "));
  titles.slice(1).forEach((title, index) => assert.notEqual(title, titles[index], titles.join(" | ")));
}

/** Bursts played while the page's paused clock moves on by four repeat periods. */
async function burstsOverFourRepeats(page) {
  const before = await bursts(page);
  await page.clock.runFor(4 * 1_250);
  // The page's timers are faked: the last repeat's burst is settled by the next task.
  return (await bursts(page)) - before;
}

describe("a second client raises SOS", () => {
  test("pending card, then the server's card; siren and title flashing; acknowledging silences; the center hides only the dialog", async () => {
    const opened = await alarmPage("dispatcher", { clock: true });
    const { context, page } = opened;
    await overlayReady(opened);
    assert.equal(await dialogOf(page).count(), 0);
    assert.equal(await page.title(), PAGE_TITLE);

    const polls = await holdPolls(page);
    const staff = await raise("staff", {
      latitude: 40.7128,
      longitude: -74.006,
      accuracy_meters: 8.4,
      note: "Officer down at the gate",
    });
    const pending = dialogOf(page).locator(".sos-alarm-card.active.pending");
    await pending.waitFor();
    assert.equal(await pending.locator(".sos-alarm-card-head small").textContent(), "NEW SOS — VERIFYING DETAILS");
    assert.equal(await pending.locator("h3").textContent(), "staff");
    assert.equal(await fact(pending, "SOS ID"), staff.sos_id);
    assert.equal(await fact(pending, "Coordinates"), "40.712800, -74.006000");
    assert.equal(await pending.locator(".sos-alarm-note").textContent(), "Officer down at the gate");
    assert.equal(
      await pending.locator(".sos-pending-message").textContent(),
      "Loading the server record. Do not dismiss or assume the alert is cleared.",
    );
    assert.equal(await pending.getByRole("button").count(), 0);
    assert.equal(await counts(page), "1 unacknowledged · 1 total active");
    await eventually(async () => (await bursts(page)) >= 1, "the first burst");
    assert.ok(await bodyMarked(page));

    polls.release();
    const card = cardOf(page, staff);
    await card.waitFor();
    assert.equal(await pending.count(), 0);
    assert.equal(await card.getAttribute("class"), "sos-alarm-card active");
    assert.equal(await card.locator(".sos-alarm-card-head small").textContent(), "UNACKNOWLEDGED SOS");
    assert.equal(await fact(card, "Accuracy"), "±8 m");
    assert.match(await card.locator(".sos-alarm-card-head span").textContent(), /^\dm \d\ds active$/);
    assert.equal(await counts(page), "1 unacknowledged · 1 total active");

    await page.clock.pauseAt(Date.now() + 2_000);
    assertAlternating(await titlesOver(page, 4));
    assert.equal(await burstsOverFourRepeats(page), 4);

    await card.getByRole("button", { name: "Acknowledge & silence" }).click();
    await card.locator(".sos-alarm-card-head small", { hasText: "ACKNOWLEDGED — STILL ACTIVE" }).waitFor();
    assert.equal(await card.getAttribute("class"), "sos-alarm-card acknowledged");
    assert.ok(await card.getByRole("button", { name: "Alarm silenced" }).isDisabled());
    assert.match(await fact(card, "Acknowledged"), /^dispatcher · \d+\/\d+\/\d{4}, /);
    assert.match(
      await card.locator(".sos-alarm-note").textContent(),
      /Officer down at the gate\s+Desktop command acknowledged SOS and silenced the audible alarm\.$/,
    );
    assert.equal(await counts(page), "0 unacknowledged · 1 total active");
    assert.equal(await burstsOverFourRepeats(page), 0);
    assert.equal(await dialogOf(page).count(), 1);
    assertAlternating(await titlesOver(page, 3));

    // A second officer's alarm sounds again; the center button sends the Active one.
    const manager = await raise("manager");
    await cardOf(page, manager).waitFor();
    assert.equal(await counts(page), "1 unacknowledged · 2 total active");
    await dialogOf(page)
      .getByRole("link", { name: "Open SOS Command Center for the active officer emergency" })
      .click();
    await page.waitForURL("**/sos");
    assert.equal(await page.evaluate(() => sessionStorage.getItem("teskar_sos_focus_id")), manager.sos_id);
    // The page changes once the center's code is there.
    await page.locator(".sos-alarm-overlay").waitFor({ state: "detached" });
    assert.equal(await burstsOverFourRepeats(page), 4);
    assertAlternating(await titlesOver(page, 3));
    assert.equal(await page.locator(".sos-alarm-overlay").count(), 0);
    assert.equal(await bodyMarked(page), false);
    await context.close();
  });

  test("resolve asks twice, cancelling the second sends nothing; resolving the last ends the alarm and restores the title", async () => {
    const staff = await raise("staff", { note: "Trip alarm" });
    const { context, page } = await alarmPage("supervisor");
    const card = cardOf(page, staff);
    await card.waitFor();
    const resolves = countRequests(page, service, new RegExp(`^/mobile/sos/${staff.sos_id}/resolve$`));
    const asked = [];
    let answers = [];
    page.on("dialog", (dialog) => {
      asked.push(dialog.message());
      return answers.shift() ? dialog.accept() : dialog.dismiss();
    });

    answers = [true, false];
    await card.getByRole("button", { name: "Resolve SOS" }).click();
    await eventually(() => asked.length === 2, "both questions");
    assert.deepEqual(asked, [
      `Resolve SOS ${staff.sos_id} for staff?\n\nOnly resolve after the officer's safety and disposition have been confirmed.`,
      "FINAL CONFIRMATION\n\nMark staff's SOS as RESOLVED and clear the active emergency state?\n\nThis action is recorded in the audit history.",
    ]);
    await page.waitForLoadState("networkidle");
    assert.equal(resolves.length, 0);
    assert.equal((await apiOk(service, tokens.admin, "GET", `/mobile/sos/${staff.sos_id}`)).status, "Active");
    assert.ok(await card.isVisible());

    answers = [true, true];
    await card.getByRole("button", { name: "Resolve SOS" }).click();
    await dialogOf(page).waitFor({ state: "detached" });
    assert.equal(resolves.length, 1);
    const stored = await apiOk(service, tokens.admin, "GET", `/mobile/sos/${staff.sos_id}`);
    assert.equal(stored.status, "Resolved");
    assert.equal(stored.resolved_by, "supervisor");
    assert.equal(stored.note, "Trip alarm\nDesktop command confirmed officer disposition and resolved SOS.");
    await eventually(async () => (await page.title()) === PAGE_TITLE, "the page's own title back");
    assert.equal(await bodyMarked(page), false);
    await context.close();
  });
});

describe("roles outside command", () => {
  test("staff and client never poll, load no alarm code and open no socket for it", async () => {
    for (const username of ["staff", "client"]) {
      const { context, page, polls, sockets, inbox, requested } = await alarmPage(username);
      await eventually(
        () => inbox.length > 0 && sockets.some((entry) => entry.connected),
        "the frame's first load and socket",
      );
      const loads = inbox.length;
      await raise("supervisor");
      // The frame reloads on every message: the event has reached this page.
      await eventually(() => inbox.length > loads, "the frame's reload after the event");
      await page.waitForLoadState("networkidle");
      assert.equal(polls.length, 0, username);
      assert.equal(sockets.length, 1, username);
      assert.equal(await page.locator(".sos-alarm-overlay").count(), 0);
      assert.equal(await page.title(), PAGE_TITLE);
      assert.equal(requested.filter((url) => url.includes("SosAlarmOverlay")).length, 0);
      await context.close();
      // The next raise of the same officer must be a new emergency, with its event.
      await resolveAll();
    }
  });
});

describe("sound blocked until a gesture", () => {
  test("offers Enable alarm sound, which starts the repeating siren", async () => {
    await raise("staff");
    const { context, page } = await alarmPage("dispatcher", { sound: "gesture" });
    const blocked = dialogOf(page).locator(".sos-audio-blocked");
    await blocked.waitFor();
    assert.equal(await blocked.getAttribute("role"), "alert");
    assert.equal(
      await blocked.locator("strong").textContent(),
      "Emergency sound is blocked by the desktop audio engine.",
    );
    assert.equal(await blocked.locator("small").textContent(), "Click once to enable the repeating alarm.");
    assert.equal(await bursts(page), 0);
    await blocked.getByRole("button", { name: "Enable alarm sound" }).click();
    await blocked.waitFor({ state: "detached" });
    await eventually(async () => (await bursts(page)) >= 2, "the repeating siren");
    await context.close();
  });
});

describe("keyboard and accessibility", () => {
  test("focus enters and stays in the dialog; acknowledge and resolve by keyboard; axe finds nothing", async () => {
    const staff = await raise("staff", { latitude: 40.1, longitude: -74.2, accuracy_meters: 15 });
    const manager = await raise("manager");
    const { context, page } = await alarmPage("admin");
    const dialog = dialogOf(page);
    await cardOf(page, manager).waitFor();
    await cardOf(page, staff).waitFor();
    const focusInside = () => dialog.evaluate((element) => element.contains(document.activeElement));
    await eventually(focusInside, "focus inside the dialog");
    for (const key of [...Array(14).fill("Tab"), ...Array(14).fill("Shift+Tab")]) {
      await page.keyboard.press(key);
      assert.ok(await focusInside(), `focus left the dialog after ${key}`);
    }
    assert.deepEqual(await axeViolations(page), []);

    const focused = () =>
      page.evaluate(
        () =>
          document.activeElement?.closest("article")?.getAttribute("aria-label") +
          " " +
          document.activeElement?.textContent,
      );
    const tabTo = async (label) => {
      for (let press = 0; press < 20 && (await focused()) !== label; press += 1) await page.keyboard.press("Tab");
      assert.equal(await focused(), label);
    };
    await tabTo(`SOS ${staff.sos_id} from staff Acknowledge & silence`);
    await page.keyboard.press("Enter");
    await cardOf(page, staff).getByRole("button", { name: "Alarm silenced" }).waitFor();

    page.on("dialog", (question) => question.accept());
    await tabTo(`SOS ${manager.sos_id} from manager Resolve SOS`);
    await page.keyboard.press("Space");
    await cardOf(page, manager).waitFor({ state: "detached" });
    assert.equal((await apiOk(service, tokens.admin, "GET", `/mobile/sos/${manager.sos_id}`)).status, "Resolved");
    assert.ok(await focusInside());
    await context.close();
  });
});

describe("failures", () => {
  test("a refused action and a stopped service show their texts and keep the cards", async () => {
    const staff = await raise("staff");
    const { context, page } = await alarmPage("dispatcher");
    const card = cardOf(page, staff);
    await card.waitFor();
    const warning = dialogOf(page).locator(".sos-alarm-error");

    // Resolved by another client while this page's polls are held: the acknowledge is refused.
    const polls = await holdPolls(page);
    await apiOk(service, tokens.manager, "POST", `/mobile/sos/${staff.sos_id}/resolve`, {});
    await eventually(() => polls.held.length > 0, "the poll of the sos.resolved event");
    await card.getByRole("button", { name: "Acknowledge & silence" }).click();
    await warning.waitFor();
    assert.equal(
      await warning.textContent(),
      "Connection warning: Emergency event is no longer active Active alert details remain displayed until the server confirms a change.",
    );
    assert.ok(await card.isVisible());
    polls.release();
    await dialogOf(page).waitFor({ state: "detached" });

    const again = await raise("staff");
    await cardOf(page, again).waitFor();
    await service.stop();
    try {
      await page.evaluate(() => window.dispatchEvent(new Event("focus")));
      await warning.waitFor();
      assert.equal(
        await warning.textContent(),
        "Connection warning: Failed to fetch Active alert details remain displayed until the server confirms a change.",
      );
      assert.ok(await cardOf(page, again).isVisible());
    } finally {
      await service.start();
    }
    // The next poll answers again and clears the warning.
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await warning.waitFor({ state: "detached" });
    const refused = await apiCall(service, tokens.staff, "POST", `/mobile/sos/${again.sos_id}/acknowledge`, {});
    assert.equal(refused.status, 403);
    await context.close();
  });
});
