// The GPS page and its live map in the desktop runtime against the real service. The browser
// reaches no network: the unpkg CDN answers the `leaflet` package's own files and both tile
// services one PNG (support/map.mjs). Old fixes and long histories are written straight into
// the service's database.
import assert from "node:assert/strict";
import { after, describe, test } from "node:test";
import { apiOk, countRequests, sql } from "./support/api.mjs";
import {
  axeViolations,
  desktopProfile,
  eventually,
  newWebContext,
  resolveAsset,
  distDir,
  settled,
  WEB_ORIGIN,
} from "./support/browser.mjs";
import { mapMarkers, mapReady, routeMap } from "./support/map.mjs";
import { TOKEN_KEY, desktopContext, openSuite } from "./support/suite.mjs";

const { service, browser, tokens } = await openSuite({
  users: ["admin", "user1", "dispatcher", "staff", "manager", "supervisor"],
});
const GREEN = "#18bd66";
const AMBER = "#f5ad42";
const RED = "#ef5e70";
const GREY = "#7f8da0";

/** A page of a new context (CDN and tiles routed) signed in as `username` by its stored token. */
async function pageAs(username, { path = "/gps", map = {}, ...options } = {}) {
  const context = await desktopContext(browser, service, { token: tokens[username], ...options });
  const seen = await routeMap(context, map);
  const page = await context.newPage();
  if (path) await page.goto(path);
  return { context, page, seen };
}

/** A signed-in /gps page whose first load has ended. */
async function gpsPage(username, options) {
  const opened = await pageAs(username, options);
  await opened.page.getByRole("tablist", { name: "GPS workspaces" }).waitFor();
  await settled(opened.page);
  return opened;
}

/** The PUT /gps/me bodies `page` sends. */
function ownReports(page) {
  const bodies = [];
  page.on("request", (request) => {
    if (request.method() === "PUT" && request.url() === `${service.apiUrl}/gps/me`) bodies.push(request.postDataJSON());
  });
  return bodies;
}

const counters = (page) => page.locator(".gps-metrics .stat-card strong").allTextContents();
const tabNames = (page) => page.getByRole("tablist", { name: "GPS workspaces" }).getByRole("tab").allTextContents();

describe("the map library", () => {
  test("Leaflet loads once from the CDN with integrity; tiles follow the style", async () => {
    const { context, page, seen } = await gpsPage("dispatcher");
    try {
      await mapReady(page);
      const marks = await page.evaluate(() =>
        Array.from(document.querySelectorAll("[data-teskar-leaflet='1']")).map((element) => ({
          tag: element.tagName,
          integrity: element.getAttribute("integrity"),
          crossorigin: element.getAttribute("crossorigin"),
        })),
      );
      assert.equal(marks.length, 2);
      for (const mark of marks) {
        assert.match(mark.integrity, /^sha384-[A-Za-z0-9+/]{64}$/);
        assert.equal(mark.crossorigin, "anonymous");
      }
      assert.deepEqual(seen.cdn, { "leaflet.css": 1, "leaflet.js": 1 });
      await eventually(() => seen.tiles.satellite > 0, "satellite tiles");
      await page.getByRole("button", { name: "Street" }).click();
      await eventually(() => seen.tiles.street > 0, "street tiles");
      // Another tab and back: the widget is made again, the library is not fetched again.
      await page.getByRole("tab", { name: "Officer board" }).click();
      await page.getByRole("tab", { name: "Live map" }).click();
      await mapReady(page);
      assert.deepEqual(seen.cdn, { "leaflet.css": 1, "leaflet.js": 1 });
    } finally {
      await context.close();
    }
  });

  test("a tampered leaflet.js is refused: the placeholder stays, the page works on", async () => {
    const { context, page, seen } = await gpsPage("dispatcher", { map: { tamper: true } });
    try {
      await eventually(() => seen.cdn["leaflet.js"] === 1, "the script request");
      await page.waitForTimeout(500);
      assert.equal(await page.evaluate(() => typeof window.L), "undefined");
      assert.equal(await page.evaluate(() => window.tampered ?? null), null);
      assert.equal(await page.locator(".live-map.leaflet-container").count(), 0);
      assert.equal(await page.locator(".live-map .map-loading").textContent(), "Loading map tiles…");
      await page.getByRole("tab", { name: "Officer board" }).click();
      await page.getByRole("heading", { name: "Officer status and GPS board" }).waitFor();
    } finally {
      await context.close();
    }
  });
});

