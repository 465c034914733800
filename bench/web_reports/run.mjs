// The report directory over 50,000 stored reports (the data set of bench/reports), holding its
// newest 1,000, in headless Chromium against teskar-api, beside a blank page served the same
// way (and a bare request of the list from it): the time until the list is usable, a search keystroke until its frame is drawn, and a
// burst of 20 realtime events in one second (how many list loads, and whether the last one is
// the newest list). Medians of RUNS runs (default 10).
//   node bench/web_reports/run.mjs        (after `npm run build` in apps/web and building teskar-api)
import { apiOk, login, sql } from "../../apps/web/e2e/support/api.mjs";
import { launchBrowser } from "../../apps/web/e2e/support/browser.mjs";
import { startService } from "../../apps/web/e2e/support/service.mjs";
import { signedInPage } from "../../apps/web/e2e/support/suite.mjs";

const RUNS = Number(process.env.RUNS ?? 10);
const REPORTS = 50_000;
const BURST = 20;
const SEARCH = "north gate";
const TARGETS = { usableOverBlankMs: 1000, keystrokeMs: 50, burstLoads: 3 };
const BLANK = "<!doctype html><html lang=en><head><title>blank</title></head><body></body></html>";
const LIST = "/reports?limit=1000";

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return (sorted[(sorted.length - 1) >> 1] + sorted[sorted.length >> 1]) / 2;
};
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// bench/reports' set: eight sites, one in eight at North Gate, a minute apart, the newest now.
const SITES = ["Harbour", "Depot", "Airport", "Mall", "Campus", "Hospital", "Station", "Tower"];
const STATUSES = ["Open", "Under Review", "Resolved", "Closed"];
const pick = (list, column) =>
  `CASE ${column} % ${list.length} ${list.map((value, n) => `WHEN ${n} THEN '${value}'`).join(" ")} END`;
const DATA_SET = `
  WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${REPORTS - 1})
  INSERT INTO reports (report_id, occurred_at, submitted_at, site, location_area, category, subcategory,
    sop, risk, comments, actions_taken, people_involved, notifications, external_reference,
    submitted_by, status, assigned_to, due_date, follow_up_required, email_recipients, image_names,
    last_updated)
  SELECT 'RPT-BENCH-' || (100000 + i), NULL,
    strftime('%Y-%m-%d %H:%M:%S', 'now', printf('-%d minutes', ${REPORTS} - i)) || '.000000',
    ${pick(SITES, "i")},
    CASE WHEN i % 8 = 3 THEN 'North Gate' ELSE 'Lot ' || (i % 40) END,
    CASE WHEN i % 3 = 0 THEN 'Access Control' ELSE 'Patrol' END, '', '', 1 + i % 5,
    'Routine round ' || i || ': checked doors, fences and lighting along the perimeter; two '
      || 'visitors signed in at reception and left before the shift ended.',
    'Logged and reported to the supervisor.', 'Reception desk', '', '',
    CASE WHEN i % 5 = 0 THEN 'staff' ELSE 'dispatcher' END, ${pick(STATUSES, "i")}, '', NULL, 0,
    '[]', '[]',
    strftime('%Y-%m-%d %H:%M:%S', 'now', printf('-%d minutes', ${REPORTS} - i)) || '.000000'
  FROM n;`;

// Keystrokes on the directory's search box, each from its keydown to the first frame after the
// page has handled the input.
function measureKeystrokes() {
  window.keystrokes = [];
  const input = document.querySelector(".directory-tools input");
  input.addEventListener(
    "keydown",
    (event) => {
      const start = event.timeStamp;
      input.addEventListener(
        "input",
        () => requestAnimationFrame(() => setTimeout(() => window.keystrokes.push(performance.now() - start))),
        { once: true },
      );
    },
    true,
  );
}

