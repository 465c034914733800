// What the dispatch board costs in headless Chromium against teskar-api: 1,000 orders (600
// active at mixed escalation levels, so the 500 loaded are all on the board) beside 10, in the
// same run:
//   - navigation to every card drawn (500 against 10), median of 10 runs each;
//   - a second client's PATCH to the changed status badge, median of 20;
//   - a keystroke in the search box to the next frame, median of the keystrokes of a query;
//   - 50 "dispatch.updated" events within a second: the list loads they cause.
//   node bench/web_dispatch/run.mjs      (after `npm run build` in apps/web and building teskar-api)
import { login, sql } from "../../apps/web/e2e/support/api.mjs";
import { desktopProfile, launchBrowser, newWebContext, WEB_ORIGIN } from "../../apps/web/e2e/support/browser.mjs";
import { startService } from "../../apps/web/e2e/support/service.mjs";

const NAVIGATIONS = 10;
const UPDATES = 20;
const BURST = 50;
const QUERY = "bench order 04";
const TARGETS = { cardsOverSmallMs: 1000, updateMs: 400, keystrokeMs: 100, burstLoads: 3 };

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return (sorted[(sorted.length - 1) >> 1] + sorted[sorted.length >> 1]) / 2;
};
const pause = (ms) => new Promise((done) => setTimeout(done, ms));

/**
 * `total` orders, the newest `active` of them active: the first `fresh` New and seconds old,
 * the rest On Scene since 10, 78, 120 or 200 minutes (Routine: None, Watch, Overdue, Critical,
 * each level stable for minutes); the others Completed three days ago.
 */
async function seed(service, total, active, fresh) {
  const ago = (seconds) => `strftime('%Y-%m-%d %H:%M:%f', 'now', printf('-%d seconds', ${seconds}))`;
  await sql(
    service,
    `WITH RECURSIVE seq(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM seq WHERE n < ${total - 1})
     INSERT INTO dispatch_orders (dispatch_id, created_at, priority, site, location_area, title, instructions,
       assigned_to, created_by, updated_by, status, on_scene_at, completed_at, linked_report_id, email_recipients,
       response_note, assignment_override_reason, escalation_level, escalation_reason, escalation_acknowledged_by,
       escalation_acknowledgement_note, last_updated)
     SELECT printf('DSP-20260101-%08X', n),
       CASE WHEN n < ${active} THEN ${ago("n")} ELSE ${ago("259200 + n")} END,
       'Routine', 'Main Facility', printf('Post %d', n % 40), printf('Bench order %04d', n),
       'Check the area and report back.', 'staff', 'dispatcher', 'dispatcher',
       CASE WHEN n < ${fresh} THEN 'New' WHEN n < ${active} THEN 'On Scene' ELSE 'Completed' END,
       CASE WHEN n >= ${fresh} AND n < ${active}
         THEN ${ago("60 * CASE n % 4 WHEN 0 THEN 10 WHEN 1 THEN 78 WHEN 2 THEN 120 ELSE 200 END")} END,
       CASE WHEN n >= ${active} THEN ${ago("250000 + n")} END,
       '', '[]', '', '', 'None', '', '', '', ${ago("0")}
     FROM seq`,
  );
}

async function prepared(total, active, fresh) {
  const service = await startService();
  await seed(service, total, active, fresh);
  const token = await login(service, "dispatcher");
  // The first read stores the escalation levels (with their audit events); later ones find them.
  await fetch(`${service.apiUrl}/dispatch?limit=500`, { headers: { Authorization: `Bearer ${token}` } });
  return { service, token, cards: Math.min(active, 500) };
}

const browser = await launchBrowser();
const small = await prepared(10, 10, 5);
const large = await prepared(1000, 600, 20);

