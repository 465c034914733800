// How a signed-in page lives on: expiring tokens and a service that restarts under it.
import assert from "node:assert/strict";
import { createHmac } from "node:crypto";
import { describe, test } from "node:test";
import { WEB_ORIGIN, eventually, signIn } from "./support/browser.mjs";
import { desktopContext, openSuite } from "./support/suite.mjs";

const { service, browser } = await openSuite();

const base64url = (value) =>
  Buffer.from(typeof value === "string" ? value : JSON.stringify(value)).toString("base64url");

// An access token as the service signs them, with the installation's key.
async function accessToken({ username, role, expiresInSeconds }) {
  const now = Math.floor(Date.now() / 1000);
  const unsigned = `${base64url({ alg: "HS256", typ: "JWT" })}.${base64url({ sub: username, role, iat: now, exp: now + expiresInSeconds })}`;
  const signature = createHmac("sha256", await service.signingKey())
    .update(unsigned)
    .digest("base64url");
  return `${unsigned}.${signature}`;
}

async function pageWithToken(token) {
  const context = await desktopContext(browser, service, { token });
  return { context, page: await context.newPage() };
}

describe("expired tokens", () => {
  test("a token that expires while the frame is open leads to the sign-in page", async () => {
    // Long enough for the frame to load on a busy machine, short enough to wait for.
    // An officer: the command roles' alarm overlay would add a socket of its own.
    const token = await accessToken({ username: "staff", role: "staff", expiresInSeconds: 25 });
    const { context, page } = await pageWithToken(token);
    const sockets = [];
    page.on("websocket", (socket) => {
      const entry = { closes: 0 };
      socket.on("close", () => (entry.closes += 1));
      sockets.push(entry);
    });
    await page.goto("/");
    await page.waitForFunction(() => document.querySelector(".topbar-user")?.textContent === "staff");
    assert.equal(new URL(page.url()).pathname, "/");
    // The frame's socket and the start page's own.
    await eventually(() => sockets.length === 2, "the page's sockets");

    await page.waitForURL("**/login", { timeout: 60_000 });
    await page.getByRole("heading", { name: "Secure sign in" }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("teskar_token")), null);
    // Each closed once, and none was opened again with the expired token.
    assert.deepEqual(sockets, [{ closes: 1 }, { closes: 1 }]);
    await context.close();
  });

  test("an already expired token leads to the sign-in page at once", async () => {
    const token = await accessToken({ username: "admin", role: "super-admin", expiresInSeconds: -60 });
    const { context, page } = await pageWithToken(token);
    const sockets = [];
    page.on("websocket", (socket) => sockets.push(socket));
    await page.goto("/settings");
    await page.waitForURL("**/login", { timeout: 10_000 });
    await page.getByRole("heading", { name: "Secure sign in" }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("teskar_token")), null);
    assert.equal(sockets.length, 0);
    await context.close();
  });

  test("a token signed with another key is refused the same way", async () => {
    const unsigned = `${base64url({ alg: "HS256", typ: "JWT" })}.${base64url({ sub: "admin", role: "super-admin", exp: 4102444800 })}`;
    const forged = `${unsigned}.${createHmac("sha256", "not-the-key").update(unsigned).digest("base64url")}`;
    const { context, page } = await pageWithToken(forged);
    await page.goto("/");
    await page.waitForURL("**/login", { timeout: 10_000 });
    await page.getByRole("heading", { name: "Secure sign in" }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("teskar_token")), null);
    await context.close();
  });
});

describe("a refused stored token", () => {
  test("leads to one load of the sign-in page, however many of the page's requests are refused", async () => {
    const unsigned = `${base64url({ alg: "HS256", typ: "JWT" })}.${base64url({ sub: "admin", role: "super-admin", exp: 4102444800 })}`;
    const forged = `${unsigned}.${createHmac("sha256", "not-the-key").update(unsigned).digest("base64url")}`;
    const { context, page } = await pageWithToken(forged);
    // Refused answers the page has acted on: reported once the caller has gone on with them.
    let refusalsHandled = 0;
    let refusalsIn;
    const threeMore = new Promise((done) => (refusalsIn = done));
    await context.exposeBinding("refusalHandled", () => {
      refusalsHandled += 1;
      if (refusalsHandled === 4) refusalsIn();
    });
    await context.addInitScript(() => {
      const fetched = window.fetch;
      window.fetch = async (...request) => {
        const answer = await fetched(...request);
        if (answer.status === 401) setTimeout(() => window.refusalHandled(), 0);
        return answer;
      };
    });
    // The frame's /auth/me is refused first; the dashboard's own requests are answered only once
    // the load of /login it started has begun, and that load is held until the page has acted
    // on three more refusals.
    let loginBegan;
    const loginBeginning = new Promise((begin) => (loginBegan = begin));
    await context.route(`${service.apiUrl}/**`, async (route) => {
      if (!route.request().url().endsWith("/auth/me")) await loginBeginning;
      await route.fallback();
    });
    const signInLoads = [];
    await context.route(`${WEB_ORIGIN}/login`, async (route) => {
      signInLoads.push(route.request());
      loginBegan();
      await threeMore;
      // A load the page cancelled by starting another is gone.
      await route.fallback().catch(() => {});
    });
    await page.goto("/");
    await page.getByRole("heading", { name: "Secure sign in" }).waitFor();
    // A document of /login loaded (the frame's own move there changes only the address).
    await page.waitForFunction(
      () =>
        performance.getEntriesByType("navigation")[0]?.name.endsWith("/login") && document.readyState === "complete",
      null,
      { timeout: 30_000 },
    );
    assert.equal(await page.evaluate(() => localStorage.getItem("teskar_token")), null);
    assert.equal(signInLoads.length, 1, `${signInLoads.length} loads of /login`);
    await context.close();
  });
});