const service = await startService();
const browser = await launchBrowser();
try {
  await sql(service, DATA_SET);
  const admin = await login(service, "admin");
  const { context, page: first } = await signedInPage(browser, service, "admin", { extra: { "/blank": BLANK } });
  await first.close();

  const blank = [];
  const bareList = [];
  const usable = [];
  const drawn = [];
  const spans = [];
  const keystrokes = [];
  const bursts = [];
  for (let run = 0; run < RUNS; run += 1) {
    const page = await context.newPage();
    await page.goto("/blank");
    blank.push(await page.evaluate(() => performance.getEntriesByType("navigation")[0].loadEventEnd));
    bareList.push(
      await page.evaluate(
        async ({ url, token }) => {
          const start = performance.now();
          const answer = await fetch(url, { headers: { Authorization: `Bearer ${token}` } });
          await answer.json();
          return performance.now() - start;
        },
        { url: `${service.apiUrl}${LIST}`, token: admin },
      ),
    );

    await page.goto("/reports", { waitUntil: "commit" });
    const shownAt = await page.waitForFunction(
      (list) => {
        if (document.querySelectorAll(".report-record-link").length !== 1000) return null;
        const answered = performance.getEntriesByType("resource").find((entry) => entry.name.endsWith(list));
        return { shown: performance.now(), answered: answered.responseEnd };
      },
      LIST,
      { polling: "raf", timeout: 60_000 },
    );
    const { shown, answered } = await shownAt.jsonValue();
    usable.push(shown);
    drawn.push(shown - answered);

    await page.evaluate(measureKeystrokes);
    await page.locator(".directory-tools input").focus();
    await page.keyboard.type(SEARCH, { delay: 120 });
    await page.waitForFunction((count) => window.keystrokes.length === count, SEARCH.length);
    keystrokes.push(...(await page.evaluate(() => window.keystrokes)));
    await page.keyboard.press("Control+A");
    await page.keyboard.press("Backspace");
    await page.waitForFunction(() => document.querySelectorAll(".report-record-link").length === 1000);

    // The burst: 20 new reports, one every 50 ms, each broadcast to the open page.
    const loads = [];
    page.on("request", (request) => {
      if (request.url().endsWith(LIST)) loads.push(request.response());
    });
    // The events' arrival, seen by a socket of the bench's own in the page.
    await page.evaluate(
      ({ ws, token }) => {
        window.arrivals = [];
        const socket = new WebSocket(`${ws}?token=${encodeURIComponent(token)}`);
        socket.onmessage = (event) => {
          if (JSON.parse(event.data).type === "report.created") window.arrivals.push(performance.now());
        };
        return new Promise((opened) => (socket.onopen = opened));
      },
      { ws: service.apiUrl.replace(/^http/, "ws") + "/ws/operations", token: admin },
    );
    const made = [];
    for (let n = 0; n < BURST; n += 1) {
      made.push(apiOk(service, admin, "POST", "/reports", { site: "Harbour", comments: `Burst ${run}-${n}` }));
      await sleep(50);
    }
    await Promise.all(made);
    const [newest] = await apiOk(service, admin, "GET", "/reports?limit=1");
    const newestShown = () =>
      page.evaluate((id) => document.querySelector(".report-record-link h3")?.textContent.startsWith(id), newest.report_id);
    const deadline = Date.now() + 60_000;
    // Settled: the newest report is first, every load has answered, and none started for 2 s.
    let settledLoads = -1;
    while (Date.now() < deadline) {
      await Promise.all(loads);
      if ((await newestShown()) && settledLoads === loads.length) break;
      settledLoads = loads.length;
      await sleep(2_000);
    }
    bursts.push({ loads: loads.length, newest: await newestShown() });
    spans.push(await page.evaluate(() => window.arrivals.at(-1) - window.arrivals[0]));
    await page.close();
  }
  await context.close();

  const blankMs = median(blank);
  const usableMs = median(usable);
  const keyMs = median(keystrokes);
  const maxLoads = Math.max(...bursts.map((burst) => burst.loads));
  const allNewest = bursts.every((burst) => burst.newest);
  const report = [
    ["blank page loaded", `${blankMs.toFixed(0)} ms`, "baseline", true],
    ["bare GET /reports?limit=1000", `${median(bareList).toFixed(0)} ms`, "from the blank page", true],
    ["directory usable (1,000 shown)", `${usableMs.toFixed(0)} ms (+${(usableMs - blankMs).toFixed(0)} ms)`, `target +${TARGETS.usableOverBlankMs} ms`, usableMs - blankMs <= TARGETS.usableOverBlankMs],
    ["  of it: list answer to drawn", `${median(drawn).toFixed(0)} ms`, "", true],
    ["search keystroke to frame", `${keyMs.toFixed(1)} ms (max ${Math.max(...keystrokes).toFixed(1)})`, `target < ${TARGETS.keystrokeMs} ms`, keyMs < TARGETS.keystrokeMs],
    ["list loads per burst of 20", `median ${median(bursts.map((burst) => burst.loads))}, max ${maxLoads}`, `target <= ${TARGETS.burstLoads}`, maxLoads <= TARGETS.burstLoads],
    ["  the 20 events arrived within", `${median(spans).toFixed(0)} ms (max ${Math.max(...spans).toFixed(0)})`, "sent 50 ms apart", true],
    ["burst ends on the newest list", `${bursts.filter((burst) => burst.newest).length} of ${RUNS}`, "target all", allNewest],
  ];
  console.log(`${REPORTS} stored reports, median of ${RUNS} runs, headless Chromium, desktop runtime`);
  for (const [what, value, target, met] of report)
    console.log(`${what.padEnd(32)} ${value.padEnd(26)} ${target}${met ? "" : "  MISSED"}`);
} finally {
  await browser.close();
  await service.close();
}
