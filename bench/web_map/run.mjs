// What the live map costs on the GPS page with 500 officer locations, in headless Chromium
// signed in as a dispatcher, the CDN and tiles served as in the browser suite (support/map.mjs):
// - first draw: navigation to the map with its 500 markers drawn, beside the same page whose
//   map has nothing to draw (median of 20, each in a new browser context);
// - redraw: one rebuild of the 500 markers after "Refresh" (clearing the layer group to the
//   next frame after the view is fitted; median of 20);
// - fix to marker: a fix sent by a second client to its moved marker on screen (the fix
//   broadcast as "gps.updated", the page's reload, the redraw; median of 20);
// - burst: the page's loads (GET /gps) during 100 "gps.updated" in one second.
//   node bench/web_map/run.mjs   (after `npm run build` in apps/web and building teskar-api)
import { apiOk, countRequests, login, sql } from "../../apps/web/e2e/support/api.mjs";
import { desktopProfile, launchBrowser, newWebContext } from "../../apps/web/e2e/support/browser.mjs";
import { routeMap } from "../../apps/web/e2e/support/map.mjs";
import { startService } from "../../apps/web/e2e/support/service.mjs";

const RUNS = 20;
const LOCATIONS = 500;
const FIXES = 100;
const BURST_MS = 1_000;
const SETTLED_MS = 2_500;
const TARGETS = { overEmptyMs: 500, redrawMs: 100, fixMs: 500, burstLoads: 3 };

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return (sorted[(sorted.length - 1) >> 1] + sorted[sorted.length >> 1]) / 2;
};

const service = await startService();
const browser = await launchBrowser();
const token = await login(service, "dispatcher");
const staffToken = await login(service, "staff");

async function gpsContext() {
  const context = await newWebContext(browser, {
    desktop: { profile: desktopProfile(service.apiUrl) },
    timezoneId: "America/New_York",
    locale: "en-US",
  });
  await context.addInitScript((stored) => localStorage.setItem("teskar_token", stored), token);
  await routeMap(context);
  return context;
}

// Navigation to the drawn map: `markers` markers on it (0: the map made, the page's first load
// ended and its "no coordinates" note shown).
async function firstDraw(markers) {
  const context = await gpsContext();
  const page = await context.newPage();
  await page.goto("/gps", { waitUntil: "commit" });
  const handle = await page.waitForFunction(
    (count) => {
      if (!document.querySelector(".live-map.leaflet-container")) return 0;
      const drawn = document.querySelectorAll(".live-map .teskar-map-marker-shell").length;
      if (count === 0) return document.querySelector(".map-overlay-note") ? performance.now() : 0;
      return drawn === count ? performance.now() : 0;
    },
    markers,
    { polling: "raf", timeout: 60_000 },
  );
  const at = await handle.jsonValue();
  await context.close();
  return at;
}

// Wraps the page's Leaflet so that each redraw's span (clearing the group to the frame after the
// view is fitted) and each marker made for one of `watched` are recorded.
function instrument(page, watched) {
  return page.evaluate((names) => {
    const L = window.L;
    window.bench = { redraws: [], watched: [] };
    let started = 0;
    const clear = L.LayerGroup.prototype.clearLayers;
    L.LayerGroup.prototype.clearLayers = function (...args) {
      started = performance.now();
      return clear.apply(this, args);
    };
    const fit = L.Map.prototype.fitBounds;
    L.Map.prototype.fitBounds = function (...args) {
      const answer = fit.apply(this, args);
      const from = started;
      requestAnimationFrame(() => window.bench.redraws.push(performance.now() - from));
      return answer;
    };
    const marker = L.marker;
    L.marker = function (position, options) {
      if (names.includes(options?.title)) {
        const at = Array.isArray(position) ? position : [position.lat, position.lng];
        const name = options.title;
        requestAnimationFrame(() => window.bench.watched.push({ name, at, shown: performance.now() }));
      }
      return marker.call(this, position, options);
    };
  }, watched);
}

