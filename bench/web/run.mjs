// What the sign-in page costs: the gzip bytes of the scripts and the stylesheet /login loads,
// the time to an enabled "Sign in" and the time from pressing it to the framed navigation,
// each the median of 20 runs in headless Chromium against teskar-api, beside a blank page
// served the same way (its load, and a bare sign-in request from it).
//   node bench/web/run.mjs        (after `npm run build` in apps/web and building teskar-api)
import { gzipSync } from "node:zlib";
import { desktopProfile, launchBrowser, newWebContext } from "../../apps/web/e2e/support/browser.mjs";
import { startService } from "../../apps/web/e2e/support/service.mjs";

const RUNS = 20;
const TARGETS = { scriptsKiB: 120, stylesheetKiB: 25, readyOverBlankMs: 300 };
const BLANK = "<!doctype html><html lang=en><head><title>blank</title></head><body></body></html>";

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return (sorted[(sorted.length - 1) >> 1] + sorted[sorted.length >> 1]) / 2;
};

const service = await startService();
const browser = await launchBrowser();
const newPage = async () => {
  const context = await newWebContext(browser, {
    desktop: { profile: desktopProfile(service.apiUrl) },
    extra: { "/blank": BLANK },
  });
  return { context, page: await context.newPage() };
};

try {
  // Bytes: every script and stylesheet the sign-in page loads, gzipped.
  const bytes = { script: 0, stylesheet: 0 };
  {
    const { context, page } = await newPage();
    const pending = [];
    page.on("response", (answer) => {
      const kind = answer.request().resourceType();
      if (kind === "script" || kind === "stylesheet")
        pending.push(answer.body().then((body) => (bytes[kind] += gzipSync(body, { level: 9 }).length)));
    });
    await page.goto("/login");
    await page.getByRole("button", { name: "Sign in" }).waitFor();
    await Promise.all(pending);
    await context.close();
  }

  const ready = [];
  const blank = [];
  const signIn = [];
  const bareLogin = [];
  for (let run = 0; run < RUNS; run += 1) {
    const { context, page } = await newPage();
    await page.goto("/blank");
    blank.push(await page.evaluate(() => performance.getEntriesByType("navigation")[0].loadEventEnd));
    bareLogin.push(
      await page.evaluate(
        async ({ url, password }) => {
          const start = performance.now();
          const answer = await fetch(url, {
            method: "POST",
            headers: { "Content-Type": "application/json" },
            body: JSON.stringify({ username: "admin", password }),
          });
          await answer.json();
          return performance.now() - start;
        },
        { url: `${service.apiUrl}/auth/login`, password: service.password },
      ),
    );

    await page.goto("/login", { waitUntil: "commit" });
    const enabledAt = await page.waitForFunction(
      () => {
        const button = [...document.querySelectorAll("button")].find((b) => b.textContent === "Sign in");
        return button && !button.disabled ? performance.now() : 0;
      },
      null,
      { polling: "raf" },
    );
    ready.push(await enabledAt.jsonValue());

    await page.getByLabel("Password").fill(service.password);
    await page.evaluate(() => {
      window.pressedAt = performance.now();
      document.querySelector("button.primary").click();
    });
    const framedAt = await page.waitForFunction(
      () => (document.querySelector("nav[aria-label='Main navigation'] a") ? performance.now() - window.pressedAt : 0),
      null,
      { polling: "raf" },
    );
    signIn.push(await framedAt.jsonValue());
    await context.close();
  }

  const kib = (value) => (value / 1024).toFixed(1);
  const readyMs = median(ready);
  const blankMs = median(blank);
  const report = [
    ["scripts /login loads (gzip)", `${kib(bytes.script)} KiB`, `target < ${TARGETS.scriptsKiB} KiB`, bytes.script < TARGETS.scriptsKiB * 1024],
    ["stylesheet (gzip)", `${kib(bytes.stylesheet)} KiB`, `target < ${TARGETS.stylesheetKiB} KiB`, bytes.stylesheet < TARGETS.stylesheetKiB * 1024],
    ["blank page loaded", `${blankMs.toFixed(0)} ms`, "baseline", true],
    ["'Sign in' enabled", `${readyMs.toFixed(0)} ms (+${(readyMs - blankMs).toFixed(0)} ms)`, `target +${TARGETS.readyOverBlankMs} ms`, readyMs - blankMs < TARGETS.readyOverBlankMs],
    ["bare sign-in request", `${median(bareLogin).toFixed(0)} ms`, "baseline", true],
    ["press to framed navigation", `${median(signIn).toFixed(0)} ms (${(median(signIn) / median(bareLogin)).toFixed(2)}x)`, "", true],
  ];
  console.log(`median of ${RUNS} runs, headless Chromium, desktop runtime`);
  for (const [what, value, target, met] of report)
    console.log(`${what.padEnd(30)} ${value.padEnd(22)} ${target}${met ? "" : "  MISSED"}`);
} finally {
  await browser.close();
  await service.close();
}