describe("service restart", () => {
  test("the frame tries again 3 s after each close, and reconnects and reloads the inbox once the service is back", async () => {
    const context = await desktopContext(browser, service);
    // The page notes when each socket is made and closes, on its own clock: the test's view
    // of those moments comes late, and by different amounts, on a loaded machine.
    await context.addInitScript(() => {
      const Native = window.WebSocket;
      window.socketTimes = [];
      window.WebSocket = class extends Native {
        constructor(...args) {
          super(...args);
          const times = { socket: this, made: performance.now(), closed: null };
          window.socketTimes.push(times);
          this.addEventListener("close", () => (times.closed = performance.now()));
        }
      };
    });
    const page = await context.newPage();
    const opened = [];
    page.on("websocket", (socket) => {
      const entry = { at: Date.now(), socket, frames: [] };
      socket.on("framereceived", (frame) => entry.frames.push(String(frame.payload)));
      opened.push(entry);
    });
    const inboxRequests = [];
    page.on("request", (request) => {
      if (request.url() === `${service.apiUrl}/operations/inbox`) inboxRequests.push(Date.now());
    });
    await page.goto("/login");
    // An officer: the command roles' alarm overlay keeps a socket of its own.
    await signIn(page, "staff", service.password);
    await page.waitForFunction(() => document.querySelector(".topbar-user")?.textContent === "staff");
    // The start page listens on a socket of its own; on the settings page only the frame's stays.
    await eventually(() => opened.some((entry) => entry.frames.length > 0), "the frame's socket");
    await page
      .getByRole("navigation", { name: "Main navigation" })
      .getByRole("link", { name: /Settings/ })
      .click();
    await page.waitForURL("**/settings");
    const open = () => opened.filter((entry) => !entry.socket.isClosed());
    await eventually(() => open().length === 1, "only the frame's socket open");
    const [frameSocket] = open();
    const frameIndex = await page.evaluate(() =>
      window.socketTimes.findIndex((times) => times.socket.readyState === WebSocket.OPEN),
    );
    assert.ok(frameIndex >= 0);
    // Sockets made before the service stops (the start page's own, closed when it was left)
    // are no tries, whatever order the page made them in.
    const stoppedAt = await page.evaluate(() => performance.now());

    let closedAt;
    frameSocket.socket.on("close", () => (closedAt = Date.now()));
    const stopping = Date.now();
    await service.stop();
    await eventually(() => closedAt !== undefined, "the socket to close");
    const attempts = () => opened.filter((entry) => entry.at > stopping);
    await eventually(() => attempts().length > 0, "a try while the service is down", 30_000);
    await service.start();

    const live = () => attempts().find((entry) => !entry.socket.isClosed() && entry.frames.length > 0);
    await eventually(() => live() !== undefined, "a new socket after the service came back", 30_000);
    const connected = live();
    assert.match(connected.frames[0], /"type":"connected"/);
    // Timers never fire early, so on the page's clock each try comes at least 3 s after the
    // close before it, whatever the machine's load.
    const tries = await page.evaluate(
      ({ frame, since }) =>
        window.socketTimes
          .filter((times, index) => index === frame || times.made > since)
          .map(({ made, closed }) => ({ made, closed })),
      { frame: frameIndex, since: stoppedAt },
    );
    assert.ok(tries.length >= 2);
    tries.slice(1).forEach((attempt, n) => {
      assert.notEqual(tries[n].closed, null, `socket ${n} closed before try ${n + 1}`);
      assert.ok(
        attempt.made - tries[n].closed >= 2_990,
        `try ${n + 1} came ${attempt.made - tries[n].closed} ms after the close before it`,
      );
    });
    await eventually(() => inboxRequests.some((at) => at >= connected.at), "the inbox to reload after reconnecting");
    assert.equal(await page.locator(".topbar-user").textContent(), "staff");
    await context.close();
  });
});