try {
  // The map with nothing to draw: the seeded officers have no coordinates yet.
  const empty = [];
  for (let run = 0; run < RUNS; run += 1) empty.push(await firstDraw(0));

  // 500 live locations around lower Manhattan, written straight into the database.
  const staffRow = "UPDATE gps_locations SET latitude = 40.7128, longitude = -74.006, sharing_enabled = 1, device_state = 'Active' WHERE username = 'staff';";
  await sql(
    service,
    staffRow +
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${LOCATIONS - 1})` +
      " INSERT INTO gps_locations (username, latitude, longitude, accuracy_meters, received_at, sharing_enabled, device_state, error_message, site, officer_status, current_dispatch_id, source)" +
      " SELECT printf('officer-%03d', i), 40.68 + (i % 25) * 0.003, -74.03 + (i / 25) * 0.003, 10, strftime('%Y-%m-%d %H:%M:%f', 'now', '+1 day')," +
      " 1, 'Active', '', '', 'Available', '', 'Web browser' FROM n;",
  );
  const located = (await apiOk(service, token, "GET", "/gps")).filter((entry) => entry.latitude !== null).length;
  const full = [];
  for (let run = 0; run < RUNS; run += 1) full.push(await firstDraw(located));

  // One open page for the redraws, the fixes and the burst.
  const context = await gpsContext();
  const page = await context.newPage();
  await page.goto("/gps");
  await page.waitForFunction((count) => document.querySelectorAll(".teskar-map-marker-shell").length === count, located);
  await page.waitForLoadState("networkidle");
  await instrument(page, ["staff", "supervisor"]);

  for (let run = 0; run < RUNS; run += 1) {
    const before = await page.evaluate(() => window.bench.redraws.length);
    await page.getByRole("button", { name: "Refresh" }).click();
    await page.waitForFunction((count) => window.bench.redraws.length > count, before);
    await page.waitForTimeout(1_100);
  }
  const redraws = (await page.evaluate(() => window.bench.redraws)).slice(0, RUNS);

  const fixTimes = [];
  for (let run = 0; run < RUNS; run += 1) {
    const latitude = 40.75 + run / 1_000;
    const sent = await page.evaluate(
      async ({ api, staff, latitude: lat }) => {
        const at = performance.now();
        await fetch(`${api}/gps/me`, {
          method: "PUT",
          headers: { Authorization: `Bearer ${staff}`, "Content-Type": "application/json" },
          body: JSON.stringify({ latitude: lat, longitude: -73.99, accuracy_meters: 5, source: "Bench" }),
        });
        return at;
      },
      { api: service.apiUrl, staff: staffToken, latitude },
    );
    const handle = await page.waitForFunction(
      (lat) => window.bench.watched.find((entry) => entry.name === "staff" && entry.at[0] === lat)?.shown ?? 0,
      latitude,
      { polling: 20, timeout: 30_000 },
    );
    fixTimes.push((await handle.jsonValue()) - sent);
    await page.waitForTimeout(1_200);
  }

  await page.waitForLoadState("networkidle");
  const loads = countRequests(page, service, /^\/gps$/);
  const supervisor = await login(service, "supervisor");
  const started = performance.now();
  const fixes = [];
  for (let n = 0; n < FIXES; n += 1) {
    const due = started + (n * BURST_MS) / FIXES;
    await new Promise((resume) => setTimeout(resume, Math.max(0, due - performance.now())));
    fixes.push(apiOk(service, supervisor, "PUT", "/gps/me", { latitude: 40.7 + n / 100_000, longitude: -74.0, accuracy_meters: 5 }));
  }
  await Promise.all(fixes);
  const sentIn = performance.now() - started;
  let seen = -1;
  while (seen !== loads.length) {
    seen = loads.length;
    await new Promise((resume) => setTimeout(resume, SETTLED_MS));
  }
  // The page ends on the newest fix: the supervisor's last marker stands at its last latitude.
  const last = 40.7 + (FIXES - 1) / 100_000;
  const shownLast = await page.evaluate(
    () => window.bench.watched.filter((entry) => entry.name === "supervisor").at(-1)?.at[0] ?? null,
  );
  await context.close();

  const emptyMs = median(empty);
  const fullMs = median(full);
  const over = fullMs - emptyMs;
  const redrawMs = median(redraws);
  const fixMs = median(fixTimes);
  const report = [
    ["empty map drawn", `${emptyMs.toFixed(0)} ms`, "baseline", true],
    [`map with ${located} markers drawn`, `${fullMs.toFixed(0)} ms (+${over.toFixed(0)} ms)`, `target +${TARGETS.overEmptyMs} ms`, over <= TARGETS.overEmptyMs],
    [`redraw of ${located} markers`, `${redrawMs.toFixed(1)} ms`, `target < ${TARGETS.redrawMs} ms`, redrawMs < TARGETS.redrawMs],
    ["fix to its moved marker", `${fixMs.toFixed(0)} ms`, `target < ${TARGETS.fixMs} ms`, fixMs < TARGETS.fixMs],
    [`${FIXES} fixes, last one answered`, `${sentIn.toFixed(0)} ms`, `sent over ${BURST_MS} ms`, true],
    ["page loads (GET /gps) in the burst", String(loads.length), `target <= ${TARGETS.burstLoads}`, loads.length <= TARGETS.burstLoads],
    ["ends on the newest fix", shownLast === last ? "yes" : `no (${shownLast})`, "", shownLast === last],
  ];
  console.log(`median of ${RUNS} runs, headless Chromium, desktop runtime, signed in as dispatcher`);
  for (const [what, value, target, met] of report)
    console.log(`${what.padEnd(36)} ${value.padEnd(24)} ${target}${met ? "" : "  MISSED"}`);
  console.log(`first draws, empty: ${empty.map((ms) => ms.toFixed(0)).join(" ")}`);
  console.log(`first draws, ${located}: ${full.map((ms) => ms.toFixed(0)).join(" ")}`);
  console.log(`redraws: ${redraws.map((ms) => ms.toFixed(1)).join(" ")}`);
  console.log(`fix to marker: ${fixTimes.map((ms) => ms.toFixed(0)).join(" ")}`);
} finally {
  await browser.close();
  await service.close();
}
