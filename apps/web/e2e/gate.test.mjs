// The start-up gate in the desktop runtime: health checks, the failure screen, retry and the
// administrative return to standalone mode.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { desktopProfile, newWebContext, runGateToFailure, stopClock } from "./support/browser.mjs";
import { closedPort } from "./support/service.mjs";
import { desktopContext, openSuite } from "./support/suite.mjs";

const { service, browser } = await openSuite();

function countHealthRequests(page, origin) {
  const seen = [];
  page.on("request", (request) => {
    if (request.url() === `${origin}/health`) seen.push(request);
  });
  return seen;
}

const statusLine = (page) => page.locator(".desktop-startup-card [role='status']");
const heading = (page) => page.locator(".desktop-startup-card h1");

describe("start-up gate", () => {
  test("one health request lets the page through when the service is up", async () => {
    const context = await desktopContext(browser, service);
    // Hold the health answer back until the checking message has been read.
    let release;
    const released = new Promise((done) => (release = done));
    await context.route(`${service.origin}/health`, async (route) => {
      await released;
      await route.continue();
    });
    const page = await context.newPage();
    const health = countHealthRequests(page, service.origin);
    await page.goto("/login");
    await page.getByText(`Standalone Mode — checking ${service.apiUrl}`).waitFor();
    assert.equal(await heading(page).textContent(), "Preparing FOLM Local Operations");
    assert.ok(await page.locator(".desktop-progress").isVisible());
    release();
    await page.getByRole("heading", { name: "Secure sign in" }).waitFor();
    await page.waitForTimeout(300);
    assert.equal(health.length, 1);
    assert.equal(health[0].headers().authorization, undefined);
    const calls = await page.evaluate(() => window.desktopCalls);
    assert.deepEqual(calls, [{ command: "desktop_context", args: null }]);
    await context.close();
  });

  test("after 40 failed tries the failure screen shows, and Retry connection gets through", async () => {
    const context = await desktopContext(browser, service);
    const page = await context.newPage();
    await stopClock(page);
    const health = countHealthRequests(page, service.origin);
    await service.stop();
    try {
      await page.goto("/login");
      const messages = await runGateToFailure(page, service.origin, 40, 500);
      assert.equal(messages.length, 39);
      messages.forEach((text, n) =>
        assert.equal(text, `Standalone Mode — connecting to ${service.apiUrl} · attempt ${n + 1} of 40`),
      );
      assert.equal(await heading(page).textContent(), "Operations server needs attention");
      assert.equal(health.length, 40);
      assert.equal(await statusLine(page).textContent(), "Failed to fetch");
      assert.ok(
        await page.getByText("Retry after checking the local service, network, hostname, and certificate.").isVisible(),
      );
      assert.ok(await page.getByText("Standalone Mode", { exact: true }).isVisible());
    } finally {
      await service.start();
    }
    await page.getByRole("button", { name: "Retry connection" }).click();
    await page.getByRole("heading", { name: "Secure sign in" }).waitFor();
    assert.equal(health.length, 41);
    await context.close();
  });

  test("the recovery restores standalone mode and drops the workstation token", async (t) => {
    const down = await closedPort();
    t.after(down.close);
    const unreachable = `http://127.0.0.1:${down.port}/api/v1`;
    const context = await newWebContext(browser, {
      desktop: {
        profile: desktopProfile(unreachable, "site_server"),
        restored: desktopProfile(service.apiUrl),
      },
    });
    await context.addInitScript(() => {
      if (!sessionStorage.getItem("seeded")) {
        localStorage.setItem("teskar_token", "workstation-token");
        sessionStorage.setItem("seeded", "1");
      }
    });
    const page = await context.newPage();
    await stopClock(page);
    const health = countHealthRequests(page, unreachable.replace("/api/v1", ""));
    await page.goto("/");
    const messages = await runGateToFailure(page, unreachable.replace("/api/v1", ""), 10, 1000);
    assert.equal(messages.at(-1), `Site Server Mode — connecting to ${unreachable} · attempt 9 of 10`);
    assert.equal(health.length, 10);
    assert.equal(
      await statusLine(page).textContent(),
      "Failed to fetch Confirm the site server is running, this computer is on the approved network, and its HTTPS certificate is trusted.",
    );
    const restore = page.getByRole("button", { name: "Restore Standalone Mode" });
    assert.equal(await restore.isDisabled(), true);
    await page.getByLabel("Administrative confirmation").fill("unlatch");
    assert.equal(await restore.isDisabled(), true);
    await page.getByLabel("Administrative confirmation").fill("  unlatched ");
    assert.equal(await restore.isDisabled(), false);
    await restore.click();

    await page.getByRole("heading", { name: "Secure sign in" }).waitFor();
    assert.equal(new URL(page.url()).pathname, "/login");
    assert.equal(await page.evaluate(() => localStorage.getItem("teskar_token")), null);
    const calls = await page.evaluate(() => window.desktopCalls);
    assert.deepEqual(calls, [
      { command: "desktop_context", args: null },
      {
        command: "update_desktop_connection_config",
        args: {
          connectionMode: "standalone",
          siteServerUrl: "",
          configurationLocked: true,
          administratorConfirmed: true,
        },
      },
      { command: "desktop_context", args: null },
    ]);
    await context.close();
  });
});
