// How the pages lay out real data, against the real service: a word longer than any line keeps
// every page (and the dispatch history) at the window's width, and the dashboard, the report
// directory and the administration pages keep their places while their loads answer (layout
// shift as Chromium's PerformanceObserver reports it).
import assert from "node:assert/strict";
import { before, describe, test } from "node:test";
import { apiOk } from "./support/api.mjs";
import { settled } from "./support/browser.mjs";
import { LONG_WORD, fillOperations } from "./support/operations.mjs";
import { VIEWPORTS, desktopContext, openSuite } from "./support/suite.mjs";

const { service, browser, tokens } = await openSuite({ users: ["dispatcher", "admin"] });

/**
 * A page of a new desktop-profile context of `username` whose requests to the service (the
 * start-up gate's health checks aside) go to `answer(route)`, and whose layout shifts since its
 * navigation began are listed by `shift()`.
 */
async function shiftCountingPage(viewport, username, answer) {
  const context = await desktopContext(browser, service, { viewport, token: tokens[username] });
  await context.addInitScript(() => {
    window.layoutShifts = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        if (entry.hadRecentInput) continue;
        // What moved, for the failure's message.
        const moved = entry.sources.map(({ node }) =>
          node instanceof Element ? `${node.localName}.${[...node.classList].join(".")}` : String(node?.nodeName),
        );
        window.layoutShifts.push({ value: entry.value, at: Math.round(entry.startTime), moved });
      }
    }).observe({ type: "layout-shift", buffered: true });
  });
  await context.route(`${service.apiUrl}/**`, answer);
  const page = await context.newPage();
  return {
    context,
    page,
    shift: () => page.evaluate(() => window.layoutShifts),
  };
}

/** A page of the dispatcher whose requests to the service are held until `release()`. */
async function heldPage(viewport) {
  const held = [];
  let holding = true;
  const opened = await shiftCountingPage(viewport, "dispatcher", (route) =>
    holding ? held.push(route) : route.continue(),
  );
  return {
    ...opened,
    release() {
      holding = false;
      for (const route of held.splice(0)) route.continue();
    },
  };
}

// How late the service answers in the late-answer cases, as a busy site server might.
const ANSWER_DELAY_MS = 1_000;

/** A page of `username` whose every answer from the service comes ANSWER_DELAY_MS late. */
const lateAnswerPage = (viewport, username) =>
  shiftCountingPage(viewport, username, (route) => setTimeout(() => route.continue().catch(() => {}), ANSWER_DELAY_MS));

/** Waits until two frames have been drawn, so what shows now has been painted. */
/** Fails unless the layout shifts `shifts` sum to under 0.1, naming the larger ones. */
function assertSteady(shifts) {
  const total = shifts.reduce((sum, { value }) => sum + value, 0);
  const larger = shifts
    .filter(({ value }) => value >= 0.005)
    .map(({ value, at, moved }) => `${value.toFixed(3)} at ${at} ms (${moved.join(", ")})`);
  assert.ok(total < 0.1, `cumulative layout shift ${total.toFixed(3)}: ${larger.join("; ")}`);
}

const painted = (page) =>
  page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

const LOADS = [
  // What each page shows before its answers: the state the answers replace.
  ["/", "the dashboard", (page) => page.getByRole("heading", { name: "Operational Dashboard" })],
  ["/reports", "the report directory", (page) => page.getByText("0 of 0 records shown.", { exact: false })],
];

// Pages whose late answers must not move what is already drawn: path, whose page, and the
// request whose answer fills the page.
const LATE_LOADS = [
  ["/reports", "dispatcher", "/reports?limit=1000"],
  ["/admin/users", "admin", "/users?include_inactive=true"],
  ["/admin/sites", "admin", "/sites?include_inactive=true"],
  ["/admin/categories", "admin", "/categories?include_inactive=true"],
];

// A window between the laptop's and the desktop window's, as a resized desktop window might be.
const MID_WINDOW = { width: 1350, height: 940 };

async function checkSteadyLoads(description) {
  for (const [path, username, request] of LATE_LOADS) {
    test(`${path} at ${MID_WINDOW.width}x${MID_WINDOW.height} (${description}): layout shift under 0.1 with every answer ${ANSWER_DELAY_MS} ms late`, async () => {
      const { context, page, shift } = await lateAnswerPage(MID_WINDOW, username);
      const answered = page.waitForResponse(`${service.apiUrl}${request}`);
      await page.goto(path);
      await answered;
      await settled(page);
      await painted(page);
      assertSteady(await shift());
      await context.close();
    });
  }
  for (const viewport of VIEWPORTS) {
    for (const [path, name, beforeAnswers] of LOADS) {
      test(`${name} at ${viewport.width}x${viewport.height} (${description}): layout shift under 0.1 while its loads answer`, async () => {
        const { context, page, release, shift } = await heldPage(viewport);
        await page.goto(path);
        await beforeAnswers(page).waitFor();
        await painted(page);
        release();
        await settled(page);
        await painted(page);
        assertSteady(await shift());
        await context.close();
      });
    }
  }
}

