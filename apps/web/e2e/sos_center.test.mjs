// The SOS command center in the desktop runtime against the real service. Officers raise their
// emergencies through the mobile route as second clients; the map's CDN and tiles are routed.
import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";
import { apiOk, countRequests, sql } from "./support/api.mjs";
import { axeViolations, eventually, stopClock } from "./support/browser.mjs";
import { mapMarkers, mapReady, routeMap } from "./support/map.mjs";
import { desktopContext, openSuite } from "./support/suite.mjs";

const { service, browser, tokens } = await openSuite({
  users: ["dispatcher", "staff", "manager", "supervisor", "client", "admin"],
});

// Every test starts without open emergencies; written directly, so no screen hears of it.
beforeEach(() =>
  sql(service, "UPDATE emergency_events SET status = 'Cancelled' WHERE status IN ('Active', 'Acknowledged')"),
);

const KEEP_SUFFIX = ". Previously loaded SOS and GPS details remain visible until the server confirms a change.";

/** A page of a new context signed in as `username` (its token stored as the sign-in page does), not yet loaded. */
async function pageAs(username) {
  const context = await desktopContext(browser, service, { token: tokens[username] });
  await routeMap(context);
  return { context, page: await context.newPage() };
}

const stage = (page) => page.locator(".sos-command-stage");
const officer = (page) => page.locator(".sos-command-officer");

/** The center of `username` on `path`, once its first refresh has decided what to show. */
async function centerAs(username, path = "/sos") {
  const opened = await pageAs(username);
  await opened.page.goto(path);
  await opened.page.locator(".sos-command-stage, .sos-command-clear-state").first().waitFor();
  return opened;
}

/** Raises an emergency as `username` through the mobile route. */
const raise = (username, body = {}) => apiOk(service, tokens[username], "POST", "/mobile/sos", body);
const stored = (sosId) => apiOk(service, tokens.dispatcher, "GET", `/mobile/sos/${sosId}`);

/** Answers the page's next confirmations with `answers` in turn; collects their questions. */
function confirmations(page, answers) {
  const asked = [];
  const queue = [...answers];
  page.on("dialog", (dialog) => {
    asked.push(dialog.message());
    void (queue.shift() ? dialog.accept() : dialog.dismiss());
  });
  return asked;
}

/** The JSON bodies of the page's POSTs to paths ending in `ending`. */
function postsTo(page, ending) {
  const bodies = [];
  page.on("request", (request) => {
    if (request.method() === "POST" && new URL(request.url()).pathname.endsWith(ending))
      bodies.push(request.postDataJSON());
  });
  return bodies;
}

/** Steps a stopped clock until `locator` shows (React reveals lazy screens on timers). */
async function stepUntilVisible(page, locator) {
  for (let stepped = 0; !(await locator.isVisible()); stepped += 100) {
    assert.ok(stepped < 5_000, "nothing showed within 5 s of page time");
    await page.clock.runFor(100);
  }
}

