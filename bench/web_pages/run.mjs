// What the dashboard and the operations inbox cost over bench/inbox's data set (200 active
// orders, 500 open reports, 400 shifts, 40 posts, 150 locations, 5 emergencies): the time from
// navigation to the complete page, the median of 20 runs in headless Chromium signed in as a
// dispatcher, beside a blank page served the same way; then both pages open while a second
// client sends 100 GPS fixes in one second, each broadcast as "gps.updated": how many loads each
// page runs and whether it ends on the newest answer (a load sent after the last fix, on screen).
//   node bench/web_pages/run.mjs   (after `npm run build` in apps/web and building teskar-api)
import { execFile } from "node:child_process";
import { join } from "node:path";
import { promisify } from "node:util";
import { desktopProfile, launchBrowser, newWebContext } from "../../apps/web/e2e/support/browser.mjs";
import { apiOk, countRequests, login } from "../../apps/web/e2e/support/api.mjs";
import { repoRoot, startService } from "../../apps/web/e2e/support/service.mjs";

const RUNS = 20;
const FIXES = 100;
const BURST_MS = 1_000;
// Quiet time after which a page counts as done with the burst.
const SETTLED_MS = 1_500;
const TARGETS = { overBlankMs: 400, burstLoads: 3 };
const BLANK = "<!doctype html><html lang=en><head><title>blank</title></head><body></body></html>";

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return (sorted[(sorted.length - 1) >> 1] + sorted[sorted.length >> 1]) / 2;
};

// The moment the whole page is on screen (0 before): the dashboard replaces its five answers
// at once, so its counters, banner and rows come together; the inbox shows its cards.
const COMPLETE = {
  "/": () =>
    /^\d+$/.test(document.querySelector(".grid.metrics .metric strong")?.textContent ?? "") &&
    document.querySelector(".alert-banner") !== null &&
    document.querySelectorAll("main .record").length > 0
      ? performance.now()
      : 0,
  "/inbox": () => (document.querySelectorAll(".inbox-card").length > 0 ? performance.now() : 0),
};

const service = await startService();
const browser = await launchBrowser();
const token = await login(service, "dispatcher");

async function signedInContext() {
  const context = await newWebContext(browser, {
    desktop: { profile: desktopProfile(service.apiUrl) },
    extra: { "/blank": BLANK },
    timezoneId: "America/New_York",
    locale: "en-US",
  });
  await context.addInitScript((stored) => localStorage.setItem("teskar_token", stored), token);
  return context;
}

// The requests of each page's load, ends of their addresses.
const PAGE_REQUESTS = {
  "/": ["/dashboard/summary", "/dispatch?active_only=true", "/reports?limit=6", "/officers/status", "/operations/inbox"],
  "/inbox": ["/operations/inbox"],
};

/**
 * Loads `path` and answers when it was complete, with where the time went: the application's
 * start (scripts, start-up gate, frame) up to the page's first request, the answers up to the
 * last one that arrived before the page was complete, and the drawing after it.
 */
async function completeAt(page, path) {
  await page.goto(path, { waitUntil: "commit" });
  const handle = await page.waitForFunction(COMPLETE[path], null, { polling: "raf", timeout: 60_000 });
  const complete = await handle.jsonValue();
  const [firstRequest, lastAnswer] = await page.evaluate(
    ({ ends, before }) => {
      const entries = performance
        .getEntriesByType("resource")
        .filter((entry) => ends.some((end) => entry.name.endsWith(end)) && entry.responseEnd <= before);
      return [Math.min(...entries.map((entry) => entry.startTime)), Math.max(...entries.map((entry) => entry.responseEnd))];
    },
    { ends: PAGE_REQUESTS[path], before: complete },
  );
  return { complete, start: firstRequest, answers: lastAnswer - firstRequest, drawing: complete - lastAnswer };
}

// The loads of `page` whose path (under /api/v1) matches `pattern`: when each was sent, and its
// answer once it came.
function loadsOf(page, pattern) {
  const loads = [];
  page.on("request", (request) => {
    const url = request.url();
    if (request.method() !== "GET" || !url.startsWith(service.apiUrl) || !pattern.test(url.slice(service.apiUrl.length))) return;
    const load = { sentAt: performance.now(), answer: null };
    load.done = request
      .response()
      .then((response) => response?.json())
      .then((answer) => (load.answer = answer), () => {});
    loads.push(load);
  });
  return loads;
}

// The dashboard's four counters, as its summary answer gives them.
const DASHBOARD_COUNTERS = ["reports_active", "dispatch_active", "officers_on_duty", "gps_live"];

