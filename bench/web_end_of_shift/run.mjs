// What the end-of-shift page costs with a big shift: the preview of a seven-day window holding
// 5,000 dispatch orders and 1,500 shifts (the data of bench/end_of_shift, written straight
// into the service's SQLite file), each figure the median of RUNS fresh page loads in headless
// Chromium against teskar-api, beside the same preview fetched bare from a blank page served
// the same way.
//   node bench/web_end_of_shift/run.mjs     (after `npm run build` in apps/web)
import { apiOk, login, sql } from "../../apps/web/e2e/support/api.mjs";
import { launchBrowser } from "../../apps/web/e2e/support/browser.mjs";
import { startService } from "../../apps/web/e2e/support/service.mjs";
import { signedInPage } from "../../apps/web/e2e/support/suite.mjs";

const RUNS = 10;
const TARGETS = { drawnMs: 500, tabMs: 100, openedMs: 500 };
const BLANK = "<!doctype html><html lang=en><head><title>blank</title></head><body></body></html>";
// 2026-03-01T00:00Z to 2026-03-08T00:00Z, as the page's New York inputs read it.
const WINDOW = { start: "2026-02-28T19:00", end: "2026-03-07T19:00" };
const WINDOW_UTC = { shift_start: "2026-03-01T00:00:00.000Z", shift_end: "2026-03-08T00:00:00.000Z" };

// A tenth of the orders carried over from the day before; statuses, priorities and levels in turn.
const ORDERS = `
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999),
o AS (
  SELECT i,
    datetime('2026-03-01 00:00:00', (CASE WHEN i % 10 = 0 THEN -3600 * (1 + i % 20) ELSE 604800 * i / 5000 END) || ' seconds') AS at,
    CASE i % 6 WHEN 0 THEN 'New' WHEN 1 THEN 'Acknowledged' WHEN 2 THEN 'En Route' WHEN 3 THEN 'On Scene'
      WHEN 4 THEN 'Completed' ELSE 'Cancelled' END AS status
  FROM n)
INSERT INTO dispatch_orders (dispatch_id, created_at, priority, site, location_area, title, instructions,
  assigned_to, created_by, updated_by, status, acknowledged_at, en_route_at, on_scene_at, completed_at,
  cancelled_at, linked_report_id, email_recipients, response_note, assignment_override_reason,
  escalation_level, escalation_reason, escalated_at, escalation_acknowledged_at, escalation_acknowledged_by,
  escalation_acknowledgement_note, last_updated)
SELECT 'DSP-BENCH-' || (100000 + i), at,
  CASE i % 4 WHEN 0 THEN 'Routine' WHEN 1 THEN 'Priority' WHEN 2 THEN 'Urgent' ELSE 'Emergency' END,
  CASE WHEN i % 3 THEN 'Main Facility' ELSE 'North Gate' END, 'Dock ' || (i % 12),
  'Alarm at the loading dock, door ' || (i % 40), '', 'officer' || (i % 60), 'dispatcher', 'dispatcher', status,
  CASE WHEN status = 'New' THEN NULL ELSE datetime(at, (90 + i % 300) || ' seconds') END, NULL, NULL,
  CASE WHEN status = 'Completed' THEN datetime(at, '+3600 seconds') END,
  CASE WHEN status = 'Cancelled' THEN datetime(at, '+1800 seconds') END,
  '', '[]', '', '',
  CASE i % 4 WHEN 0 THEN 'None' WHEN 1 THEN 'Watch' WHEN 2 THEN 'Overdue' ELSE 'Critical' END,
  '', NULL, NULL, '', '', at
FROM o;`;

