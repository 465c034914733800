// The service's own API documentation page: its password-flow form signs in.
import assert from "node:assert/strict";
import { test } from "node:test";
import { openSuite } from "./support/suite.mjs";

const { service, browser } = await openSuite();

test("the /docs sign-in form gets a token from /api/v1/auth/token and authorizes requests", async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  const origin = `http://127.0.0.1:${service.port}`;
  await page.goto(`${origin}/docs`);
  await page.getByRole("button", { name: "Authorize" }).first().click();

  const dialog = page.locator(".modal-ux");
  await dialog.locator("#oauth_username").fill("dispatcher");
  await dialog.locator("#oauth_password").fill("not the password");
  let answer = page.waitForResponse((response) => response.url() === `${origin}/api/v1/auth/token`);
  await dialog.locator("button.authorize").click();
  assert.equal((await answer).status(), 401);

  await dialog.locator("#oauth_password").fill(service.password);
  answer = page.waitForResponse((response) => response.url() === `${origin}/api/v1/auth/token`);
  await dialog.locator("button.authorize").click();
  const granted = await answer;
  assert.equal(granted.status(), 200);
  const { access_token: token, token_type: type } = await granted.json();
  assert.equal(type, "bearer");
  await dialog.locator("button", { hasText: "Logout" }).waitFor();

  // The token the page holds is one the service accepts.
  const me = await fetch(`${origin}/api/v1/auth/me`, { headers: { Authorization: `Bearer ${token}` } });
  assert.equal(me.status, 200);
  assert.equal((await me.json()).username, "dispatcher");
  await context.close();
});
