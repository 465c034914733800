// How a signed-in page lives on: expiring tokens and a service that restarts under it.
import assert from "node:assert/strict";
import { createHmac } from "node:crypto";
import { after, before, describe, test } from "node:test";
import { desktopProfile, eventually, launchBrowser, newWebContext, signIn } from "./support/browser.mjs";
import { startService } from "./support/service.mjs";

let service;
let browser;

before(async () => {
  service = await startService();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await service?.close();
});

const base64url = (value) => Buffer.from(typeof value === "string" ? value : JSON.stringify(value)).toString("base64url");

// An access token as the service signs them, with the installation's key.
async function accessToken({ username, role, expiresInSeconds }) {
  const now = Math.floor(Date.now() / 1000);
  const unsigned = `${base64url({ alg: "HS256", typ: "JWT" })}.${base64url({ sub: username, role, iat: now, exp: now + expiresInSeconds })}`;
  const signature = createHmac("sha256", await service.signingKey()).update(unsigned).digest("base64url");
  return `${unsigned}.${signature}`;
}

async function pageWithToken(token) {
  const context = await newWebContext(browser, { desktop: { profile: desktopProfile(service.apiUrl) } });
  await context.addInitScript((stored) => {
    if (!sessionStorage.getItem("token-placed")) {
      localStorage.setItem("teskar_token", stored);
      sessionStorage.setItem("token-placed", "1");
    }
  }, token);
  return { context, page: await context.newPage() };
}

describe("expired tokens", () => {
  test("a token that expires while the frame is open leads to the sign-in page", async () => {
    // Long enough for the frame to load on a busy machine, short enough to wait for.
    const token = await accessToken({ username: "admin", role: "super-admin", expiresInSeconds: 25 });
    const { context, page } = await pageWithToken(token);
    const socketCloses = [];
    page.on("websocket", (socket) => socket.on("close", () => socketCloses.push(Date.now())));
    await page.goto("/");
    await page.waitForFunction(() => document.querySelector(".topbar-user")?.textContent === "admin");
    assert.equal(new URL(page.url()).pathname, "/");

    await page.waitForURL("**/login", { timeout: 60_000 });
    await page.getByRole("heading", { name: "Secure sign in" }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("teskar_token")), null);
    assert.equal(socketCloses.length, 1);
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

describe("service restart", () => {
  test("the frame reconnects about 3 s after the service answers again and reloads the inbox", async () => {
    const context = await newWebContext(browser, { desktop: { profile: desktopProfile(service.apiUrl) } });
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
    await signIn(page, "dispatcher", service.password);
    await page.waitForFunction(() => document.querySelector(".topbar-user")?.textContent === "dispatcher");
    await eventually(() => opened.length > 0 && opened[0].frames.length > 0, "the frame's socket");
    assert.equal(opened.length, 1);

    await service.stop();
    await eventually(() => opened[0].socket.isClosed(), "the socket to close");
    await page.waitForTimeout(4_000);
    await service.start();
    const healthyAt = Date.now();

    const live = () => opened.find((entry) => entry !== opened[0] && !entry.socket.isClosed() && entry.frames.length > 0);
    const deadline = healthyAt + 8_000;
    while (!live() && Date.now() < deadline) await page.waitForTimeout(100);
    const connected = live();
    assert.ok(connected, "no new socket after the service came back");
    assert.ok(connected.at - healthyAt <= 5_000, `the new socket came ${connected.at - healthyAt} ms after /health`);
    assert.match(connected.frames[0], /"type":"connected"/);
    await eventually(() => inboxRequests.some((at) => at >= connected.at), "the inbox to reload after reconnecting");
    assert.equal(await page.locator(".topbar-user").textContent(), "dispatcher");
    await context.close();
  });
});