async function openBoard({ service, token }) {
  const context = await newWebContext(browser, {
    desktop: { profile: desktopProfile(service.apiUrl) },
    timezoneId: "America/New_York",
    locale: "en-US",
    viewport: { width: 1480, height: 940 },
    storageState: { cookies: [], origins: [{ origin: WEB_ORIGIN, localStorage: [{ name: "teskar_token", value: token }] }] },
  });
  const page = await context.newPage();
  // When the page's sockets received each "dispatch.updated".
  const events = [];
  page.on("websocket", (socket) =>
    socket.on("framereceived", ({ payload }) => {
      if (String(payload).includes('"dispatch.updated"')) events.push(Date.now());
    }),
  );
  return { context, page, events };
}

/** From navigation start to every card of the board drawn, in the page's own clock. */
async function cardsDrawn(setup) {
  const { context, page, events } = await openBoard(setup);
  await page.goto("/dispatch", { waitUntil: "commit" });
  const drawn = await page.waitForFunction(
    (count) => (document.querySelectorAll(".dispatch-card").length >= count ? performance.now() : 0),
    setup.cards,
    { polling: "raf", timeout: 60_000 },
  );
  const ms = await drawn.jsonValue();
  const listEnd = await page.evaluate(
    () => performance.getEntriesByType("resource").find((entry) => entry.name.endsWith("/dispatch?limit=500"))?.responseEnd ?? 0,
  );
  return { context, page, events, ms, listEnd };
}

const patch = (setup, id, body) =>
  fetch(`${setup.service.apiUrl}/dispatch/${id}`, {
    method: "PATCH",
    headers: { Authorization: `Bearer ${setup.token}`, "Content-Type": "application/json" },
    body: JSON.stringify(body),
  }).then((answer) => {
    if (!answer.ok) throw new Error(`PATCH ${id} answered ${answer.status}`);
  });