describe("who reads what", () => {
  test("dispatcher and admin: no row of theirs, no GPS attention item, no GET /gps/me", async () => {
    for (const username of ["dispatcher", "admin", "user1"]) {
      const { context, page } = await pageAs(username, { path: null });
      const own = countRequests(page, service, /^\/gps\/me$/);
      const list = countRequests(page, service, /^\/gps$/);
      await page.goto("/gps");
      await page.getByRole("heading", { name: "Live officer map" }).waitFor();
      await settled(page);
      await page.getByRole("tab", { name: "My GPS" }).click();
      await page.getByText("No GPS record available.").waitFor();
      assert.deepEqual(own, [], username);
      assert.ok(list.length >= 1, username);
      await context.close();
    }
    const rows = await sql(
      service,
      "SELECT username FROM gps_locations WHERE username IN ('dispatcher', 'admin', 'user1')",
    );
    assert.deepEqual(rows, []);
    const inbox = await apiOk(service, tokens.admin, "GET", "/operations/inbox");
    const titles = inbox.items.map((item) => item.title);
    for (const name of ["dispatcher", "admin", "user1"])
      assert.ok(!titles.includes(`GPS attention: ${name}`), titles.join());
  });

  test('staff: "My live map", own counters, no "GPS settings"', async () => {
    const { context, page } = await gpsPage("staff");
    try {
      await page.getByRole("heading", { name: "My live map" }).waitFor();
      assert.deepEqual(await tabNames(page), ["Live map", "Officer board", "My GPS", "History"]);
      assert.equal(await page.locator(".gps-metrics .stat-card small").first().textContent(), "1 officer record");
    } finally {
      await context.close();
    }
  });
});

