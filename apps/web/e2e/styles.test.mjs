// The built stylesheet, measured in Chromium: on the real sign-in and start-up screens and on a
// fixture page that holds the shared and page families in both themes.
import assert from "node:assert/strict";
import { readFile, readdir } from "node:fs/promises";
import { join } from "node:path";
import { before, describe, test } from "node:test";
import { desktopProfile, distDir, newWebContext } from "./support/browser.mjs";
import { closedPort } from "./support/service.mjs";
import { openSuite } from "./support/suite.mjs";

const { browser } = await openSuite({ service: false });
let fixture;

const TONES = ["success", "danger", "warning", "info"];
const themed = (theme) => `
  <div class="app ${theme}" id="${theme}">
    <aside><div class="brand"><span class="brand-mark">Y</span></div>
      <a class="sidebar-alert"><span class="alert-pulse"></span><span><strong>2 priority items</strong></span></a></aside>
    <div class="workspace">
      <header class="topbar">
        <button class="icon-button mobile-menu" aria-label="Open navigation">☰</button>
        <button class="command-trigger"><span>⌕</span><span class="command-trigger-text">Search or run a command</span><span class="command-trigger-short">Search operations</span><kbd>Ctrl K</kbd></button>
        <span class="topbar-status">API connected</span>
      </header>
      <main>
        <header class="page-header"><div><p class="eyebrow">Operations</p><h1>Title</h1></div></header>
        ${TONES.map((tone) => `<span class="status-badge ${tone}">${tone}</span>`).join("")}
        <span class="status-badge neutral">neutral</span>
        <div class="error notice">e</div><div class="success notice">s</div>
        <div class="warning-notice notice">w</div><div class="info-notice notice">i</div>
        <span class="priority">Routine</span><span class="priority priority-emergency">Emergency</span>
        <span class="priority priority-urgent">Urgent</span><span class="priority priority-priority">Priority</span>
        <span class="risk-chip risk-5">5</span>
        <div class="panel">p</div><div class="record">r</div><div class="stat-card">s</div>
        <form class="form"><label>L<input></label></form>
        <table class="data-table"><tr><td>c</td></tr></table>
        <div class="inbox-card critical"><span class="severity-bar"></span><div>t</div><div class="inbox-actions"></div></div>
        <div class="dispatch-card overdue">d</div>
        <div class="coverage-card vacant">v</div>
      </main>
    </div>
  </div>`;

function fixtureDocument(stylesheet) {
  return `<!doctype html><html lang="en" data-compact="false"><head>
    <link rel="stylesheet" href="/assets/${stylesheet}"></head><body>
    ${themed("night")}${themed("day")}
    <div class="sos-alarm-overlay"><div class="sos-alarm-shell"><header class="sos-alarm-header">
      <div class="sos-alarm-siren">!</div></header></div></div>
    <div class="desktop-progress"><span></span></div>
  </body></html>`;
}

before(async () => {
  const stylesheets = (await readdir(join(distDir, "assets"))).filter((name) => name.endsWith(".css"));
  assert.equal(stylesheets.length, 1, "the build has exactly one stylesheet");
  fixture = fixtureDocument(stylesheets[0]);
});

async function fixturePage({ width = 1280, compact = false, reducedMotion = "no-preference" } = {}) {
  const context = await newWebContext(browser, {
    extra: { "/fixture": fixture },
    viewport: { width, height: 900 },
    reducedMotion,
  });
  const page = await context.newPage();
  await page.goto("/fixture");
  if (compact) await page.evaluate(() => (document.documentElement.dataset.compact = "true"));
  return { context, page };
}

// Each row: selector (the first match), property ("text" is the rendered text), expected value.
async function checkRows(page, rows) {
  const actual = await page.evaluate(
    (list) =>
      list.map(([selector, property]) => {
        const element = document.querySelector(selector);
        if (!element) return `missing ${selector}`;
        return property === "text" ? element.innerText.trim() : getComputedStyle(element).getPropertyValue(property);
      }),
    rows,
  );
  assert.deepEqual(
    rows.map(([selector, property], index) => [selector, property, actual[index]]),
    rows.map(([selector, property, expected]) => [selector, property, expected]),
  );
}