describe("a second client raises SOS", () => {
  test("the center focuses it live with the officer's fix on the satellite map, and no alarm dialog", async () => {
    const { context, page } = await centerAs("dispatcher");
    await page.getByRole("heading", { name: "No active SOS alerts" }).waitFor();
    await apiOk(service, tokens.staff, "PUT", "/gps/me", { latitude: 40.7128, longitude: -74.006, accuracy_meters: 8 });
    const raised = await raise("staff", {
      latitude: 40.7131,
      longitude: -74.0059,
      accuracy_meters: 15,
      note: "Gate 3 assault",
    });

    await stage(page).getByRole("heading", { name: "SOS ACTIVATED" }).waitFor();
    assert.equal(await officer(page).textContent(), "staff");
    assert.equal(await stage(page).locator(".sos-command-information-title span").textContent(), raised.sos_id);
    assert.equal(await stage(page).locator(".sos-command-note p").textContent(), "Gate 3 assault");
    const [position] = (await apiOk(service, tokens.dispatcher, "GET", "/gps")).filter(
      (row) => row.username === "staff",
    );
    assert.equal(await page.locator(".sos-command-map-header .status-badge").textContent(), position.state);
    assert.equal(await page.locator(".sos-command-gps-strip strong").first().textContent(), "Live GPS feed");
    assert.equal(await page.locator(".sos-command-map-status strong").textContent(), "Live GPS synchronized");

    await mapReady(page, ".sos-command-map-pane .live-map");
    let markers = [];
    await eventually(
      async () => (markers = await mapMarkers(page, ".sos-command-map-pane .live-map")).length > 0,
      "the marker",
    );
    assert.deepEqual(
      markers.map((marker) => marker.initials),
      ["ST"],
    );
    // The satellite style and the accuracy circle of the one marker.
    await page
      .locator(".sos-command-map-pane img.leaflet-tile[src*='World_Imagery']")
      .first()
      .waitFor({ state: "attached" });
    assert.equal(await page.locator(".sos-command-map-pane path.leaflet-interactive").count(), 1);

    assert.equal(await page.evaluate(() => sessionStorage.getItem("teskar_sos_focus_id")), raised.sos_id);
    assert.equal(await page.getByRole("alertdialog").count(), 0);
    await context.close();
  });

  test("without a live fix the emergency's own coordinates show as one amber marker naming SOS ACTIVE", async () => {
    await sql(service, "UPDATE gps_locations SET latitude = NULL, longitude = NULL WHERE username = 'manager'");
    await raise("manager", { latitude: 40.72, longitude: -74.01, accuracy_meters: 40 });
    const { context, page } = await centerAs("dispatcher");
    assert.equal(await page.locator(".sos-command-map-header .status-badge").textContent(), "SOS location");
    assert.equal(await page.locator(".sos-command-map-status strong").textContent(), "Fallback location displayed");
    await mapReady(page, ".sos-command-map-pane .live-map");
    let markers = [];
    await eventually(
      async () => (markers = await mapMarkers(page, ".sos-command-map-pane .live-map")).length > 0,
      "the marker",
    );
    assert.deepEqual(
      markers.map((marker) => [marker.initials, marker.color]),
      [["MA", "#f5ad42"]],
    );
    await page.locator(".sos-command-map-pane .teskar-map-marker-shell").click();
    const popup = page.locator(".teskar-popup");
    await popup.waitFor();
    assert.match(await popup.textContent(), /Waiting · SOS ACTIVE/);
    await context.close();
  });
});