describe("sharing", () => {
  test("staff shares through the browser; the dispatcher's map gets the ST marker from gps.updated", async () => {
    const watcher = await gpsPage("dispatcher");
    const sharer = await gpsPage("staff", {
      geolocation: { latitude: 40.7306, longitude: -73.9866, accuracy: 12 },
      permissions: ["geolocation"],
    });
    try {
      await mapReady(watcher.page);
      assert.equal(
        (await mapMarkers(watcher.page)).some((marker) => marker.title === "staff"),
        false,
      );
      const bodies = ownReports(sharer.page);
      await sharer.page.getByRole("tab", { name: "My GPS" }).click();
      await sharer.page.getByRole("button", { name: "Test permission" }).click();
      await sharer.page.locator(".gps-control-box").getByText("Granted · ±12 m").waitFor();
      assert.equal(bodies.length, 0);
      await sharer.page.getByRole("button", { name: "Start live GPS" }).click();
      await sharer.page.getByText("Live GPS fix received.").waitFor();
      const sentAt = Date.now();
      await sharer.page.locator(".gps-control-box").getByText("Granted", { exact: true }).waitFor();
      assert.equal(await sharer.page.locator(".gps-control-box").getByText("Running").count(), 1);
      // The one-off request and the watch both deliver a fix at once: the spacing sends one.
      await sharer.page.waitForTimeout(1_000);
      assert.equal(bodies.length, 1);
      const [body] = bodies;
      assert.deepEqual(Object.keys(body).sort(), [
        "accuracy_meters",
        "altitude_meters",
        "captured_at",
        "device_state",
        "error_message",
        "heading_degrees",
        "latitude",
        "longitude",
        "sharing_enabled",
        "source",
        "speed_mps",
      ]);
      assert.equal(body.latitude, 40.7306);
      assert.equal(body.longitude, -73.9866);
      assert.equal(body.accuracy_meters, 12);
      assert.equal(body.sharing_enabled, true);
      assert.equal(body.device_state, "Active");
      assert.equal(body.error_message, "");
      assert.equal(body.source, "Web browser");
      assert.match(body.captured_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);

      await eventually(
        async () => (await mapMarkers(watcher.page)).some((marker) => marker.title === "staff"),
        "the staff marker on the dispatcher's map",
        10_000,
      );
      // Well before the 15 s poll: the realtime event brought it.
      assert.ok(Date.now() - sentAt < 12_000);
      const marker = (await mapMarkers(watcher.page)).find((entry) => entry.title === "staff");
      assert.deepEqual(marker, { title: "staff", initials: "ST", color: GREEN });

      await sharer.page.getByRole("button", { name: "Stop sharing" }).click();
      await sharer.page.getByText("Live GPS sharing stopped.").waitFor();
      assert.deepEqual(bodies.at(-1), {
        sharing_enabled: false,
        device_state: "Not Sharing",
        error_message: "",
        source: "Web browser",
      });
    } finally {
      await watcher.context.close();
      await sharer.context.close();
    }
  });

  test('a refused permission reports "Permission Denied"', async () => {
    const { context, page } = await gpsPage("staff");
    try {
      const bodies = ownReports(page);
      await page.getByRole("tab", { name: "My GPS" }).click();
      await page.getByRole("button", { name: "Start live GPS" }).click();
      await page.locator(".gps-control-box").getByText("Permission Denied").waitFor();
      await page.locator(".gps-control-box").getByText("Stopped").waitFor();
      await eventually(() => bodies.length > 0, "the report of the refusal");
      assert.equal(bodies[0].device_state, "Permission Denied");
      assert.equal(bodies[0].sharing_enabled, false);
      await eventually(async () => {
        const mine = await apiOk(service, tokens.staff, "GET", "/gps/me");
        return mine.state === "Permission Denied";
      }, "the service's Permission Denied state");
    } finally {
      await context.close();
    }
  });

  test('over plain HTTP on another host: "Insecure", "GPS requires HTTPS or localhost."', async () => {
    const origin = "http://teskar.test";
    const context = await newWebContext(browser, {
      desktop: { profile: desktopProfile(service.apiUrl) },
      storageState: { cookies: [], origins: [{ origin, localStorage: [{ name: TOKEN_KEY, value: tokens.staff }] }] },
    });
    await routeMap(context);
    await context.route(`${origin}/**`, async (route) => {
      const { body, type } = await resolveAsset(distDir, new URL(route.request().url()).pathname);
      return route.fulfill({ status: 200, contentType: type, body });
    });
    // The service admits only its own origins: this context's requests are answered for this one.
    const allow = {
      "access-control-allow-origin": origin,
      "access-control-allow-headers": "authorization, content-type",
      "access-control-allow-methods": "GET, PUT, POST, PATCH, DELETE",
    };
    await context.route(`${service.origin}/**`, async (route) => {
      if (route.request().method() === "OPTIONS") return route.fulfill({ status: 204, headers: allow });
      const response = await route.fetch({ headers: { ...route.request().headers(), origin: WEB_ORIGIN } });
      return route.fulfill({ response, headers: { ...response.headers(), ...allow } });
    });
    try {
      const page = await context.newPage();
      await page.goto(`${origin}/gps`);
      await page
        .getByRole("tablist", { name: "GPS workspaces" })
        .waitFor({ timeout: 10_000 })
        .catch(async (failure) => {
          throw new Error(`${failure.message}\n${await page.locator("body").innerText()}`);
        });
      await page.getByRole("tab", { name: "My GPS" }).click();
      await page.locator(".gps-control-box").getByText("Insecure", { exact: true }).waitFor();
      const start = page.getByRole("button", { name: "Start live GPS" });
      await eventually(() => start.isEnabled(), "the settings");
      await start.click();
      assert.equal(await page.getByRole("alert").textContent(), "GPS requires HTTPS or localhost.");
      await page.getByRole("button", { name: "Test permission" }).click();
      await page.locator(".gps-control-box").getByText("Insecure page").waitFor();
      assert.equal(await page.getByRole("alert").textContent(), "Open the web portal through HTTPS or localhost.");
    } finally {
      await context.close();
    }
  });
});

