// Sign-in and the application frame in the desktop runtime, against the real service.
// /operations/inbox and /officers/status are requested by the frame; until the service serves
// them they answer 404, which the frame ignores (no badges, no officer card).
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { WEB_ORIGIN, eventually, signIn } from "./support/browser.mjs";
import { login } from "./support/api.mjs";
import { desktopContext, openSuite } from "./support/suite.mjs";

const { service, browser } = await openSuite();

async function desktopPage() {
  const context = await desktopContext(browser, service);
  const page = await context.newPage();
  return { context, page };
}

const navigationLabels = (page) =>
  page
    .locator("nav[aria-label='Main navigation'] a")
    .evaluateAll((links) => links.map((link) => link.querySelector("span:not(.nav-icon)").textContent));

describe("sign-in page", () => {
  test("shows its texts and refuses a wrong password, keeping what was typed", async () => {
    const { context, page } = await desktopPage();
    await page.goto("/login");
    await page.getByRole("heading", { name: "Secure sign in" }).waitFor();
    assert.equal(await page.getByLabel("Username").inputValue(), "admin");
    assert.equal(await page.getByLabel("Password").inputValue(), "");
    assert.ok(
      await page.getByText("Customer-owned local hub access for dispatchers and mobile personnel.").isVisible(),
    );
    assert.equal(await page.title(), "Y.M.I.R. FOLM Dispatcher");

    await page.getByLabel("Password").fill("not the password");
    await page.getByRole("button", { name: "Sign in" }).click();
    await page.getByText("Invalid username or password.").waitFor();
    assert.equal(await page.getByLabel("Password").inputValue(), "not the password");
    assert.equal(await page.evaluate(() => localStorage.getItem("teskar_token")), null);
    assert.ok(await page.getByRole("button", { name: "Sign in" }).isEnabled());
    await context.close();
  });

  test("signs in with blanks around the user name and opens the framed start page", async () => {
    const { context, page } = await desktopPage();
    await page.goto("/login");
    await signIn(page, "  dispatcher ", service.password);
    assert.equal(new URL(page.url()).pathname, "/");
    assert.match(await page.evaluate(() => localStorage.getItem("teskar_token")), /^[\w-]+\.[\w-]+\.[\w-]+$/);
    // The name comes with the frame's own /auth/me, which may answer after the navigation shows.
    await page.waitForFunction(() => document.querySelector(".topbar-user")?.textContent === "dispatcher");
    await context.close();
  });
});

