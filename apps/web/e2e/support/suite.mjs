// What a browser suite starts before its tests and stops after them (the built service, a
// headless Chromium, the seeded accounts' tokens), and the ways its pages are signed in: a
// desktop window holding a stored token, or the sign-in page itself.
import { after } from "node:test";
import { login } from "./api.mjs";
import { WEB_ORIGIN, desktopProfile, launchBrowser, newWebContext, signIn } from "./browser.mjs";
import { startService } from "./service.mjs";

/** The local-storage key the sign-in page stores the token under. */
export const TOKEN_KEY = "teskar_token";

/** The desktop window's default size, and a smaller laptop screen. */
export const VIEWPORTS = [
  { width: 1480, height: 940 },
  { width: 1280, height: 720 },
];

/**
 * Starts the suite: a service (`service`: startService's options, false for none), a browser
 * and a sign-in of each of `users` through the route. Call it with await at the top of the file:
 * whatever it started stops after the suite's tests (closing the browser closes every context),
 * or at once when the start fails. Further start-up work belongs in a `before` hook, which stops
 * these too should it fail. Answers `{ service, browser, tokens, tokenOf }`: `tokens` holds the
 * token of each of `users`; `tokenOf(username)` answers one from there, signing in once first.
 */
export async function openSuite({ service: serviceOptions = {}, users = [] } = {}) {
  const started = { service: null, browser: null };
  const close = async () => {
    await started.browser?.close();
    await started.service?.close();
  };
  const tokens = {};
  try {
    if (serviceOptions !== false) started.service = await startService(serviceOptions);
    started.browser = await launchBrowser();
    for (const username of users) tokens[username] = await login(started.service, username);
  } catch (error) {
    await close();
    throw error;
  }
  after(close);
  return {
    ...started,
    tokens,
    async tokenOf(username) {
      tokens[username] ??= await login(started.service, username);
      return tokens[username];
    },
  };
}

/**
 * A context of the desktop window on `service`: its desktop bridge names the service, in New
 * York time and US English, with `token` (when given) stored as the sign-in page stores it.
 * `options` go to newWebContext over these.
 */
export function desktopContext(browser, service, { token, ...options } = {}) {
  const storageState = token === undefined ? undefined : storedToken(token);
  return newWebContext(browser, {
    desktop: { profile: desktopProfile(service.apiUrl) },
    timezoneId: "America/New_York",
    locale: "en-US",
    ...(storageState && { storageState }),
    ...options,
  });
}

/** A context's storage state that holds `token` for the web origin. */
function storedToken(token) {
  return { cookies: [], origins: [{ origin: WEB_ORIGIN, localStorage: [{ name: TOKEN_KEY, value: token }] }] };
}

/** Loads the sign-in page in `page`, signs in as `username` and loads `path` (unless "/"). */
async function signInAndOpen(page, service, username, path) {
  await page.goto("/login");
  await signIn(page, username, service.password);
  if (path !== "/") await page.goto(path);
}

/**
 * A page of a new desktop context, signed in as `username` through the sign-in page, on `path`
 * (the start page when omitted). `options` go to desktopContext (viewport, geolocation…).
 */
export async function signedInPage(browser, service, username, { path = "/", ...options } = {}) {
  const context = await desktopContext(browser, service, options);
  const page = await context.newPage();
  await signInAndOpen(page, service, username, path);
  return { context, page };
}

/**
 * Like signedInPage, but an ordinary browser: no desktop bridge, so the page talks to its
 * built-in address 127.0.0.1:8765, which this context hands on to the service's own port (the
 * service needs no fixed port). Its sockets still go to 127.0.0.1:8765 (Playwright cannot route
 * them elsewhere): a suite using it holds ctest's port8765 lock.
 */
export async function plainSignedInPage(browser, service, username, { path = "/", ...options } = {}) {
  const context = await newWebContext(browser, { timezoneId: "America/New_York", locale: "en-US", ...options });
  await context.route("http://127.0.0.1:8765/**", (route) => {
    const address = new URL(route.request().url());
    address.port = String(service.port);
    return route.continue({ url: address.toString() });
  });
  const page = await context.newPage();
  await signInAndOpen(page, service, username, path);
  return { context, page };
}

/**
 * Loads `path` in `page`, which shows a document of the web origin already, as the user of
 * `token` (a sign-in through the route), with nothing else left in its local storage: one
 * window serves several accounts in turn without the sign-in page.
 */
export async function openSignedIn(page, token, path) {
  await page.evaluate(
    ({ key, stored }) => {
      localStorage.clear();
      localStorage.setItem(key, stored);
    },
    { key: TOKEN_KEY, stored: token },
  );
  await page.goto(path);
}