describe("map and history", () => {
  const EXTRA = ["echo-off", "echo-out"];
  after(async () => {
    await sql(service, `DELETE FROM gps_locations WHERE username IN ('${EXTRA.join("', '")}')`);
    await sql(service, "UPDATE sites SET latitude = NULL, longitude = NULL WHERE name = 'Main Facility'");
  });

  test("colours by state from old fixes in the database", async () => {
    const fix = (name, secondsAgo, extra = "") =>
      `UPDATE gps_locations SET latitude = 40.71, longitude = -74.0, sharing_enabled = 1, device_state = 'Active',` +
      ` received_at = strftime('%Y-%m-%d %H:%M:%f', 'now', '-${secondsAgo} seconds')${extra} WHERE username = '${name}';`;
    const extraRow = (name) =>
      `INSERT INTO gps_locations (username, received_at, sharing_enabled, device_state, error_message, site, officer_status, current_dispatch_id, source)` +
      ` VALUES ('${name}', strftime('%Y-%m-%d %H:%M:%f', 'now'), 0, 'Waiting', '', '', 'Available', '', 'Browser');`;
    await sql(
      service,
      "UPDATE sites SET latitude = 40.71, longitude = -74.0, geofence_radius_m = 500 WHERE name = 'Main Facility';" +
        EXTRA.map(extraRow).join("") +
        fix("staff", 5) +
        fix("supervisor", 120) +
        fix("manager", 600) +
        fix("echo-off", 5, ", officer_status = 'Off Duty'") +
        fix("echo-out", 5, ", latitude = 40.75, site = 'Main Facility'"),
    );
    const { context, page } = await gpsPage("dispatcher");
    try {
      await mapReady(page);
      await eventually(async () => (await mapMarkers(page)).length === 5, "five markers");
      const colours = Object.fromEntries((await mapMarkers(page)).map((marker) => [marker.title, marker.color]));
      assert.deepEqual(colours, {
        "echo-off": GREY,
        "echo-out": RED,
        manager: RED,
        staff: GREEN,
        supervisor: AMBER,
      });
      // The site's boundary and centre are drawn too, with their tooltips.
      assert.equal(await page.locator(".live-map path.leaflet-interactive[stroke='#5aa7ff']").count(), 2);
      await page.locator(".teskar-map-marker-shell[title='echo-out']").click();
      const popup = page.locator(".leaflet-popup .teskar-popup");
      await popup.waitFor();
      assert.match(await popup.innerText(), /OUTSIDE CAMPUS BOUNDARY/);
      await page.getByRole("tab", { name: "Officer board" }).click();
      await page.getByRole("heading", { name: "Officer status and GPS board" }).waitFor();
      const counts = await counters(page);
      assert.deepEqual(counts, ["2", "1", "1", "0", "1"]);
    } finally {
      await context.close();
    }
  });

  test("an open popup stays open through three fixes of other officers", async () => {
    await sql(
      service,
      ["staff", "supervisor", "manager"]
        .map(
          (name, n) =>
            `UPDATE gps_locations SET latitude = ${40.71 + n * 0.002}, longitude = -74.0, sharing_enabled = 1, device_state = 'Active',` +
            ` received_at = strftime('%Y-%m-%d %H:%M:%f', 'now') WHERE username = '${name}';`,
        )
        .join(""),
    );
    const { context, page } = await gpsPage("dispatcher");
    try {
      await mapReady(page);
      const shell = (name) => page.locator(`.live-map .teskar-map-marker-shell[title='${name}']`);
      await shell("manager").waitFor();
      await shell("staff").click();
      const popup = page.locator(".live-map .leaflet-popup .teskar-popup");
      await popup.waitFor();
      assert.match(await popup.innerText(), /^staff\n/);

      for (const [n, name] of ["manager", "supervisor", "manager"].entries()) {
        const placed = await shell(name).evaluate((element) => element.style.transform);
        await apiOk(service, tokens[name], "PUT", "/gps/me", {
          latitude: 40.72 + n * 0.003,
          longitude: -74.001,
          accuracy_meters: 6,
        });
        // The page reloads on the fix's "gps.updated" and draws the officer where it now is.
        await eventually(
          async () => (await shell(name).evaluate((element) => element.style.transform)) !== placed,
          `${name}'s marker moved by fix ${n + 1}`,
        );
        assert.equal(await popup.count(), 1, `the popup after fix ${n + 1}`);
      }
      assert.ok(await popup.isVisible());
      assert.match(await popup.innerText(), /^staff\n/);
    } finally {
      await context.close();
    }
  });

  test("2,000 history points: the path oldest to newest, the table newest first", async () => {
    await sql(
      service,
      "DELETE FROM gps_history WHERE username = 'staff';" +
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)" +
        " INSERT INTO gps_history (username, latitude, longitude, accuracy_meters, received_at, site, officer_status, current_dispatch_id, source)" +
        " SELECT 'staff', 40.70 + i * 0.00001, -74.0, 5, strftime('%Y-%m-%d %H:%M:%f', 'now', '-' || (2001 - i) || ' seconds'), '', 'Available', '', 'Web browser' FROM n;",
    );
    const { context, page } = await gpsPage("dispatcher");
    try {
      await page.getByRole("tab", { name: "History" }).click();
      await page.getByLabel("Officer").selectOption("staff");
      await page.getByRole("button", { name: "Load history" }).click();
      await page.getByText("Loaded GPS history for staff.").waitFor();
      const rows = page.locator(".data-table tbody tr");
      assert.equal(await rows.count(), 2000);
      assert.equal(await rows.first().locator("td").nth(1).textContent(), "40.720000, -74.000000");
      assert.equal(await rows.last().locator("td").nth(1).textContent(), "40.700010, -74.000000");
      await mapReady(page);
      // A path due north has no width: attached, not "visible".
      await page.locator(".live-map path[stroke='#aa7cff']").first().waitFor({ state: "attached" });
      const ends = await page.evaluate(() =>
        Array.from(document.querySelectorAll(".live-map path.leaflet-interactive"))
          .map((path) => path.getAttribute("stroke"))
          .filter((stroke) => stroke !== "#5aa7ff"),
      );
      // The path, the start marker and the latest point marker.
      assert.deepEqual(ends, ["#aa7cff", "#aa7cff", "#18bd66"]);
    } finally {
      await context.close();
    }
  });
});