// Eight-hour shifts across the window, every fifth called off.
const SHIFTS = `
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1499),
s AS (SELECT i, datetime('2026-03-01 00:00:00', (604800 * i / 1500 - 14400) || ' seconds') AS at FROM n)
INSERT INTO shifts (shift_id, start_at, end_at, username, site, post_id, post_name, shift_role, status,
  confirmation_at, check_in_at, check_out_at, note, replacement_for, call_off_reason, created_at, created_by,
  last_updated, updated_by)
SELECT 'SHF-BENCH-' || (100000 + i), at, datetime(at, '+28800 seconds'), 'officer' || (i % 60),
  CASE WHEN i % 3 THEN 'Main Facility' ELSE 'North Gate' END, 'POST-DEMO-MAIN', 'Main Entrance',
  'Security Officer', CASE WHEN i % 5 THEN 'Completed' ELSE 'Call-Off' END, NULL, datetime(at, '-120 seconds'),
  NULL, '', '', '', at, 'bench', at, 'bench'
FROM s;`;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return (sorted[(sorted.length - 1) >> 1] + sorted[sorted.length >> 1]) / 2;
};

// In the page: resolves with the time of the first frame painted after `ready()` holds.
function paintedWhen(ready) {
  return new Promise((done) => {
    const check = () => (ready() ? setTimeout(() => done(performance.now()), 0) : requestAnimationFrame(check));
    requestAnimationFrame(check);
  });
}

