// What the roster page costs with 3,000 shifts in its window: the time from navigation to the
// list on screen beside the load of a blank page served the same way, the time from a click on
// an entry half way down the list to its detail, and the time from a keystroke in "Action note" to the next
// frame beside the same keystroke in the blank page's text area. Medians of RUNS page loads in
// headless Chromium against teskar-api, signed in as a dispatcher. Also printed: when the
// page's answers came in, and the main-thread script time per keystroke (a list drawn again
// would cost tens of milliseconds there).
//   node bench/web_roster/run.mjs        (after `npm run build` in apps/web and building teskar-api)
import { desktopProfile, launchBrowser, newWebContext } from "../../apps/web/e2e/support/browser.mjs";
import { login, sql } from "../../apps/web/e2e/support/api.mjs";
import { startService } from "../../apps/web/e2e/support/service.mjs";

const RUNS = 7;
const KEYSTROKES = 20;
const SHIFTS = 3_000;
const TARGETS = { listOverBlankMs: 1_000, keystrokeMs: 30 };
const BLANK = "<!doctype html><html lang=en><head><title>blank</title></head><body><textarea></textarea></body></html>";

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return (sorted[(sorted.length - 1) >> 1] + sorted[sorted.length >> 1]) / 2;
};

// 3,000 shifts from yesterday to 44 days ahead, 60 officers, both seeded posts, every status;
// written while the service is stopped, in the form the service stores.
const STATEMENT = `
INSERT INTO shifts
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${SHIFTS - 1})
SELECT printf('SHF-BENCH-%06d', i),
       strftime('%Y-%m-%d %H:%M:%S.000000', 'now', 'start of day', '-1 day', (i % 46) || ' days', ((i / 46) % 16) || ' hours'),
       strftime('%Y-%m-%d %H:%M:%S.000000', 'now', 'start of day', '-1 day', (i % 46) || ' days', ((i / 46) % 16 + 8) || ' hours'),
       'bench.officer.' || (i % 60), 'Main Facility',
       CASE i % 3 WHEN 0 THEN '' WHEN 1 THEN 'POST-DEMO-MAIN' ELSE 'POST-DEMO-ROVER' END,
       CASE i % 3 WHEN 0 THEN '' WHEN 1 THEN 'Main Entrance' ELSE 'Roving Patrol' END,
       'Security Officer',
       CASE i % 7 WHEN 0 THEN 'Scheduled' WHEN 1 THEN 'Confirmed' WHEN 2 THEN 'Checked In' WHEN 3 THEN 'Completed'
                  WHEN 4 THEN 'Call-Off' WHEN 5 THEN 'No Show' ELSE 'Cancelled' END,
       NULL, NULL, NULL, 'Bench shift ' || i, CASE i % 10 WHEN 0 THEN 'bench.officer.0' ELSE '' END, '',
       strftime('%Y-%m-%d %H:%M:%S.000000', 'now', '-3 days'), 'bench',
       strftime('%Y-%m-%d %H:%M:%S.000000', 'now', '-3 days'), 'bench'
FROM n;`;

// In the page: each keystroke's time from its keydown to the frame after it, and whether the
// shift list changed meanwhile.
function watchKeystrokes(listSelector) {
  window.keystrokes = [];
  window.listMutations = 0;
  const list = listSelector && document.querySelector(listSelector);
  if (list) new MutationObserver((records) => (window.listMutations += records.length)).observe(list, { subtree: true, childList: true, characterData: true, attributes: true });
  document.addEventListener(
    "keydown",
    () => {
      const pressed = performance.now();
      requestAnimationFrame(() => setTimeout(() => window.keystrokes.push(performance.now() - pressed), 0));
    },
    true,
  );
}

async function typeInto(page, field, listSelector) {
  await page.evaluate(watchKeystrokes, listSelector);
  await field.focus();
  for (let n = 0; n < KEYSTROKES; n += 1) await page.keyboard.press("a");
  await page.waitForFunction((count) => window.keystrokes.length >= count, KEYSTROKES);
  return page.evaluate(() => ({ times: window.keystrokes, mutations: window.listMutations }));
}