describe("settings", () => {
  test("a manager saves; the service's 400 text shows and the form keeps what was typed", async () => {
    const before = await apiOk(service, tokens.manager, "GET", "/gps/settings");
    const { context, page } = await gpsPage("manager");
    try {
      await page.getByRole("tab", { name: "GPS settings" }).click();
      await page.getByLabel("Update interval (seconds)").fill("20");
      await page.getByLabel("Default map style").selectOption("street");
      await page.getByRole("button", { name: "Save GPS settings" }).click();
      await page.getByText("GPS settings saved.").waitFor();
      const saved = await apiOk(service, tokens.manager, "GET", "/gps/settings");
      assert.equal(saved.update_interval_seconds, 20);
      assert.equal(saved.default_map_style, "street");
      assert.equal(saved.updated_by, "manager");

      await page.getByLabel("Stale after (seconds)").fill("90");
      await page.getByLabel("Lost after (seconds)").fill("90");
      await page.getByRole("button", { name: "Save GPS settings" }).click();
      await page.getByRole("alert").getByText("Critical timeout must be greater than stale timeout").waitFor();
      assert.equal(await page.getByLabel("Lost after (seconds)").inputValue(), "90");
      assert.equal(await page.getByLabel("Stale after (seconds)").inputValue(), "90");
      assert.equal(await page.getByLabel("Update interval (seconds)").inputValue(), "20");
      // The saved default style is the page's style now.
      await page.getByRole("tab", { name: "Live map" }).click();
      assert.equal(await page.getByRole("button", { name: "Street" }).getAttribute("aria-pressed"), "true");
    } finally {
      await context.close();
      const { id, updated_at, updated_by, ...body } = before;
      (void id, updated_at, updated_by);
      await apiOk(service, tokens.manager, "PUT", "/gps/settings", body);
    }
  });
});

describe("accessibility", () => {
  test("axe-core on every GPS tab: no violations", async () => {
    const { context, page } = await gpsPage("manager");
    try {
      for (const tab of ["Live map", "Officer board", "My GPS", "History", "GPS settings"]) {
        await page.getByRole("tab", { name: tab }).click();
        await settled(page);
        if (tab === "Live map" || tab === "History") await mapReady(page);
        assert.deepEqual(await axeViolations(page), [], tab);
      }
    } finally {
      await context.close();
    }
  });
});
