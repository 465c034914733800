// Debian's Chromium, headless, with the built web interface answered under
// http://localhost:3000 (an origin the service admits) by request routing, in the order the
// desktop program serves its embedded files: path, path.html, path/index.html, index.html.
import { existsSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { extname, join, normalize, resolve } from "node:path";
import { chromium } from "playwright-core";
import { repoRoot } from "./service.mjs";

export const WEB_ORIGIN = "http://localhost:3000";
export const distDir = process.env.TESKAR_WEB_DIST || join(repoRoot, "apps/web/dist");

const CHROMIUM = process.env.TESKAR_CHROMIUM || "/usr/bin/chromium";
// Without the background-networking flags Chromium keeps calling out to the closed network.
const CHROMIUM_FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

const CONTENT_TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".txt": "text/plain; charset=utf-8",
};

/** A fresh headless browser (Playwright gives each launch its own new profile folder). */
export function launchBrowser() {
  if (!existsSync(join(distDir, "index.html"))) {
    throw new Error(`no web build at ${distDir}: run npm run build in apps/web`);
  }
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_FLAGS });
}

async function fileOf(root, path) {
  const file = resolve(root, normalize(path));
  if (!file.startsWith(resolve(root))) return null;
  try {
    return { body: await readFile(file), type: CONTENT_TYPES[extname(file)] ?? "application/octet-stream" };
  } catch {
    return null;
  }
}

