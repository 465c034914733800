// The service's own API documentation pages: the password-flow form signs in, and the pages
// load nothing from beyond the service.
import assert from "node:assert/strict";
import { test } from "node:test";
import { apiOk, login } from "./support/api.mjs";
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

/** A context that records every request and lets none leave the service's address. */
async function loopbackContext() {
  const context = await browser.newContext();
  const outside = [];
  const answers = [];
  await context.route(
    (url) => url.hostname !== "127.0.0.1",
    (route) => {
      outside.push(route.request().url());
      return route.abort();
    },
  );
  context.on("response", (response) => answers.push(`${response.status()} ${response.url()}`));
  return { context, outside, answers };
}

// Browsers send the form's characters unencoded where the format allows; "&", "=" and "+"
// mean something there, every other character stands for itself.
const PASSWORD = "night!~'()*:@$,;/?é漢";

test("/docs signs in with a password of special characters and runs /auth/me, all on the loopback address", async () => {
  const admin = await login(service, "admin");
  await apiOk(service, admin, "POST", "/users", {
    username: "docs.reader",
    password: PASSWORD,
    role: "dispatcher",
    must_reset_password: false,
  });
  const { context, outside, answers } = await loopbackContext();
  const page = await context.newPage();
  const origin = `http://127.0.0.1:${service.port}`;
  await page.goto(`${origin}/docs`);
  await page.getByRole("button", { name: "Authorize" }).first().click();
  const dialog = page.locator(".modal-ux");
  await dialog.locator("#oauth_username").fill("docs.reader");
  await dialog.locator("#oauth_password").fill(PASSWORD);
  const granted = page.waitForResponse((response) => response.url() === `${origin}/api/v1/auth/token`);
  await dialog.locator("button.authorize").click();
  assert.equal((await granted).status(), 200);
  await dialog.locator("button", { hasText: "Logout" }).waitFor();
  await dialog.locator("button.close-modal").click();

  const operation = page.locator(".opblock-get", { has: page.locator('[data-path="/api/v1/auth/me"]') });
  await operation.locator(".opblock-summary").click();
  await operation.getByRole("button", { name: "Try it out" }).click();
  const me = page.waitForResponse((response) => response.url() === `${origin}/api/v1/auth/me`);
  await operation.getByRole("button", { name: "Execute" }).click();
  const answer = await me;
  assert.equal(answer.status(), 200);
  assert.equal((await answer.json()).username, "docs.reader");
  await operation.locator(".live-responses-table .response-col_status", { hasText: "200" }).waitFor();

  assert.deepEqual(outside, []);
  assert.ok(
    answers.some((line) => line === `200 ${origin}/docs/favicon-32x32.png`),
    answers.join("\n"),
  );
  assert.deepEqual(
    answers.filter((line) => !/^2\d\d /.test(line)),
    [],
  );
  await context.close();
});

test("/redoc shows its logo from the service", async () => {
  const { context, outside, answers } = await loopbackContext();
  const page = await context.newPage();
  const origin = `http://127.0.0.1:${service.port}`;
  await page.goto(`${origin}/redoc`);
  const logo = page.locator('img[alt="redocly logo"]');
  await logo.waitFor();
  await page.waitForFunction((image) => image.complete && image.naturalWidth > 0, await logo.elementHandle());
  assert.equal(await logo.getAttribute("src"), "/redoc/logo-mini.svg");
  assert.deepEqual(outside, []);
  assert.deepEqual(
    answers.filter((line) => !/^2\d\d /.test(line)),
    [],
  );
  await context.close();
});