const service = await startService();
const browser = await launchBrowser();
try {
  await service.stop();
  await sql(service, STATEMENT);
  await service.start();
  const token = await login(service, "dispatcher");

  const blank = [];
  const listed = [];
  const listAnswer = [];
  const lastAnswer = [];
  const keyScript = [];
  const opened = [];
  const blankKeys = [];
  const rosterKeys = [];
  let mutations = 0;
  for (let run = 0; run < RUNS; run += 1) {
    const context = await newWebContext(browser, {
      desktop: { profile: desktopProfile(service.apiUrl) },
      extra: { "/blank": BLANK },
      timezoneId: "America/New_York",
      locale: "en-US",
    });
    await context.addInitScript((value) => localStorage.setItem("teskar_token", value), token);
    const page = await context.newPage();
    await page.setViewportSize({ width: 1480, height: 940 });

    await page.goto("/blank");
    blank.push(await page.evaluate(() => performance.getEntriesByType("navigation")[0].loadEventEnd));
    blankKeys.push(...(await typeInto(page, page.locator("textarea"), null)).times);

    await page.goto("/roster", { waitUntil: "commit" });
    // Every entry drawn, or, where the list draws the entries in view, those, with the list's
    // line counting them all.
    const shownAt = await page.waitForFunction(
      (count) =>
        document.querySelectorAll(".roster-record").length >= count ||
        (document.querySelector(".roster-record") !== null &&
          document.querySelector("#roster-list-heading + p")?.textContent.startsWith(`${count} records`))
          ? performance.now()
          : 0,
      SHIFTS,
      { polling: "raf", timeout: 120_000 },
    );
    listed.push(await shownAt.jsonValue());
    // Where the time went: the answers of the page's load, then drawing them.
    const answered = await page.evaluate(() => {
      const loads = performance
        .getEntriesByType("resource")
        .filter((entry) => /\/api\/v1\/(auth\/me|posts|roster|sites|users)/.test(entry.name));
      return {
        list: loads.find((entry) => entry.name.includes("/roster?start="))?.duration ?? 0,
        last: Math.max(...loads.map((entry) => entry.responseEnd)),
      };
    });
    listAnswer.push(answered.list);
    lastAnswer.push(answered.last);

    // The entry in the middle of the list's view, with the list scrolled half way down.
    await page.evaluate(() => {
      const list = document.querySelector(".roster-records");
      list.scrollTop = (list.scrollHeight - list.clientHeight) / 2;
    });
    await page.waitForTimeout(500);
    const openedIn = await page.evaluate(
      () =>
        new Promise((done) => {
          const box = document.querySelector(".roster-records").getBoundingClientRect();
          const middle = box.top + box.height / 2;
          const distance = (record) => {
            const own = record.getBoundingClientRect();
            return Math.abs((own.top + own.bottom) / 2 - middle);
          };
          const entry = [...document.querySelectorAll(".roster-record")].reduce((best, record) =>
            distance(record) < distance(best) ? record : best,
          );
          const id = entry.textContent.match(/SHF-BENCH-\d+/)[0];
          const clicked = performance.now();
          const check = () =>
            document.querySelector(".roster-detail-panel .toolbar p")?.textContent === id
              ? done(performance.now() - clicked)
              : requestAnimationFrame(check);
          entry.click();
          check();
        }),
    );
    opened.push(openedIn);

    const cdp = await context.newCDPSession(page);
    await cdp.send("Performance.enable");
    const scriptSeconds = async () =>
      (await cdp.send("Performance.getMetrics")).metrics.find((metric) => metric.name === "ScriptDuration").value;
    const scriptBefore = await scriptSeconds();
    const typed = await typeInto(page, page.getByLabel("Action note"), ".roster-records");
    keyScript.push(((await scriptSeconds()) - scriptBefore) * 1000 / KEYSTROKES);
    rosterKeys.push(...typed.times);
    mutations += typed.mutations;
    await context.close();
  }

  const listMs = median(listed);
  const blankMs = median(blank);
  const keyMs = median(rosterKeys);
  const keyMax = Math.max(...rosterKeys);
  const report = [
    ["blank page loaded", `${blankMs.toFixed(0)} ms`, "baseline", true],
    [`list of ${SHIFTS} shown`, `${listMs.toFixed(0)} ms (+${(listMs - blankMs).toFixed(0)} ms)`, `target +${TARGETS.listOverBlankMs} ms`, listMs - blankMs < TARGETS.listOverBlankMs],
    ["  of which the list's answer", `${median(listAnswer).toFixed(0)} ms`, "", true],
    ["  all answers in, at", `${median(lastAnswer).toFixed(0)} ms`, "", true],
    ["entry clicked to its detail", `${median(opened).toFixed(0)} ms`, "", true],
    ["keystroke, blank text area", `${median(blankKeys).toFixed(1)} ms`, "baseline", true],
    ["keystroke, Action note", `${keyMs.toFixed(1)} ms (max ${keyMax.toFixed(1)} ms)`, `target < ${TARGETS.keystrokeMs} ms`, keyMs < TARGETS.keystrokeMs],
    ["  script per keystroke", `${median(keyScript).toFixed(1)} ms`, "", true],
    ["list changes while typing", String(mutations), "target 0", mutations === 0],
  ];
  console.log(`median of ${RUNS} page loads (${KEYSTROKES} keystrokes each), headless Chromium, desktop runtime`);
  for (const [what, value, target, met] of report)
    console.log(`${what.padEnd(30)} ${value.padEnd(28)} ${target}${met ? "" : "  MISSED"}`);
} finally {
  await browser.close();
  await service.close();
}