describe("frame", () => {
  const expected = {
    admin: [
      "Dashboard",
      "Operations Inbox",
      "Live Dispatch",
      "Emergency SOS",
      "Live GPS",
      "Shift Roster",
      "Make a Report",
      "Follow-Up Queue",
      "Reports",
      "End of Shift",
      "User Management",
      "Site Management",
      "Categories",
      "Settings",
    ],
    staff: [
      "Dashboard",
      "Operations Inbox",
      "Live Dispatch",
      "Live GPS",
      "Shift Roster",
      "Make a Report",
      "Follow-Up Queue",
      "Settings",
    ],
    client: ["Dashboard", "Operations Inbox", "Make a Report", "Reports", "Settings"],
  };
  const roleLabels = { admin: "Super Administrator", staff: "Staff", client: "Client" };

  for (const [username, labels] of Object.entries(expected)) {
    test(`${username} sees exactly their navigation`, async () => {
      const { context, page } = await desktopPage();
      await page.goto("/login");
      await signIn(page, username, service.password);
      await page.locator(".account small", { hasText: roleLabels[username] }).waitFor();
      assert.deepEqual(await navigationLabels(page), labels);
      await context.close();
    });
  }

  test("a link changes the page without a reload and keeps the one socket", async () => {
    const { context, page } = await desktopPage();
    const sockets = [];
    page.on("websocket", (socket) => sockets.push(socket));
    await page.goto("/login");
    // An officer: the command roles' alarm overlay keeps a socket of its own.
    await signIn(page, "staff", service.password);
    // The frame's socket and the start page's own.
    await eventually(() => sockets.length === 2, "the frame's and the start page's sockets");
    for (const socket of sockets) {
      assert.match(socket.url(), new RegExp(`^ws://127\\.0\\.0\\.1:${service.port}/api/v1/ws/operations\\?token=`));
    }
    await page.evaluate(() => (window.loadedOnce = true));
    const startSockets = [...sockets];

    // The start page has links of its own to some of these pages.
    const navigation = page.getByRole("navigation", { name: "Main navigation" });
    await navigation.getByRole("link", { name: "Live GPS" }).click();
    await page.waitForURL("**/gps");
    // The address changes before the page's chunk is in and the frame draws it as current.
    await navigation.locator("a[aria-current='page']", { hasText: "Live GPS" }).waitFor();
    const current = navigation.locator("a[aria-current]");
    assert.deepEqual(await current.evaluateAll((links) => links.map((link) => link.getAttribute("href"))), ["/gps"]);
    await navigation.getByRole("link", { name: /Settings/ }).click();
    await page.waitForURL("**/settings");
    assert.equal(await page.evaluate(() => window.loadedOnce), true);
    // The start page's own socket closes with it; the frame's stays open across the pages.
    await eventually(
      () => startSockets.filter((socket) => !socket.isClosed()).length === 1,
      "one socket of the start page's moment still open",
    );
    await context.close();
  });

  test("an unknown path shows the not-found page inside the frame", async () => {
    const { context, page } = await desktopPage();
    await page.goto("/login");
    await signIn(page, "admin", service.password);
    await page.goto("/nowhere/at/all");
    await page.getByRole("heading", { name: "Page not found" }).waitFor();
    // The navigation waits for the user's role, which may come after the page itself.
    await page.getByText("There is no page at /nowhere/at/all.").waitFor();
    await page.getByRole("navigation", { name: "Main navigation" }).waitFor();
    await context.close();
  });

  test("Log out leads to the sign-in page without a request", async () => {
    const { context, page } = await desktopPage();
    // The start page goes on loading after sign-in (the greeting of each socket reloads it, a
    // second load a second after the first), so what counts is the page's own calls from the
    // moment of the click on, not the network from some quiet moment.
    await page.addInitScript(() => {
      const calls = (window.serviceCalls = []);
      const send = window.fetch.bind(window);
      window.fetch = (input, init) => {
        calls.push(input instanceof Request ? input.url : String(input));
        return send(input, init);
      };
    });
    await page.goto("/login");
    await signIn(page, "manager", service.password);
    const logOut = page.getByRole("button", { name: "Log out" });
    // On the button itself, so it runs before the frame's handler, which React calls from the root.
    await logOut.evaluate((button) =>
      button.addEventListener("click", () => (window.callsBeforeLogOut = window.serviceCalls.length), { once: true }),
    );
    await logOut.click();
    await page.waitForURL("**/login");
    await page.getByRole("heading", { name: "Secure sign in" }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("teskar_token")), null);
    const { before, after } = await page.evaluate(() => ({
      before: window.serviceCalls.slice(0, window.callsBeforeLogOut),
      after: window.serviceCalls.slice(window.callsBeforeLogOut),
    }));
    // The check can only fail if the page's calls were seen at all.
    assert.ok(
      before.some((url) => url === `${service.apiUrl}/auth/me`),
      before.join(", "),
    );
    assert.deepEqual(
      after.filter((url) => url.startsWith(service.origin)),
      [],
    );
    await context.close();
  });

  test("the theme switch stores the theme, and a reload keeps it", async () => {
    const { context, page } = await desktopPage();
    await page.goto("/login");
    await signIn(page, "supervisor", service.password);
    const themeSwitch = page.getByRole("button", { name: /Switch to day mode/ });
    await themeSwitch.waitFor();
    await page.waitForLoadState("networkidle");
    assert.equal(await page.locator(".app").getAttribute("class"), "app night");

    const [put] = await Promise.all([
      page.waitForResponse(
        (answer) => answer.url().endsWith("/api/v1/preferences/me") && answer.request().method() === "PUT",
      ),
      themeSwitch.click(),
    ]);
    assert.equal(put.status(), 200);
    assert.deepEqual(Object.keys(put.request().postDataJSON()).sort(), [
      "compact_mode",
      "language",
      "receive_eos_email",
      "theme",
      "timezone",
    ]);
    assert.equal(put.request().postDataJSON().theme, "day");
    assert.equal(await page.locator(".app").getAttribute("class"), "app day");

    await page.evaluate(() => localStorage.removeItem("teskar_theme"));
    await page.reload();
    await page.getByRole("button", { name: /Switch to night mode/ }).waitFor();
    assert.equal(await page.locator(".app").getAttribute("class"), "app day");
    assert.equal(await page.evaluate(() => localStorage.getItem("teskar_theme")), "day");
    await context.close();
  });
});