describe("acknowledge, resolve and dismissal", () => {
  test("acknowledge needs no confirmation; resolve needs two, and cancelling the second sends nothing", async () => {
    const raised = await raise("staff", { note: "Needs backup" });
    const { context, page } = await centerAs("dispatcher");
    const acknowledgements = postsTo(page, "/acknowledge");
    const resolutions = postsTo(page, "/resolve");
    const asked = confirmations(page, [true, false, true, true, true, true]);

    await page.getByRole("button", { name: "Acknowledge & silence" }).click();
    await page.getByRole("button", { name: "Alarm silenced" }).waitFor();
    assert.deepEqual(acknowledgements, [
      { note: "Command acknowledged desktop SOS alarm and silenced the audible alarm." },
    ]);
    assert.equal(asked.length, 0);
    assert.equal(
      await page.locator(".warning-notice.notice").textContent(),
      "SOS acknowledged. The alarm is silenced, but the emergency remains active until it is resolved.",
    );
    assert.equal(await page.getByRole("button", { name: "Alarm silenced" }).isDisabled(), true);
    await stage(page).getByText("ACKNOWLEDGED — RESPONSE ACTIVE").waitFor();
    const note = await stage(page).locator(".sos-command-note p").textContent();
    assert.ok(note.endsWith("\nCommand acknowledged desktop SOS alarm and silenced the audible alarm."), note);
    assert.equal((await stored(raised.sos_id)).acknowledged_by, "dispatcher");

    await page.getByRole("button", { name: "Resolve SOS" }).click();
    await eventually(() => asked.length === 2, "both questions");
    assert.deepEqual(asked, [
      `Resolve SOS ${raised.sos_id} for staff?\n\nOnly resolve after the officer's safety and disposition have been confirmed.`,
      "FINAL CONFIRMATION\n\nMark staff's SOS as RESOLVED and stop the active emergency state?\n\nThis action is recorded in the audit history.",
    ]);
    await page.getByRole("button", { name: "Resolve SOS" }).click();
    await stage(page).getByRole("heading", { name: "SOS RESOLVED" }).waitFor();
    assert.equal(resolutions.length, 1, "the cancelled resolve sent nothing");
    assert.deepEqual(resolutions[0], { note: "Command confirmed officer disposition and resolved SOS." });
    assert.equal(await stage(page).getAttribute("class"), "sos-command-stage resolved");
    assert.equal(
      await page.locator(".success.notice").textContent(),
      "SOS RESOLVED — staff's safety and disposition were confirmed.",
    );
    assert.match(
      await stage(page).locator(".sos-command-resolution-message").textContent(),
      /confirmed by dispatcher at /,
    );
    assert.equal((await stored(raised.sos_id)).status, "Resolved");

    // The resolved screen stays through refreshes until it is dismissed.
    const lists = countRequests(page, service, /^\/mobile\/sos\/active$/);
    await eventually(() => lists.length >= 2, "two more refreshes");
    assert.equal(await stage(page).getAttribute("class"), "sos-command-stage resolved");
    await page.getByRole("button", { name: "Dismiss resolved screen" }).click();
    await page.getByRole("heading", { name: "No active SOS alerts" }).waitFor();
    assert.equal(asked.length, 6);
    assert.equal(
      await page.locator(".warning-notice.notice").textContent(),
      "Resolved SOS dismissed. No active emergency alerts remain.",
    );
    assert.equal(new URL(page.url()).pathname + new URL(page.url()).search, "/sos");
    assert.equal(await page.evaluate(() => sessionStorage.getItem("teskar_sos_focus_id")), null);
    await context.close();
  });

  test("/sos?sos_id= of a resolved one shows it closed beside the queue; dismissal replaces the address", async () => {
    const closed = await raise("manager");
    await apiOk(service, tokens.dispatcher, "POST", `/mobile/sos/${closed.sos_id}/resolve`, { note: "" });
    const open = await raise("supervisor");
    const { context, page } = await centerAs("dispatcher", `/sos?sos_id=${encodeURIComponent(closed.sos_id)}`);
    await stage(page).getByRole("heading", { name: "SOS RESOLVED" }).waitFor();
    assert.equal(await officer(page).textContent(), "manager");
    const queue = page.getByRole("region", { name: "Active SOS queue" });
    assert.equal(await queue.locator("p").textContent(), "1 active or acknowledged emergency event");
    assert.equal(await queue.getByRole("button").textContent(), "supervisorActive · Location pending");

    const historyLength = await page.evaluate(() => history.length);
    const asked = confirmations(page, [true, true]);
    await page.getByRole("button", { name: "Dismiss resolved screen" }).click();
    await stage(page).getByRole("heading", { name: "SOS ACTIVATED" }).waitFor();
    assert.equal(
      asked[1],
      "FINAL CONFIRMATION\n\nClose this resolved emergency view and return to the active SOS queue?",
    );
    assert.equal(await officer(page).textContent(), "supervisor");
    assert.equal(await page.locator(".warning-notice.notice").textContent(), `Displaying active SOS ${open.sos_id}.`);
    assert.equal(new URL(page.url()).searchParams.get("sos_id"), open.sos_id);
    assert.equal(await page.evaluate(() => history.length), historyLength);
    await context.close();
  });
});

describe("roles", () => {
  test("staff and client follow the emergency list every 3 s without asking for positions; a dispatcher's refreshes bring them", async () => {
    await raise("staff");
    for (const username of ["staff", "client", "dispatcher"]) {
      const { context, page } = await pageAs(username);
      const lists = countRequests(page, service, /^\/mobile\/sos\/active$/);
      const positions = countRequests(page, service, /^\/gps$/);
      await stopClock(page);
      await page.goto("/sos");
      await stepUntilVisible(page, page.getByRole("heading", { name: "SOS Command Center" }));
      await eventually(() => lists.length >= 1, `${username}'s first load`);
      await page.locator(".sos-command-center[aria-busy='false']").waitFor();
      // For staff and client every list request is the page's own (the alarm overlay is the
      // command roles'); a dispatcher's refreshes are told by their position requests.
      const command = username === "dispatcher";
      const refreshes = command ? positions : lists;
      const first = refreshes.length;
      // Three polls of the page's faked clock, each waited for.
      for (let poll = 1; poll <= 3; poll += 1) {
        await page.clock.runFor(3_000);
        await eventually(() => refreshes.length >= first + poll, `${username}'s poll ${poll}`);
      }
      if (!command) assert.equal(positions.length, 0, `${username} asks for no positions`);
      await context.close();
    }
  });

  test("an officer on the center sees a dispatcher's acknowledgement without touching the page, and asks for no positions", async () => {
    const raised = await raise("staff", { note: "Gate 7 intruder" });
    const { context, page } = await pageAs("staff");
    const positions = countRequests(page, service, /^\/gps$/);
    await page.goto("/sos");
    const acknowledgedRow = stage(page).locator("dt", { hasText: "Acknowledged" }).locator("+ dd");
    await eventually(
      async () => (await acknowledgedRow.textContent()) === "Not yet acknowledged",
      "the open emergency",
    );
    assert.equal(await stage(page).locator(".status-badge").first().textContent(), "Active");

    await apiOk(service, tokens.dispatcher, "POST", `/mobile/sos/${raised.sos_id}/acknowledge`, {
      note: "Unit 4 en route",
    });
    await stage(page).getByText("ACKNOWLEDGED — RESPONSE ACTIVE").waitFor({ timeout: 4_000 });
    assert.match(await acknowledgedRow.textContent(), /^dispatcher · /);
    assert.equal(await stage(page).locator(".status-badge").first().textContent(), "Acknowledged");
    assert.deepEqual(positions, []);
    await context.close();
  });
});