try {
  const navigation = { small: [], large: [] };
  const drawing = { small: [], large: [] };
  for (let run = 0; run < NAVIGATIONS; run += 1) {
    for (const [name, setup] of [["small", small], ["large", large]]) {
      const { context, ms, listEnd } = await cardsDrawn(setup);
      navigation[name].push(ms);
      drawing[name].push(ms - listEnd);
      await context.close();
    }
  }

  const { context, page, events } = await cardsDrawn(large);
  const lists = [];
  page.on("request", (request) => {
    if (request.url() === `${large.service.apiUrl}/dispatch?limit=500`) lists.push(Date.now());
  });

  // A second client moves one New order at a time; the time runs to its badge in the page.
  const updates = [];
  // Where an update's time goes: the PATCH's own answer, the list request's start and answer
  // (the page's reload), and the drawing after that answer.
  const parts = { patch: [], listStart: [], list: [], draw: [] };
  for (let n = 0; n < UPDATES; n += 1) {
    const id = `DSP-20260101-${n.toString(16).toUpperCase().padStart(8, "0")}`;
    const shown = page.waitForFunction(
      (selector) => (document.querySelector(selector)?.textContent === "Acknowledged" ? Date.now() : 0),
      `article[aria-label^="${id} · "] .record-title-row .status-badge`,
      { polling: "raf", timeout: 60_000 },
    );
    const sent = Date.now();
    await patch(large, id, { status: "Acknowledged" });
    parts.patch.push(Date.now() - sent);
    const at = await (await shown).jsonValue();
    updates.push(at - sent);
    const list = await page.evaluate(() => {
      const entry = performance.getEntriesByType("resource").filter((e) => e.name.endsWith("/dispatch?limit=500")).at(-1);
      return { start: performance.timeOrigin + entry.startTime, end: performance.timeOrigin + entry.responseEnd };
    });
    parts.listStart.push(list.start - sent);
    parts.list.push(list.end - list.start);
    parts.draw.push(at - list.end);
  }

  // Each keystroke of the query, from its keydown to the frame after the board's new view.
  const search = page.getByRole("searchbox", { name: "Search dispatch orders" });
  await search.focus();
  await page.evaluate(() => {
    window.keystrokes = [];
    document.addEventListener("keydown", (event) => {
      const start = event.timeStamp;
      requestAnimationFrame(() => setTimeout(() => window.keystrokes.push(performance.now() - start), 0));
    });
  });
  for (const letter of QUERY) {
    await page.keyboard.type(letter);
    await page.waitForFunction((count) => window.keystrokes.length >= count, QUERY.indexOf(letter) + 1);
  }
  const keystrokes = await page.evaluate(() => window.keystrokes);
  await search.fill("");

  // 50 note changes within one second, then quiet until the board has answered them all. The
  // loads counted run from the first event to the first load that starts after the last one
  // (the 15 s poll may come later and is not the burst's).
  await pause(2_000);
  const before = lists.length;
  events.length = 0;
  const target = "DSP-20260101-00000014";
  const burst = [];
  for (let n = 0; n < BURST; n += 1) {
    burst.push(patch(large, target, { response_note: `Burst note ${n}` }));
    await pause(1000 / BURST);
  }
  const answered = await Promise.all(burst.map((sending) => sending.then(() => Date.now())));
  const burstSpan = Math.max(...answered) - Math.min(...answered);
  let quiet = lists.length;
  do {
    quiet = lists.length;
    await pause(3_000);
  } while (lists.length !== quiet);
  const lastEvent = Math.max(...events);
  const started = lists.slice(before).filter((at) => at >= Math.min(...events));
  const closing = started.findIndex((at) => at > lastEvent);
  const burstLoads = closing === -1 ? started.length : closing + 1;
  const eventSpan = lastEvent - Math.min(...events);
  await context.close();

  const smallMs = median(navigation.small);
  const largeMs = median(navigation.large);
  const report = [
    [`${small.cards} cards drawn (navigation)`, `${smallMs.toFixed(0)} ms`, "baseline", true],
    [
      `${large.cards} cards drawn (navigation)`,
      `${largeMs.toFixed(0)} ms (+${(largeMs - smallMs).toFixed(0)} ms)`,
      `target +${TARGETS.cardsOverSmallMs} ms`,
      largeMs - smallMs < TARGETS.cardsOverSmallMs,
    ],
    ["second client's PATCH to the badge", `${median(updates).toFixed(0)} ms`, `target < ${TARGETS.updateMs} ms`, median(updates) < TARGETS.updateMs],
    ["search keystroke to the next frame", `${median(keystrokes).toFixed(0)} ms`, `target < ${TARGETS.keystrokeMs} ms`, median(keystrokes) < TARGETS.keystrokeMs],
    [`${BURST} updates within a second`, `${burstLoads} list loads`, `target <= ${TARGETS.burstLoads}`, burstLoads <= TARGETS.burstLoads],
  ];
  console.log(`headless Chromium, desktop runtime; navigation median of ${NAVIGATIONS}, updates of ${UPDATES}, keystrokes of ${QUERY.length}`);
  for (const [what, value, goal, met] of report)
    console.log(`${what.padEnd(36)} ${value.padEnd(22)} ${goal}${met ? "" : "  MISSED"}`);
  const m = (values) => median(values).toFixed(0);
  console.log(`drawing after the list's answer: ${m(drawing.small)} ms (10 cards), ${m(drawing.large)} ms (500 cards)`);
  console.log(
    `an update: PATCH answered ${m(parts.patch)} ms, list request sent at ${m(parts.listStart)} ms, ` +
      `list answered in ${m(parts.list)} ms, badge drawn ${m(parts.draw)} ms after it`,
  );
  console.log(`the burst's ${BURST} answers came within ${burstSpan} ms, its events reached the page within ${eventSpan} ms`);
  console.log(`updates, sorted: ${[...updates].sort((a, b) => a - b).map((ms) => ms.toFixed(0)).join(" ")}`);
  console.log(`keystrokes, sorted: ${[...keystrokes].sort((a, b) => a - b).map((ms) => ms.toFixed(0)).join(" ")}`);
} finally {
  await browser.close();
  await small.service.close();
  await large.service.close();
}