describe("first load", () => {
  // Each framed page's path and the chunk of its screen.
  const FRAMED_PAGES = {
    "/": "DashboardPage",
    "/inbox": "InboxPage",
    "/dispatch": "DispatchPage",
    "/sos": "SosPage",
    "/gps": "GpsPage",
    "/roster": "RosterPage",
    "/reports/new": "ReportFormPage",
    "/follow-up": "FollowUpQueuePage",
    "/reports": "ReportsPage",
    "/end-of-shift": "EndOfShiftPage",
    "/admin/users": "UserManagementPage",
    "/admin/sites": "SiteManagementPage",
    "/admin/categories": "CategoryManagementPage",
    "/settings": "SettingsPage",
    "/report-detail": "ReportDetailPage",
  };

  // The application's scripts a page asks for, up to its first request to the service's routes
  // (the map library comes from its CDN when the map is drawn).
  function scriptsBeforeFirstRoute(page) {
    const scripts = [];
    let routed = false;
    page.on("request", (request) => {
      if (request.url().startsWith(service.apiUrl)) routed = true;
      else if (!routed && request.resourceType() === "script" && request.url().startsWith(WEB_ORIGIN))
        scripts.push(new URL(request.url()).pathname);
    });
    return { scripts, routed: () => routed };
  }

  // The scripts a served document names: its module script and its module preloads (as
  // served: the page's scripts add preload links of their own later).
  async function scriptsNamedBy(response) {
    const html = await response.text();
    return [
      ...html.matchAll(/<script type="module"[^>]* src="([^"]+)"/g),
      ...html.matchAll(/<link rel="modulepreload"[^>]* href="([^"]+)"/g),
    ].map((found) => new URL(found[1], WEB_ORIGIN).pathname);
  }

  test("a page opened signed in needs no script beyond those its document names", async () => {
    const token = await login(service, "admin");
    for (const [path, screen] of Object.entries(FRAMED_PAGES)) {
      const context = await desktopContext(browser, service);
      await context.addInitScript((stored) => localStorage.setItem("teskar_token", stored), token);
      const page = await context.newPage();
      const seen = scriptsBeforeFirstRoute(page);
      const named = await scriptsNamedBy(await page.goto(path));
      await eventually(seen.routed, `the first request of ${path}`);
      // The document names the frame's and the page's chunks, which come before the first request.
      for (const chunk of ["AppShell", screen]) {
        assert.ok(
          named.some((script) => script.includes(`/${chunk}-`)),
          `${path}: ${chunk} named`,
        );
        assert.ok(
          seen.scripts.some((script) => script.includes(`/${chunk}-`)),
          `${path}: ${chunk} fetched`,
        );
      }
      assert.deepEqual(
        seen.scripts.filter((script) => !named.includes(script)),
        [],
        path,
      );
      await context.close();
    }
  });

  test("signing in draws the dashboard with the scripts the sign-in document named", async () => {
    const context = await desktopContext(browser, service);
    const page = await context.newPage();
    const named = await scriptsNamedBy(await page.goto("/login"));
    await page.getByRole("button", { name: "Sign in" }).waitFor();
    await page.waitForLoadState("networkidle");
    const later = [];
    page.on("request", (request) => {
      if (request.resourceType() === "script" && request.url().startsWith(WEB_ORIGIN))
        later.push(new URL(request.url()).pathname);
    });
    // An officer: the command roles' alarm overlay brings a chunk of its own.
    await signIn(page, "staff", service.password);
    await page.getByRole("heading", { name: "Operational Dashboard" }).waitFor();
    assert.ok(
      named.some((script) => script.includes("/DashboardPage-")),
      "the sign-in document names the dashboard",
    );
    assert.deepEqual(
      later.filter((script) => !named.includes(script)),
      [],
    );
    await context.close();
  });
});