describe("a fresh installation's sample data", () => {
  checkSteadyLoads("sample data");
});

describe("a night shift's data", () => {
  let reportId;
  let orderId;

  before(async () => {
    // A week's reports first, so that the directory counts in hundreds and the night's own
    // records are the newest.
    for (let n = 0; n < 160; n += 1) {
      await apiOk(service, tokens.dispatcher, "POST", "/reports", {
        site: "Main Facility",
        category: "Patrol",
        risk: 1 + (n % 5),
        comments: `Round ${n}: doors checked, lights on, nothing out of place.`,
      });
    }
    ({ reportId, orderId } = await fillOperations(service));
  });

  checkSteadyLoads("a week's reports, full panels, an inbox item and a 200-character word");

  /** The page's width against the window's, and whether the long word shows in `main`. */
  const widths = (page) =>
    page.evaluate((word) => {
      const main = document.querySelector("main");
      return {
        page: document.documentElement.scrollWidth,
        window: document.documentElement.clientWidth,
        wordShown: main.innerText.replace(/\s/g, "").includes(word),
      };
    }, LONG_WORD);

  // Each row: path, what to wait for once loaded, and an action that brings more text in view.
  const PAGES = () => [
    [
      "/",
      (page) =>
        page
          .locator("main .record")
          .getByText(/^Plates seen: /)
          .first(),
    ],
    ["/inbox", (page) => page.getByText(`Plates ${LONG_WORD}`, { exact: false }).first()],
    ["/dispatch", (page) => page.getByText(`Plates ${LONG_WORD}`, { exact: false }).first()],
    ["/reports", (page) => page.getByText(`Plates seen: ${LONG_WORD}`)],
    ["/follow-up", (page) => page.getByText(`Plates seen: ${LONG_WORD}`)],
    [`/report-detail?reportId=${encodeURIComponent(reportId)}`, (page) => page.getByText(`Plates seen: ${LONG_WORD}`)],
  ];

  for (const viewport of [VIEWPORTS[1], VIEWPORTS[0]]) {
    test(`the dispatch history keeps a 200-character word inside the window (${viewport.width}px)`, async () => {
      const context = await desktopContext(browser, service, { viewport, token: tokens.dispatcher });
      const page = await context.newPage();
      await page.goto("/dispatch");
      await page.getByRole("tab", { name: "History" }).click();
      const row = page.locator(".dispatch-history-table tbody tr", { hasText: orderId });
      await row.waitFor();
      await settled(page);
      const fit = await row.evaluate((tr, word) => {
        const wrap = tr.closest(".table-wrap");
        const heads = [...tr.closest("table").querySelectorAll("thead th")];
        return {
          page: document.documentElement.scrollWidth,
          window: document.documentElement.clientWidth,
          table: wrap.scrollWidth,
          frame: wrap.clientWidth,
          // The right edge of the last column, which must show without scrolling.
          lastColumn: heads.at(-1).getBoundingClientRect().right,
          wordShown: tr.innerText.replace(/\s/g, "").includes(`Plates${word}`),
        };
      }, LONG_WORD);
      assert.equal(fit.page, fit.window, `the page is ${fit.page}px wide in a ${fit.window}px window`);
      assert.equal(fit.table, fit.frame, `the history is ${fit.table}px wide in its ${fit.frame}px frame`);
      assert.ok(fit.lastColumn <= fit.window, `the last column ends at ${fit.lastColumn}px`);
      assert.ok(fit.wordShown, "the order's title shows whole");
      await context.close();
    });
  }

  for (const viewport of [VIEWPORTS[0], { width: 1024, height: 700 }]) {
    test(`a 200-character word leaves every page at the window's width (${viewport.width}px)`, async () => {
      const context = await desktopContext(browser, service, { viewport, token: tokens.dispatcher });
      const page = await context.newPage();
      const seen = [];
      for (const [path, loaded] of PAGES()) {
        await page.goto(path);
        await loaded(page).waitFor();
        await settled(page);
        seen.push([path, await widths(page)]);
      }
      // The report's other tabs and the order's workspace hold the word too.
      for (const tab of [/^Audit history/, /^Update workflow/]) {
        await page.getByRole("tab", { name: tab }).click();
        seen.push([`report detail, ${tab.source}`, await widths(page)]);
      }
      await page.goto("/dispatch");
      await page.getByText(`Plates ${LONG_WORD}`, { exact: false }).first().waitFor();
      await page.locator(".dispatch-card", { hasText: orderId }).getByRole("button", { name: "Open order" }).click();
      await page.locator(".dispatch-detail .preserve-lines").getByText(`Check ${LONG_WORD} at the gate.`).waitFor();
      seen.push(["order workspace", await widths(page)]);

      for (const [where, { page: width, window: windowWidth, wordShown }] of seen) {
        assert.equal(width, windowWidth, `${where}: the page is ${width}px wide in a ${windowWidth}px window`);
        if (!where.includes("workflow")) assert.ok(wordShown, `${where} does not show the long word`);
      }
      await context.close();
    });
  }
});