describe("failures", () => {
  test("a refused acknowledgement and a stopped service show their texts over what was loaded", async () => {
    const raised = await raise("staff");
    const { context, page } = await pageAs("dispatcher");
    await stopClock(page);
    await page.goto("/sos");
    await stepUntilVisible(page, stage(page));
    // Resolved behind the page's back: no event, and the stopped clock holds its poll.
    await sql(service, `UPDATE emergency_events SET status = 'Resolved' WHERE sos_id = '${raised.sos_id}'`);
    await page.getByRole("button", { name: "Acknowledge & silence" }).click();
    const error = page.locator(".error.notice");
    await error.waitFor();
    assert.equal(await error.textContent(), `Emergency event is no longer active${KEEP_SUFFIX}`);
    assert.equal(await stage(page).locator("small").first().textContent(), "OFFICER EMERGENCY");

    await sql(service, `UPDATE emergency_events SET status = 'Active' WHERE sos_id = '${raised.sos_id}'`);
    await service.stop();
    try {
      await page.getByRole("button", { name: "Refresh command data" }).click();
      await eventually(
        async () => (await error.textContent()) !== `Emergency event is no longer active${KEEP_SUFFIX}`,
        "the refresh's failure",
      );
      const text = await error.textContent();
      assert.ok(text.endsWith(KEEP_SUFFIX) && text.length > KEEP_SUFFIX.length, text);
      assert.equal(await officer(page).textContent(), "staff");
      assert.equal(await page.getByRole("button", { name: "Acknowledge & silence" }).isEnabled(), true);
    } finally {
      await service.start();
    }
    await page.getByRole("button", { name: "Refresh command data" }).click();
    await error.waitFor({ state: "detached" });
    await context.close();
  });
});

describe("keyboard and axe-core", () => {
  test("clear state, queue and stage have no violations; choosing, acknowledging and resolving by keyboard alone", async () => {
    const { context, page } = await centerAs("dispatcher");
    await page.getByRole("heading", { name: "No active SOS alerts" }).waitFor();
    assert.deepEqual(await axeViolations(page), [], "clear state");
    await raise("manager", { latitude: 40.72, longitude: -74.01 });
    await raise("supervisor");
    const queue = page.getByRole("region", { name: "Active SOS queue" });
    await queue.waitFor();
    await page.locator(".sos-command-center[aria-busy='false']").waitFor();
    assert.deepEqual(await axeViolations(page), [], "active stage with the queue");

    const other = queue.getByRole("button", { pressed: false });
    const name = (await other.locator("strong").textContent()).trim();
    await other.focus();
    await page.keyboard.press("Enter");
    await eventually(async () => (await officer(page).textContent()) === name, "the chosen emergency");
    await page.getByRole("button", { name: "Acknowledge & silence" }).focus();
    await page.keyboard.press("Space");
    await page.getByRole("button", { name: "Alarm silenced" }).waitFor();
    assert.deepEqual(await axeViolations(page), [], "acknowledged stage");

    const asked = confirmations(page, [true, true]);
    await page.getByRole("button", { name: "Resolve SOS" }).focus();
    await page.keyboard.press("Enter");
    await stage(page).getByRole("heading", { name: "SOS RESOLVED" }).waitFor();
    assert.equal(asked.length, 2);
    assert.deepEqual(await axeViolations(page), [], "resolved stage");
    await context.close();
  });
});
