// How the pages lay out real data, against the real service: a word longer than any line keeps
// every page at the window's width, and the dashboard and the report directory keep their
// places while their loads answer (layout shift as Chromium's PerformanceObserver reports it).
import assert from "node:assert/strict";
import { before, describe, test } from "node:test";
import { settled } from "./support/browser.mjs";
import { LONG_WORD, fillOperations } from "./support/operations.mjs";
import { VIEWPORTS, desktopContext, openSuite } from "./support/suite.mjs";

const { service, browser, tokens } = await openSuite({ users: ["dispatcher"] });

/**
 * A desktop-profile page of the dispatcher whose requests to the service are held until
 * `release()`, and whose layout shifts since its navigation began are summed by `shift()`.
 */
async function heldPage(viewport) {
  const context = await desktopContext(browser, service, { viewport, token: tokens.dispatcher });
  await context.addInitScript(() => {
    window.layoutShifts = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        if (!entry.hadRecentInput) window.layoutShifts.push(entry.value);
      }
    }).observe({ type: "layout-shift", buffered: true });
  });
  const held = [];
  let holding = true;
  // The start-up gate's health checks pass; everything the pages ask waits for the release.
  await context.route(`${service.apiUrl}/**`, (route) => (holding ? held.push(route) : route.continue()));
  const page = await context.newPage();
  return {
    context,
    page,
    release() {
      holding = false;
      for (const route of held.splice(0)) route.continue();
    },
    shift: () => page.evaluate(() => window.layoutShifts.reduce((sum, value) => sum + value, 0)),
  };
}

/** Waits until two frames have been drawn, so what shows now has been painted. */
const painted = (page) =>
  page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

const LOADS = [
  // What each page shows before its answers: the state the answers replace.
  ["/", "the dashboard", (page) => page.getByRole("heading", { name: "Operational Dashboard" })],
  ["/reports", "the report directory", (page) => page.getByText("0 of 0 records shown.", { exact: false })],
];

async function checkSteadyLoads(description) {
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
        const total = await shift();
        assert.ok(total < 0.1, `cumulative layout shift ${total.toFixed(3)}`);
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
    ({ reportId, orderId } = await fillOperations(service));
  });

  checkSteadyLoads("full panels, an inbox item and a 200-character word");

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
