// An ordinary browser: no desktop bridge, so the built-in loopback addresses and no gate check.
// Needs port 8765 to itself (ctest runs it under the port8765 lock).
import assert from "node:assert/strict";
import { test } from "node:test";
import { eventually, newWebContext, signIn } from "./support/browser.mjs";
import { openSuite } from "./support/suite.mjs";

const { service, browser } = await openSuite({ service: { port: 8765 } });

test("a plain browser sends no health request and signs in against 127.0.0.1:8765", async () => {
  const context = await newWebContext(browser);
  const page = await context.newPage();
  const requests = [];
  page.on("request", (request) => requests.push(request.url()));
  const sockets = [];
  page.on("websocket", (socket) => sockets.push(socket.url()));

  await page.goto("/login");
  await page.getByRole("heading", { name: "Secure sign in" }).waitFor();
  assert.equal(await page.evaluate(() => typeof window.desktopHost), "undefined");
  await signIn(page, "staff", service.password);
  await page.waitForFunction(() => document.querySelector(".topbar-user")?.textContent === "staff");
  await eventually(() => sockets.length > 0, "the frame's socket");

  assert.deepEqual(
    requests.filter((url) => url.endsWith("/health")),
    [],
  );
  assert.ok(requests.includes("http://127.0.0.1:8765/api/v1/auth/login"));
  assert.ok(requests.includes("http://127.0.0.1:8765/api/v1/auth/me"));
  // The frame's socket, and the start page's own.
  for (const url of sockets) assert.match(url, /^ws:\/\/127\.0\.0\.1:8765\/api\/v1\/ws\/operations\?token=/);
  await context.close();
});