/** The file the desktop program would answer for `pathname` out of `root`. */
export async function resolveAsset(root, pathname) {
  let path = decodeURIComponent(pathname.replace(/\/$/, "")).replace(/^\//, "");
  if (path === "") path = "index.html";
  for (const candidate of [path, `${path}.html`, `${path}/index.html`, "index.html"]) {
    const found = await fileOf(root, candidate);
    if (found) return found;
  }
  throw new Error(`no index.html under ${root}`);
}

/**
 * A browser context whose pages load the web build from WEB_ORIGIN. `extra` maps paths to
 * documents of the test's own (fixtures). With `desktop` the pages get `desktopHost` like the
 * desktop window's, answering `desktop.profile` for desktop_context; an update answers
 * `desktop.restored`, or, with `desktop.shell` (`{ standaloneApiUrl }`), is checked, refused
 * and answered as the desktop program does (see desktopHostScript).
 */
export async function newWebContext(browser, { desktop, extra = {}, ...options } = {}) {
  const context = await browser.newContext({ baseURL: WEB_ORIGIN, ...options });
  // A grant for the origin replaces the permissions given with the options there: they are
  // granted again beside it.
  await context.grantPermissions([...(options.permissions ?? []), "local-network-access"], { origin: WEB_ORIGIN });
  await context.route(`${WEB_ORIGIN}/**`, async (route) => {
    const { pathname } = new URL(route.request().url());
    if (extra[pathname] !== undefined) {
      return route.fulfill({ status: 200, contentType: "text/html; charset=utf-8", body: extra[pathname] });
    }
    const { body, type } = await resolveAsset(distDir, pathname);
    return route.fulfill({ status: 200, contentType: type, body });
  });
  if (desktop) await context.addInitScript(desktopHostScript, desktop);
  return context;
}

/** A desktop profile naming `apiUrl`. */
export function desktopProfile(apiUrl, mode = "standalone") {
  return {
    version: "1.0.0",
    connection_mode: mode,
    api_url: apiUrl,
    ws_url: "",
    site_server_url: mode === "site_server" ? apiUrl : "",
    data_directory: "/tmp/teskar-desktop",
    config_path: "/tmp/teskar-desktop/desktop-client-config.json",
    api_running: mode === "standalone",
    configuration_locked: true,
  };
}

// Runs in the page before its own scripts, as the desktop shell's bridge does: a frozen,
// non-configurable `desktopHost` whose failures are plain text. The calls are kept for the test.
// The profile lives as long as the page: a new page load starts again from `profile`.
function desktopHostScript({ profile, restored, shell }) {
  const calls = [];
  let current = profile;
  // The desktop program's update command: its argument checks, its refusals (plain text) and
  // its answer, the profile as desktop_context reports it after the change.
  const shellUpdate = (args) => {
    const command = "update_desktop_connection_config";
    const argumentError = (key, problem) => `invalid args \`${key}\` for command \`${command}\`: ${problem}`;
    if (typeof args !== "object" || args === null || Array.isArray(args)) {
      throw `invalid args for command \`${command}\`: the arguments must be a JSON object`;
    }
    for (const [key, type] of [
      ["connectionMode", "string"],
      ["siteServerUrl", "string"],
      ["configurationLocked", "boolean"],
      ["administratorConfirmed", "boolean"],
    ]) {
      if (!(key in args)) throw argumentError(key, `missing required key ${key}`);
      if (typeof args[key] !== type) throw argumentError(key, `expected a ${type}`);
    }
    const mode = args.connectionMode;
    if (mode !== "standalone" && mode !== "site_server") {
      throw `Unknown connection mode "${mode}"; choose standalone or site_server.`;
    }
    if (current.configuration_locked && !args.administratorConfirmed) {
      throw "The desktop connection settings are locked; administrator confirmation is required to change them.";
    }
    const siteServerUrl = mode === "site_server" ? normalizeSiteServerUrl(args.siteServerUrl) : "";
    const apiUrl = mode === "standalone" ? shell.standaloneApiUrl : siteServerUrl;
    const wsBase = apiUrl
      .replace(/^https:\/\//, "wss://")
      .replace(/^http:\/\//, "ws://")
      .replace(/\/+$/, "");
    return {
      ...current,
      connection_mode: mode,
      api_url: apiUrl,
      ws_url: `${wsBase}/ws/operations`,
      site_server_url: siteServerUrl,
      api_running: mode === "standalone",
      configuration_locked: args.configurationLocked,
    };
  };
  // The desktop program's check and completion of a typed site-server address.
  const normalizeSiteServerUrl = (typed) => {
    const address = typed.replace(/^[ \t\n\v\f\r]+|[ \t\n\v\f\r]+$/g, "");
    if (!/^https:\/\//i.test(address)) throw "Site Server Mode requires an https:// address.";
    const rest = address.slice("https://".length);
    if (/[?#]/.test(rest)) throw "The site-server address must not contain a query string or a fragment.";
    const slash = rest.indexOf("/");
    const authority = slash === -1 ? rest : rest.slice(0, slash);
    let path = slash === -1 ? "" : rest.slice(slash);
    if (authority.includes("@")) throw "The site-server address must not contain a user name.";
    let host = authority;
    let port = "";
    const colon = authority.lastIndexOf(":");
    if (colon !== -1 && !authority.slice(colon).includes("]")) {
      host = authority.slice(0, colon);
      port = authority.slice(colon + 1);
      if (!/^\d{1,5}$/.test(port) || Number(port) < 1 || Number(port) > 65535) {
        throw "The site-server address has an invalid port.";
      }
    }
    if (host === "") throw "The site-server address must name a host.";
    const label = /^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$/;
    const hostName = host.length <= 253 && host.split(".").every((part) => label.test(part));
    if (!hostName && !/^\[[0-9A-Fa-f:.]+\]$/.test(host)) throw "The site-server address has an invalid host name.";
    if (!/^(?:[A-Za-z0-9\-._~!$&'()*+,;=:@/]|%[0-9A-Fa-f]{2})*$/.test(path)) {
      throw "The site-server address contains characters that are not allowed in an address.";
    }
    path = path.replace(/\/+$/, "");
    const base = `https://${host.toLowerCase()}${port ? `:${port}` : ""}${path}`;
    return path.endsWith("/api/v1") ? base : `${base}/api/v1`;
  };
  const invoke = (command, args) => {
    calls.push({ command, args: args === undefined ? null : JSON.parse(JSON.stringify(args)) });
    if (command === "desktop_context") return Promise.resolve(current);
    if (command === "update_desktop_connection_config" && shell) {
      try {
        current = shellUpdate(args);
        return Promise.resolve(current);
      } catch (refusal) {
        return Promise.reject(refusal);
      }
    }
    if (command === "update_desktop_connection_config" && restored) {
      current = restored;
      return Promise.resolve(current);
    }
    return Promise.reject(`Command ${command} is not available`);
  };
  Object.defineProperty(window, "desktopCalls", { value: calls });
  Object.defineProperty(window, "desktopHost", {
    value: Object.freeze({ invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
}

// The product marks are logotypes, which have no contrast requirement (WCAG 1.4.3); they are
// hidden from assistive technology and keep their brand colours.
const LOGOTYPES = [".brand-mark", ".desktop-startup-mark"];

/** Runs axe-core in `page` and answers its violations as axe-core reports them. */
export async function axeResults(page) {
  const require = createRequire(import.meta.url);
  await page.addScriptTag({ path: require.resolve("axe-core/axe.min.js") });
  const result = await page.evaluate(
    (exclude) => window.axe.run({ include: [document], exclude: exclude.map((selector) => [selector]) }),
    LOGOTYPES,
  );
  return result.violations;
}

/** Runs axe-core in `page` and answers its violations (rule id and the offending nodes). */
export async function axeViolations(page) {
  return (await axeResults(page)).map((violation) => ({
    id: violation.id,
    nodes: violation.nodes.map((node) => node.target.join(" ")),
  }));
}

/** Signs in on the sign-in page with `username` and `password` and waits for the frame. */
export async function signIn(page, username, password) {
  await page.getByLabel("Username").fill(username);
  await page.getByLabel("Password").fill(password);
  await page.getByRole("button", { name: "Sign in" }).click();
  await page.getByRole("navigation", { name: "Main navigation" }).waitFor();
}

/** Gives the page's context a faked clock that stands still until the test moves it. */
export async function stopClock(page) {
  const now = Date.now();
  await page.clock.install({ time: now });
  await page.clock.pauseAt(now + 1_000);
}

/**
 * Drives a start-up gate whose service at `origin` is down through all `tries` health checks
 * with the page's stopped clock (stopClock before loading), one pause of `pauseMs` at a time
 * once each try has failed; the clock runs on after the failure screen. Answers the start-up
 * messages shown after each failed try.
 */
export async function runGateToFailure(page, origin, tries, pauseMs) {
  let failed = 0;
  page.on("requestfailed", (request) => {
    if (request.url() === `${origin}/health`) failed += 1;
  });
  const status = page.locator(".desktop-startup-card [role='status']");
  const messages = [];
  for (let n = 0; n < tries; n += 1) {
    const deadline = Date.now() + 60_000;
    while (failed < n + 1) {
      if (Date.now() > deadline) throw new Error(`try ${n + 1} of ${tries} to ${origin}/health never failed`);
      // A slow page load can outlast the clock's first second: React's timers for the gate's
      // first draw then wait on the stopped clock. No pause of the gate's is due before its
      // first try, so the clock may run on until then.
      if (n === 0) await page.clock.runFor(50);
      await page.waitForTimeout(10);
    }
    if (n === tries - 1) break;
    // Polled from here: the page's own timers and animation frames are faked.
    const attempt = ` · attempt ${n + 1} of ${tries}`;
    await eventually(
      async () => (await status.textContent()).includes(attempt),
      async () => `"${attempt}" (${failed} failed tries; shown: ${await status.textContent()})`,
    );
    messages.push(await status.textContent());
    await page.clock.runFor(pauseMs);
  }
  await page.getByRole("button", { name: "Retry connection" }).waitFor();
  // Time flows again for what follows (React's Suspense and axe-core use timers too).
  await page.clock.resume();
  return messages;
}

/**
 * Waits until no load of the page is running or waiting its turn (nothing marked
 * `aria-busy="true"`) and the network is quiet.
 */
export async function settled(page) {
  await page.waitForFunction(() => document.querySelector("[aria-busy='true']") === null, null, { timeout: 60_000 });
  await page.waitForLoadState("networkidle");
}

/**
 * Whether `locator`'s element shows whole in the window: inside the viewport, below the frame's
 * sticky top bar, and inside every box that scrolls it (a sticky detail panel).
 */
export function inView(locator) {
  return locator.evaluate((element) => {
    const { top, bottom } = element.getBoundingClientRect();
    let shownFrom = document.querySelector(".topbar")?.getBoundingClientRect().bottom ?? 0;
    let shownTo = window.innerHeight;
    for (let box = element.parentElement; box && box !== document.body; box = box.parentElement) {
      if (getComputedStyle(box).overflowY === "visible") continue;
      const edges = box.getBoundingClientRect();
      shownFrom = Math.max(shownFrom, edges.top);
      shownTo = Math.min(shownTo, edges.bottom);
    }
    return top >= shownFrom && bottom <= shownTo;
  });
}

/** Waits until `condition()` holds, for at most `timeoutMs`. */
export async function eventually(condition, what, timeoutMs = 30_000) {
  const deadline = Date.now() + timeoutMs;
  while (!(await condition())) {
    if (Date.now() > deadline) {
      throw new Error(`timed out waiting for ${typeof what === "function" ? await what() : what}`);
    }
    await new Promise((done) => setTimeout(done, 50));
  }
}

/**
 * Presses Tab until the focus leaves the page's `main`; answers every stop on the way: its name
 * (aria-label, else its label's text, else its own text), `choice` (the `strong` text of a
 * directory entry) and whether a focus indicator shows. `atStop(stop)` may act on the focused
 * control (type into it, press Enter) before the next Tab.
 */
export async function tabThroughMain(page, atStop = async () => {}, limit = 150) {
  const stops = [];
  for (let n = 0; n < limit; n += 1) {
    await page.keyboard.press("Tab");
    const stop = await page.evaluate(() => {
      const element = document.activeElement;
      if (!element?.closest("main")) return null;
      const style = getComputedStyle(element);
      const name =
        element.getAttribute("aria-label") || element.closest("label")?.textContent || element.textContent || "";
      return {
        name: name.trim(),
        choice: element.querySelector("strong")?.textContent ?? null,
        visible: style.outlineStyle !== "none" || style.boxShadow !== "none",
      };
    });
    if (!stop) return stops;
    stops.push(stop);
    await atStop(stop);
  }
  throw new Error(`the focus stayed in the page's content for ${limit} presses of Tab`);
}

/**
 * What a long list or table (`rows`: the locator of the element whose children are its rows)
 * shows in its part in view: for points 16 px apart down the middle of that part, `blank` counts
 * those on a spacer (a row not drawn) and `texts` holds the text of each drawn row met, in order;
 * `drawn` is the number of rows drawn, `height` the rows' element's full height (scrolled
 * out of view too) and `rowHeight` the mean height of the drawn rows with the space between
 * them.
 */
export function rowsInView(rows) {
  return rows.evaluate((element) => {
    const box = element.getBoundingClientRect();
    let top = Math.max(box.top, 0);
    let bottom = Math.min(box.bottom, window.innerHeight);
    for (let node = element.parentElement; node; node = node.parentElement) {
      if (getComputedStyle(node).overflowY === "visible") continue;
      const clip = node.getBoundingClientRect();
      top = Math.max(top, clip.top);
      bottom = Math.min(bottom, clip.bottom);
    }
    const drawn = [...element.children].filter((child) => !child.hasAttribute("data-spacer"));
    const texts = [];
    let blank = 0;
    for (let y = top + 1; y < bottom - 1; y += 16) {
      const hit = document.elementFromPoint(box.left + box.width / 2, y);
      const row = [...element.children].find((child) => child.contains(hit));
      if (row?.hasAttribute("data-spacer")) blank += 1;
      else if (row && texts.at(-1) !== row.textContent) texts.push(row.textContent);
    }
    const span = drawn.length > 1 ? drawn.at(-1).getBoundingClientRect().top - drawn[0].getBoundingClientRect().top : 0;
    return {
      blank,
      texts,
      drawn: drawn.length,
      height: element.scrollHeight,
      rowHeight: drawn.length > 1 ? span / (drawn.length - 1) : box.height,
    };
  });
}