const BADGE_TEXT = {
  success: "rgb(99, 221, 157)",
  danger: "rgb(255, 152, 168)",
  warning: "rgb(247, 191, 104)",
  info: "rgb(140, 196, 255)",
};
const NOTICE_TEXT = {
  ".error.notice": "rgb(255, 172, 183)",
  ".success.notice": "rgb(118, 229, 170)",
  ".warning-notice": "rgb(248, 195, 111)",
  ".info-notice": "rgb(146, 199, 255)",
};

describe("stylesheet", () => {
  test("shared families at full width", async () => {
    const { context, page } = await fixturePage();
    const rows = [];
    for (const theme of ["night", "day"]) {
      for (const tone of TONES) rows.push([`#${theme} .status-badge.${tone}`, "color", BADGE_TEXT[tone]]);
      rows.push([`#${theme} .status-badge.success`, "background-color", "rgba(24, 189, 102, 0.12)"]);
      for (const [selector, color] of Object.entries(NOTICE_TEXT)) rows.push([`#${theme} ${selector}`, "color", color]);
      rows.push([`#${theme} .priority-emergency`, "color", "rgb(255, 157, 173)"]);
      rows.push([`#${theme} .priority-urgent`, "color", "rgb(246, 193, 109)"]);
      rows.push([`#${theme} .priority-priority`, "color", "rgb(154, 203, 255)"]);
      rows.push([`#${theme} .priority-emergency`, "background-color", "rgba(239, 94, 112, 0.16)"]);
      rows.push([`#${theme} .risk-chip.risk-5`, "color", "rgb(255, 152, 168)"]);
    }
    rows.push(
      ["#night", "background-color", "rgb(7, 19, 34)"],
      ["#day", "background-color", "rgb(244, 247, 251)"],
      ["#night .priority", "color", "rgb(180, 196, 213)"],
      ["#night .priority", "background-color", "rgb(10, 23, 39)"],
      ["#day .priority", "color", "rgb(64, 85, 110)"],
      ["#night .priority", "text-transform", "uppercase"],
      ["#night .priority", "font-size", "10px"],
      ["#night .status-badge.neutral", "color", "rgb(180, 196, 213)"],
      ["#day .status-badge.neutral", "color", "rgb(64, 85, 110)"],
      ["#night .status-badge.success", "padding", "5px 9px"],
      ["#night .error.notice", "margin-bottom", "15px"],
      ["#night .inbox-card.critical .severity-bar", "background-color", "rgb(239, 94, 112)"],
      ["#night .dispatch-card.overdue", "border-left-color", "rgb(255, 143, 75)"],
      ["#night .dispatch-card.overdue", "border-left-width", "5px"],
      ["#night .coverage-card.vacant", "box-shadow", "rgb(239, 94, 112) 4px 0px 0px 0px inset"],
      ["#night .eyebrow", "color", "rgb(24, 189, 102)"],
      ["#night .page-header h1", "font-size", "40px"],
      ["#night .panel", "padding", "19px"],
      ["#night .record", "padding", "14px"],
      ["#night .form", "row-gap", "13px"],
      ["#night .data-table td", "padding", "11px 13px"],
      ["#night .stat-card", "padding", "15px"],
      ["#night .workspace > main", "padding-top", "34px"],
      ["#night > aside", "position", "sticky"],
      ["#night > aside", "width", "286px"],
      ["#night .mobile-menu", "display", "none"],
      [".sos-alarm-overlay", "z-index", "10000"],
      [".sos-alarm-header", "animation-name", "sos-header-flash"],
      [".sos-alarm-siren", "animation-name", "sos-siren-pulse"],
      [".desktop-progress span", "animation-name", "desktop-loading"],
    );
    await checkRows(page, rows);
    await context.close();
  });

  for (const [name, options, rows] of [
    [
      "compact density",
      { compact: true },
      [
        ["#night .workspace > main", "padding-top", "22px"],
        ["#night .panel", "padding", "14px"],
        ["#day .panel", "padding", "14px"],
        ["#night .record", "padding", "9px 11px"],
        ["#night .form", "row-gap", "9px"],
        ["#night .data-table td", "padding", "7px 9px"],
        ["#night .stat-card", "padding", "11px"],
      ],
    ],
    [
      "901px: the sticky sidebar column",
      { width: 901 },
      [
        ["#night > aside", "position", "sticky"],
        ["#night > aside", "width", "286px"],
        ["#night > aside", "visibility", "visible"],
        ["#night .mobile-menu", "display", "none"],
        ["#night .topbar-status", "display", "flex"],
      ],
    ],
    [
      "900px: the sidebar becomes a hidden drawer",
      { width: 900 },
      [
        ["#night > aside", "position", "fixed"],
        ["#night > aside", "visibility", "hidden"],
        ["#night > aside", "width", "305px"],
        ["#night > aside", "transform", "matrix(1, 0, 0, 1, -320.25, 0)"],
        ["#night .mobile-menu", "display", "grid"],
        ["#night .mobile-menu", "width", "36px"],
        ["#night .topbar-status", "display", "none"],
        ["#night .workspace > main", "padding", "24px 18px 50px"],
        ["#night .page-header", "flex-direction", "column"],
      ],
    ],
    [
      "640px: one column and the short search text",
      { width: 640 },
      [
        ["#night .command-trigger", "text", "⌕\nSearch operations"],
        ["#night .command-trigger kbd", "display", "none"],
        ["#night .page-header h1", "font-size", "29px"],
        ["#night .panel", "padding", "15px"],
        // One column: the record's whole inner width (640 less the main's and its own padding).
        ["#night .record", "grid-template-columns", "574px"],
      ],
    ],
    [
      "reduced motion stills the alarm",
      { reducedMotion: "reduce" },
      [
        [".sos-alarm-header", "animation-name", "none"],
        [".sos-alarm-siren", "animation-name", "none"],
      ],
    ],
  ]) {
    test(name, async () => {
      const { context, page } = await fixturePage(options);
      await checkRows(page, rows);
      await context.close();
    });
  }

  test("the attention dot's halo pulses by what the compositor animates alone", async () => {
    const { context, page } = await fixturePage();
    await checkRows(page, [
      ["#night .alert-pulse", "width", "9px"],
      ["#night .alert-pulse", "background-color", "rgb(245, 173, 66)"],
      ["#night .alert-pulse", "box-shadow", "none"],
      ["#night .alert-pulse", "animation-name", "none"],
    ]);
    const halo = await page.evaluate(() => {
      const style = getComputedStyle(document.querySelector("#night .alert-pulse"), "::before");
      return { width: style.width, background: style.backgroundColor, animation: style.animationName };
    });
    assert.deepEqual(halo, { width: "17px", background: "rgba(245, 173, 66, 0.2)", animation: "alert-pulse" });
    // A property outside transform and opacity makes the browser draw the page each frame.
    const animated = await page.evaluate(() =>
      document
        .getAnimations()
        .filter((animation) => animation.animationName === "alert-pulse")
        .map((animation) =>
          [
            ...new Set(
              animation.effect
                .getKeyframes()
                .flatMap((frame) => Object.keys(frame))
                .filter((key) => !["offset", "computedOffset", "easing", "composite"].includes(key)),
            ),
          ].sort(),
        ),
    );
    assert.deepEqual(animated, [
      ["opacity", "transform"],
      ["opacity", "transform"],
    ]);
    await context.close();
  });

  test("the sign-in page keeps its fixed colours under the day theme", async () => {
    const context = await newWebContext(browser);
    await context.addInitScript(() => localStorage.setItem("teskar_theme", "day"));
    const page = await context.newPage();
    await page.goto("/login");
    await page.getByRole("heading", { name: "Secure sign in" }).waitFor();
    await checkRows(page, [
      ["body", "background-color", "rgb(7, 19, 34)"],
      [".login", "color", "rgb(255, 255, 255)"],
      [".login form", "background-color", "rgb(16, 30, 49)"],
      [".login form", "border-top-color", "rgb(43, 64, 90)"],
      [".login form", "border-radius", "20px"],
      [".login form", "padding", "30px"],
      [".login input", "background-color", "rgb(11, 23, 39)"],
      [".login .primary", "color", "rgb(255, 255, 255)"],
    ]);
    assert.match(
      await page.locator(".login").evaluate((el) => getComputedStyle(el).backgroundImage),
      /radial-gradient\(.*rgb\(23, 50, 84\).*rgb\(7, 19, 34\) 55%/,
    );
    await context.close();
  });

  test("the start-up screen keeps its fixed colours under the day theme", async (t) => {
    const closed = await closedPort();
    t.after(closed.close);
    const down = `http://127.0.0.1:${closed.port}/api/v1`;
    const context = await newWebContext(browser, { desktop: { profile: desktopProfile(down) } });
    await context.addInitScript(() => localStorage.setItem("teskar_theme", "day"));
    const page = await context.newPage();
    await page.goto("/");
    await page.locator(".desktop-startup-card").waitFor();
    await checkRows(page, [
      [".desktop-startup-screen", "background-color", "rgb(7, 19, 34)"],
      [".desktop-startup-card", "background-color", "rgba(13, 29, 48, 0.96)"],
      [".desktop-startup-card", "border-radius", "22px"],
      [".desktop-startup-mark", "background-color", "rgb(22, 184, 95)"],
      [".desktop-startup-mark", "width", "74px"],
      [".desktop-startup-card h1", "font-size", "30px"],
      [".desktop-startup-card [role='status']", "color", "rgb(185, 201, 218)"],
      [".desktop-progress", "background-color", "rgb(23, 43, 64)"],
      [".desktop-progress span", "background-color", "rgb(22, 184, 95)"],
    ]);
    await context.close();
  });

  test("the build holds one document under each of the 19 page paths, each preloading the frame", async () => {
    const pages = [
      "index.html",
      "login/index.html",
      "inbox/index.html",
      "dispatch/index.html",
      "sos/index.html",
      "gps/index.html",
      "roster/index.html",
      "end-of-shift/index.html",
      "reports/index.html",
      "reports/new/index.html",
      "report-detail/index.html",
      "follow-up/index.html",
      "admin/users/index.html",
      "admin/sites/index.html",
      "admin/categories/index.html",
      "settings/index.html",
      "404.html",
      "404/index.html",
      "_not-found/index.html",
    ];
    const preload = /^ *<link rel="modulepreload" crossorigin href="(\/assets\/[^"]+\.js)">\n/gm;
    const [frame] = (await readdir(join(distDir, "assets"))).filter((file) => /^AppShell-.*\.js$/.test(file));
    const index = (await readFile(join(distDir, "index.html"), "utf8")).replace(preload, "");
    for (const page of pages) {
      const document = await readFile(join(distDir, page), "utf8");
      // The same document apart from the chunks its own page draws first.
      assert.equal(document.replace(preload, ""), index, page);
      const preloaded = [...document.matchAll(preload)].map((match) => match[1]);
      assert.ok(preloaded.includes(`/assets/${frame}`), `${page} preloads the frame`);
      assert.equal(new Set(preloaded).size, preloaded.length, `${page} names each chunk once`);
      for (const file of preloaded) await readFile(join(distDir, file));
    }
    assert.match(await readFile(join(distDir, "inbox/index.html"), "utf8"), /href="\/assets\/InboxPage-[^"]+\.js"/);
    assert.doesNotMatch(await readFile(join(distDir, "inbox/index.html"), "utf8"), /DashboardPage-/);
  });

  test("every page path answers the same document, which shows the checking screen first", async () => {
    const context = await newWebContext(browser);
    const page = await context.newPage();
    // Scripts blocked: what a page shows before any of its code runs.
    await context.route("**/assets/*.js", (route) => route.abort());
    for (const path of ["/", "/login", "/reports/new", "/admin/categories", "/404", "/nowhere"]) {
      await page.goto(path);
      assert.equal(await page.title(), "Y.M.I.R. FOLM Dispatcher", path);
      assert.equal(await page.locator("html").getAttribute("lang"), "en", path);
      assert.equal(
        await page.locator("meta[name='viewport']").getAttribute("content"),
        "width=device-width, initial-scale=1",
      );
      assert.equal(
        await page.locator("meta[name='description']").getAttribute("content"),
        "Locally hosted security operations, reporting, dispatch, GPS, and staffing",
      );
      assert.equal(await page.locator("script:not([src])").count(), 0, `${path} has an inline script`);
      assert.equal(
        await page.locator("#root .desktop-startup-card h1").textContent(),
        "Preparing FOLM Local Operations",
      );
      assert.equal(
        await page.locator("#root [role='status']").textContent(),
        "Reading the desktop connection profile…",
      );
    }
    await context.close();
  });
});
