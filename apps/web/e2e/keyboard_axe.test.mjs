// Keyboard use and axe-core checks of the sign-in page, the frame, the palette and the
// start-up failure screen.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import {
  axeViolations,
  desktopProfile,
  newWebContext,
  runGateToFailure,
  stopClock,
  signIn,
} from "./support/browser.mjs";
import { closedPort } from "./support/service.mjs";
import { openSuite } from "./support/suite.mjs";

const { service, browser } = await openSuite();

async function desktopPage(apiUrl = service.apiUrl) {
  const context = await newWebContext(browser, { desktop: { profile: desktopProfile(apiUrl) } });
  return { context, page: await context.newPage() };
}

const focused = (page) =>
  page.evaluate(() => {
    const element = document.activeElement;
    return {
      tag: element?.tagName,
      label:
        element?.getAttribute("aria-label") ?? element?.getAttribute("placeholder") ?? element?.textContent?.trim(),
      outline: element ? getComputedStyle(element).outlineStyle : "",
      ring: element ? getComputedStyle(element).boxShadow : "",
    };
  });

describe("keyboard", () => {
  test("signs in by keyboard alone, with a visible focus on every control", async () => {
    const { context, page } = await desktopPage();
    await page.goto("/login");
    await page.getByRole("heading", { name: "Secure sign in" }).waitFor();
    await page.keyboard.press("Tab");
    let now = await focused(page);
    assert.equal(now.label, "Username");
    assert.notEqual(now.ring, "none");
    await page.keyboard.press("Control+A");
    await page.keyboard.type("dispatcher");
    await page.keyboard.press("Tab");
    now = await focused(page);
    assert.equal(now.label, "Password");
    await page.keyboard.type(service.password);
    await page.keyboard.press("Tab");
    now = await focused(page);
    assert.equal(now.label, "Sign in");
    assert.equal(now.outline, "solid");
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Enter");
    await page.getByRole("navigation", { name: "Main navigation" }).waitFor();
    assert.equal(new URL(page.url()).pathname, "/");
    await context.close();
  });

  test("Ctrl+K opens the palette, search and Enter open a page, Escape returns the focus", async () => {
    const { context, page } = await desktopPage();
    await page.goto("/login");
    await signIn(page, "admin", service.password);
    await page.waitForFunction(() => document.querySelector(".topbar-user")?.textContent === "admin");

    await page.keyboard.press("Control+k");
    const dialog = page.getByRole("dialog", { name: "Command search" });
    await dialog.waitFor();
    await page.waitForFunction(() => document.activeElement?.getAttribute("aria-label") === "Search pages and actions");
    await page.keyboard.type("geofence");
    assert.deepEqual(await dialog.locator(".command-results strong").allTextContents(), [
      "Live GPS",
      "Site Management",
    ]);
    // Tab runs field, Live GPS, Site Management and wraps to the field; Shift+Tab wraps back.
    for (const expected of ["Live GPS", "Site Management", "Search pages and actions"]) {
      await page.keyboard.press("Tab");
      assert.match((await focused(page)).label, new RegExp(expected));
    }
    await page.keyboard.press("Shift+Tab");
    assert.match((await focused(page)).label, /Site Management/);
    await page.keyboard.press("Tab");
    assert.equal((await focused(page)).label, "Search pages and actions");
    await page.keyboard.press("Enter");
    await page.waitForURL("**/gps");
    assert.equal(await dialog.count(), 0);

    const trigger = page.locator(".command-trigger");
    await trigger.focus();
    await page.keyboard.press("Enter");
    await dialog.waitFor();
    await page.waitForFunction(() => document.activeElement?.getAttribute("aria-label") === "Search pages and actions");
    await page.keyboard.press("Escape");
    assert.equal(await dialog.count(), 0);
    assert.equal(
      await page.evaluate(() => document.activeElement === document.querySelector(".command-trigger")),
      true,
    );

    await page.keyboard.press("Control+K");
    await dialog.waitFor();
    await page.keyboard.press("Control+K");
    assert.equal(await dialog.count(), 0);
    await context.close();
  });
});

describe("axe-core", () => {
  test("the sign-in page has no violations, with and without an error", async () => {
    const { context, page } = await desktopPage();
    await page.goto("/login");
    await page.getByRole("heading", { name: "Secure sign in" }).waitFor();
    assert.deepEqual(await axeViolations(page), []);
    await page.getByLabel("Password").fill("wrong");
    await page.getByRole("button", { name: "Sign in" }).click();
    await page.getByText("Invalid username or password.").waitFor();
    assert.deepEqual(await axeViolations(page), []);
    await context.close();
  });

  // The night theme, the default: the day theme keeps its fixed muted and tone colours, some of
  // which stay under 4.5:1 on its light surfaces.
  test("the frame, the palette and the narrow-screen drawer have no violations", async () => {
    const { context, page } = await desktopPage();
    await page.goto("/login");
    await signIn(page, "admin", service.password);
    await page.waitForFunction(() => document.querySelector(".topbar-user")?.textContent === "admin");
    await page.waitForLoadState("networkidle");
    assert.deepEqual(await axeViolations(page), []);
    await page.keyboard.press("Control+k");
    await page.getByRole("dialog", { name: "Command search" }).waitFor();
    assert.deepEqual(await axeViolations(page), []);
    await page.keyboard.press("Escape");
    await page.setViewportSize({ width: 800, height: 900 });
    await page.getByRole("button", { name: "Open navigation" }).click();
    // The drawer slides in: checked once it is in place.
    await page
      .locator(".app > aside.mobile-open")
      .evaluate((drawer) => Promise.all(drawer.getAnimations().map((animation) => animation.finished)));
    assert.deepEqual(await axeViolations(page), []);
    await context.close();
  });

  test("the start-up failure screen has no violations", async (t) => {
    const closed = await closedPort();
    t.after(closed.close);
    const down = `http://127.0.0.1:${closed.port}`;
    const { context, page } = await desktopPage(`${down}/api/v1`);
    await stopClock(page);
    await page.goto("/");
    await runGateToFailure(page, down, 40, 500);
    assert.deepEqual(await axeViolations(page), []);
    await page.keyboard.press("Tab");
    assert.equal((await focused(page)).label, "Retry connection");
    await page.keyboard.press("Tab");
    assert.equal((await focused(page)).label, "Administrative confirmation");
    await context.close();
  });
});