try {
  await promisify(execFile)("python3", [
    "-c",
    "import sys; sys.path.insert(0, sys.argv[1]); import run; run.store_operation(sys.argv[2])",
    join(repoRoot, "bench/inbox"),
    join(service.dataDir, "teskar_platform.db"),
  ]);
  const inbox = await apiOk(service, token, "GET", "/operations/inbox");
  console.log(`data set: ${inbox.items.length} inbox items for the dispatcher, counts ${JSON.stringify(inbox.counts)}`);

  const times = { blank: [], "/": [], "/inbox": [] };
  const phases = { "/": [], "/inbox": [] };
  // Each page in a context of its own: nothing cached, as on a first start.
  for (let run = 0; run < RUNS; run += 1) {
    for (const path of ["blank", "/", "/inbox"]) {
      const context = await signedInContext();
      const page = await context.newPage();
      if (path === "blank") {
        await page.goto("/blank");
        times.blank.push(await page.evaluate(() => performance.getEntriesByType("navigation")[0].loadEventEnd));
      } else {
        const measured = await completeAt(page, path);
        times[path].push(measured.complete);
        phases[path].push(measured);
      }
      await context.close();
    }
  }

  // The burst: both pages open and idle, then one second of fixes from a second client.
  const context = await signedInContext();
  const dashboard = await context.newPage();
  const inboxPage = await context.newPage();
  await completeAt(dashboard, "/");
  await completeAt(inboxPage, "/inbox");
  await Promise.all([dashboard.waitForLoadState("networkidle"), inboxPage.waitForLoadState("networkidle")]);
  const loads = {
    dashboard: loadsOf(dashboard, /^\/dashboard\/summary$/),
    inboxAll: loadsOf(inboxPage, /^\/operations\/inbox$/),
    // The frame asks for the inbox together with the officer list; the rest are the page's.
    frame: countRequests(inboxPage, service, /^\/officers\/status$/),
  };
  const second = await login(service, "supervisor");
  const started = performance.now();
  const fixes = [];
  let lastSent = 0;
  for (let n = 0; n < FIXES; n += 1) {
    // The last fix turns sharing off: only a load after it shows the supervisor as a GPS alert.
    const last = n === FIXES - 1;
    const body = last
      ? { sharing_enabled: false, device_state: "Permission Denied" }
      : { latitude: 40.01 + n / 100_000, longitude: -74.0, accuracy_meters: 5 };
    const due = started + (n * BURST_MS) / FIXES;
    await new Promise((resume) => setTimeout(resume, Math.max(0, due - performance.now())));
    if (last) lastSent = performance.now();
    fixes.push(apiOk(service, second, "PUT", "/gps/me", body));
  }
  await Promise.all(fixes);
  const sentIn = performance.now() - started;
  let seen = -1;
  while (seen !== loads.dashboard.length + loads.inboxAll.length) {
    seen = loads.dashboard.length + loads.inboxAll.length;
    await new Promise((resume) => setTimeout(resume, SETTLED_MS));
  }
  // The states of the data set move on with the clock (fixes of a few minutes ago turn stale), so
  // pages opened later would show a newer moment: the check is against the pages' own answers.
  // The dashboard shows the answer of a summary load sent after the last fix (a load sent before
  // its commit sees its event arrive and loads once more); the inbox page shows the supervisor's
  // GPS card, which only a load after the last fix brings.
  await Promise.all([...loads.dashboard, ...loads.inboxAll].map((load) => load.done));
  const drawn = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  await Promise.all([dashboard.evaluate(drawn), inboxPage.evaluate(drawn)]);
  const lastSummary = loads.dashboard.at(-1);
  const counters = await dashboard.locator(".grid.metrics .metric strong").allTextContents();
  const dashboardNewest =
    lastSummary.sentAt > lastSent &&
    JSON.stringify(counters) === JSON.stringify(DASHBOARD_COUNTERS.map((key) => String(lastSummary.answer?.[key])));
  const inboxNewest = (await inboxPage.locator(".inbox-card h3", { hasText: "GPS attention: supervisor" }).count()) === 1;
  const endsOnNewest = dashboardNewest && inboxNewest;
  await context.close();

  const blankMs = median(times.blank);
  const report = [["blank page loaded", `${blankMs.toFixed(0)} ms`, "baseline", true]];
  for (const [path, name] of [["/", "complete dashboard"], ["/inbox", "complete inbox"]]) {
    const ms = median(times[path]);
    const over = ms - blankMs;
    report.push([name, `${ms.toFixed(0)} ms (+${over.toFixed(0)} ms)`, `target +${TARGETS.overBlankMs} ms`, over <= TARGETS.overBlankMs]);
    const part = (key) => `${median(phases[path].map((measured) => measured[key])).toFixed(0)} ms`;
    report.push(
      ["  start to its first request", part("start"), "application, start-up gate, frame", true],
      ["  its answers", part("answers"), "", true],
      ["  drawing them", part("drawing"), "", true],
    );
  }
  const dashboardLoads = loads.dashboard.length;
  const inboxLoads = loads.inboxAll.length - loads.frame.length;
  report.push(
    [`${FIXES} fixes, last one answered`, `${sentIn.toFixed(0)} ms`, `sent over ${BURST_MS} ms`, true],
    ["dashboard loads in the burst", String(dashboardLoads), `target <= ${TARGETS.burstLoads}`, dashboardLoads <= TARGETS.burstLoads],
    ["inbox loads in the burst", `${inboxLoads} (frame: ${loads.frame.length})`, `target <= ${TARGETS.burstLoads}`, inboxLoads <= TARGETS.burstLoads],
    ["both end on the newest answer", `${dashboardNewest ? "yes" : "no"} / ${inboxNewest ? "yes" : "no"}`, "dashboard / inbox", endsOnNewest],
  );
  console.log(`median of ${RUNS} runs, headless Chromium, desktop runtime, signed in as dispatcher`);
  for (const [what, value, target, met] of report)
    console.log(`${what.padEnd(32)} ${value.padEnd(24)} ${target}${met ? "" : "  MISSED"}`);
} finally {
  await browser.close();
  await service.close();
}