const service = await startService();
const browser = await launchBrowser();
try {
  await sql(service, ORDERS);
  await sql(service, SHIFTS);
  const token = await login(service, "manager");
  const answer = await apiOk(service, token, "POST", "/end-of-shift/preview", WINDOW_UTC);
  const counts = { orders: answer.order_snapshot.length, shifts: answer.roster_snapshot.length };
  // A list of the service's default length to switch to.
  for (let n = 0; n < 25; n += 1) {
    await apiOk(service, token, "POST", "/end-of-shift", {
      shift_start: `2026-01-${String(n + 1).padStart(2, "0")}T08:00:00.000Z`,
      shift_end: `2026-01-${String(n + 1).padStart(2, "0")}T16:00:00.000Z`,
    });
  }

  const { page } = await signedInPage(browser, service, "manager", {
    path: "/end-of-shift",
    extra: { "/blank": BLANK },
    viewport: { width: 1480, height: 940 },
  });
  const bare = [];
  const parsed = [];
  let answerKiB = 0;
  const answered = [];
  const drawn = [];
  const opened = [];
  const toHistory = [];
  const toCreate = [];
  const toHistoryOpen = [];
  const toCreateOpen = [];
  for (let run = 0; run < RUNS; run += 1) {
    await page.goto("/blank");
    const blank = await page.evaluate(
      async ({ url, token: bearer, body }) => {
        const start = performance.now();
        const reply = await fetch(url, {
          method: "POST",
          headers: { "Content-Type": "application/json", Authorization: `Bearer ${bearer}` },
          body: JSON.stringify(body),
        });
        const text = await reply.text();
        const received = performance.now();
        JSON.parse(text);
        return { request: received - start, parse: performance.now() - received, kib: text.length / 1024 };
      },
      { url: `${service.apiUrl}/end-of-shift/preview`, token, body: WINDOW_UTC },
    );
    bare.push(blank.request);
    parsed.push(blank.parse);
    answerKiB = blank.kib;

    await page.goto("/end-of-shift");
    await page.getByRole("tab", { name: /^Submitted summaries 25$/ }).waitFor();
    await page.waitForLoadState("networkidle");
    await page.getByLabel("Shift start").fill(WINDOW.start);
    await page.getByLabel("Shift end").fill(WINDOW.end);
    const preview = await page.evaluate(
      async ({ counts: expected, paintedSource }) => {
        const painted = new Function(`return ${paintedSource}`)();
        const clickedAt = performance.now();
        [...document.querySelectorAll("button")].find((b) => b.textContent === "Refresh activity preview").click();
        // The figures and both sections, collapsed as the page shows them, with their counts.
        const headings = [`Dispatch activity (${expected.orders})`, `Staffing roster (${expected.shifts})`];
        const shownAt = await painted(
          () =>
            document.querySelectorAll(".eos-metrics .stat-card").length === 6 &&
            [...document.querySelectorAll(".eos-preview summary")].map((s) => s.textContent).join() === headings.join(),
        );
        const timing = performance.getEntriesByType("resource").filter((e) => e.name.endsWith("/end-of-shift/preview")).at(-1);
        return { answer: timing.responseEnd - clickedAt, drawn: shownAt - timing.responseEnd };
      },
      { counts, paintedSource: paintedWhen.toString() },
    );
    answered.push(preview.answer);
    drawn.push(preview.drawn);

    const switchTo = (name) =>
      page.evaluate(
        async ({ tab, paintedSource }) => {
          const painted = new Function(`return ${paintedSource}`)();
          const start = performance.now();
          [...document.querySelectorAll("[role='tab']")].find((b) => b.textContent.startsWith(tab)).click();
          const panel = document.querySelector(`[role='tabpanel'][aria-label='${tab}']`);
          return (await painted(() => !panel.hidden && panel.offsetHeight > 0)) - start;
        },
        { tab: name, paintedSource: paintedWhen.toString() },
      );
    toHistory.push(await switchTo("Submitted summaries"));
    toCreate.push(await switchTo("Create summary"));

    // Both tables opened, their rows drawn (every row, or where a table draws the rows in view,
    // those, the table standing for all of them); then the tabs once more with them open.
    opened.push(
      await page.evaluate(
        async ({ counts: expected, paintedSource }) => {
          const painted = new Function(`return ${paintedSource}`)();
          const start = performance.now();
          for (const summary of document.querySelectorAll(".eos-preview summary")) summary.click();
          const drawnRows = (body) => [...body.rows].filter((row) => !row.hasAttribute("data-spacer"));
          const holds = (body, count) =>
            drawnRows(body).length === count || body.closest("table").getAttribute("aria-rowcount") === String(count + 1);
          const rowsDrawn = () => {
            const bodies = [...document.querySelectorAll(".eos-preview tbody")];
            return (
              bodies.length === 2 &&
              holds(bodies[0], expected.orders) &&
              holds(bodies[1], expected.shifts) &&
              bodies.every((body) => drawnRows(body).length > 0 && drawnRows(body).at(-1).offsetHeight > 0)
            );
          };
          return (await painted(rowsDrawn)) - start;
        },
        { counts, paintedSource: paintedWhen.toString() },
      ),
    );
    toHistoryOpen.push(await switchTo("Submitted summaries"));
    toCreateOpen.push(await switchTo("Create summary"));
  }

  const ms = (value) => `${value.toFixed(0)} ms`;
  const report = [
    ["bare preview from a blank page", ms(median(bare)), "baseline", true],
    [`  its JSON.parse (${answerKiB.toFixed(0)} KiB)`, ms(median(parsed)), "baseline", true],
    ["click to the page's answer", `${ms(median(answered))} (${(median(answered) / median(bare)).toFixed(2)}x)`, "", true],
    ["answer to figures and tables", ms(median(drawn)), `target < ${TARGETS.drawnMs} ms`, median(drawn) < TARGETS.drawnMs],
    ["tab to submitted summaries", ms(median(toHistory)), `target < ${TARGETS.tabMs} ms`, median(toHistory) < TARGETS.tabMs],
    ["tab back to the preview", ms(median(toCreate)), `target < ${TARGETS.tabMs} ms`, median(toCreate) < TARGETS.tabMs],
    ["both tables opened, rows drawn", ms(median(opened)), `target < ${TARGETS.openedMs} ms`, median(opened) < TARGETS.openedMs],
    ["  then tab to submitted summaries", ms(median(toHistoryOpen)), `target < ${TARGETS.tabMs} ms`, median(toHistoryOpen) < TARGETS.tabMs],
    ["  then tab back to the preview", ms(median(toCreateOpen)), `target < ${TARGETS.tabMs} ms`, median(toCreateOpen) < TARGETS.tabMs],
  ];
  console.log(`median of ${RUNS} runs, headless Chromium; ${counts.orders} orders and ${counts.shifts} shifts in the window`);
  for (const [what, value, target, met] of report)
    console.log(`${what.padEnd(34)} ${value.padEnd(20)} ${target}${met ? "" : "  MISSED"}`);
} finally {
  await browser.close();
  await service.close();
}
