// The settings page against the real service: tabs by role, preferences, e-mail settings with a
// local SMTP sink, health and backups, and the desktop connection panel with a desktop host
// that answers updates as the desktop program does.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { promisify } from "node:util";
import { apiOk, countRequests } from "./support/api.mjs";
import { axeViolations, desktopProfile, eventually, tabThroughMain } from "./support/browser.mjs";
import { startSmtpSink } from "./support/smtp.mjs";
import { desktopContext, openSignedIn, openSuite, plainSignedInPage } from "./support/suite.mjs";

const run = promisify(execFile);

// No credential vault on this service: a typed SMTP password cannot be stored.
const { service, browser, tokenOf } = await openSuite({ service: { credentialVault: false } });
let sink;
// One desktop window for the whole file, whose host answers updates as the desktop program
// does; each test signs in the account it needs (by its token) and loads the page afresh, and
// with it the host's first profile.
let desktopWindow;

before(async () => {
  sink = await startSmtpSink();
  const context = await desktopContext(browser, service, {
    desktop: { profile: desktopProfile(service.apiUrl), shell: { standaloneApiUrl: service.apiUrl } },
  });
  desktopWindow = await context.newPage();
  await desktopWindow.goto("/login");
});

after(() => sink?.close());

const SITE_SERVER = "https://teskar.example.test";

/**
 * The settings page of `username` in the desktop window, once its preferences are shown.
 * `beforeLoad(page)` runs just before the page loads.
 */
async function openSettings(username, { beforeLoad = async () => {} } = {}) {
  const page = desktopWindow;
  await page.unrouteAll();
  await page.emulateMedia({ colorScheme: "light" });
  await beforeLoad(page);
  await openSignedIn(page, await tokenOf(username), "/settings");
  await page.getByLabel("Appearance").waitFor();
  return page;
}

async function openTab(page, name) {
  await page.getByRole("tab", { name }).click();
  assert.equal(await page.getByRole("tab", { name }).getAttribute("aria-selected"), "true");
}

const tabLabels = (page) => page.getByRole("tab").allTextContents();
const errorLine = (page) => page.locator(".error.notice");
const successLine = (page) => page.locator("main > .success.notice");

const adminToken = () => tokenOf("admin");

describe("tabs by role", () => {
  test("staff, dispatcher and supervisor get only Preferences and request no administration route", async () => {
    for (const username of ["staff", "dispatcher", "supervisor"]) {
      let administration;
      const page = await openSettings(username, {
        beforeLoad: async (opened) => (administration = countRequests(opened, service, /^\/(email|system)\//)),
      });
      await page.getByRole("heading", { name: username }).waitFor();
      await page.waitForLoadState("networkidle");
      assert.deepEqual(await tabLabels(page), ["Preferences"], username);
      assert.deepEqual(administration, [], username);
    }
  });

  test("a manager in an ordinary browser gets the administration tabs but no Desktop connection", async () => {
    const { context, page } = await plainSignedInPage(browser, service, "manager", { path: "/settings" });
    await page.getByRole("tab", { name: "Email administration" }).waitFor();
    assert.equal(await page.evaluate(() => typeof window.desktopHost), "undefined");
    assert.deepEqual(await tabLabels(page), ["Preferences", "Email administration", "System health and backups"]);
    assert.equal(
      await page.locator(".info-notice", { hasText: "API endpoint" }).locator("p").textContent(),
      "http://127.0.0.1:8765/api/v1",
    );
    await context.close();
  });

  test("an administrator inside the desktop program gets all four tabs and the account panel", async () => {
    const page = await openSettings("admin");
    await page.getByRole("tab", { name: "Desktop connection" }).waitFor();
    assert.deepEqual(await tabLabels(page), [
      "Preferences",
      "Desktop connection",
      "Email administration",
      "System health and backups",
    ]);
    const account = page.locator(".record");
    assert.equal(await account.locator("h3").textContent(), "admin");
    assert.equal(await account.locator("small").textContent(), "super-admin");
    assert.deepEqual(await account.locator(".status-badge").allTextContents(), ["Active"]);
    assert.equal(
      await page.locator(".info-notice", { hasText: "API endpoint" }).locator("p").textContent(),
      service.apiUrl,
    );
  });
});

// Records, in the tab's session storage (which outlives the reload), what the page had stored
// when its success line appeared and when the document went away.
function watchSavedPreferences() {
  const record = () => {
    if (sessionStorage.getItem("saved-state")) return;
    const line = document.querySelector("main > .success.notice");
    if (!line) return;
    sessionStorage.setItem(
      "saved-state",
      JSON.stringify({
        text: line.textContent,
        theme: localStorage.getItem("teskar_theme"),
        language: localStorage.getItem("teskar_language"),
        lang: document.documentElement.lang,
        compact: document.documentElement.dataset.compact,
        at: Date.now(),
      }),
    );
  };
  new MutationObserver(record).observe(document.body, { subtree: true, childList: true, characterData: true });
  window.addEventListener("pagehide", () => sessionStorage.setItem("left-at", String(Date.now())));
}

async function saveAndAwaitReload(page) {
  await page.evaluate(() => ["saved-state", "left-at"].forEach((key) => sessionStorage.removeItem(key)));
  await page.evaluate(watchSavedPreferences);
  const reloaded = page.waitForEvent("load");
  const [put] = await Promise.all([
    page.waitForResponse((answer) => answer.url().endsWith("/preferences/me") && answer.request().method() === "PUT"),
    page.getByRole("button", { name: "Save preferences" }).click(),
  ]);
  assert.equal(put.status(), 200);
  await reloaded;
  await page.getByLabel("Appearance").waitFor();
  const [saved, leftAt] = await page.evaluate(() => [
    JSON.parse(sessionStorage.getItem("saved-state")),
    Number(sessionStorage.getItem("left-at")),
  ]);
  return { put, saved, pause: leftAt - saved.at };
}

describe("preferences", () => {
  test("Day mode, compact spacing and Español are stored for the frame, then the page reloads", async () => {
    const page = await openSettings("client");
    await page.getByLabel("Appearance").selectOption({ label: "Day mode" });
    await page.getByLabel("Use compact operations spacing").check();
    await page.getByLabel("Language").selectOption({ label: "Español" });
    await page.getByLabel("Timezone").selectOption("America/Chicago");
    const { put, saved, pause } = await saveAndAwaitReload(page);

    assert.deepEqual(put.request().postDataJSON(), {
      theme: "day",
      language: "es",
      timezone: "America/Chicago",
      compact_mode: true,
      receive_eos_email: false,
    });
    assert.deepEqual(
      { ...saved, at: undefined },
      {
        text: "Preferences saved. Refreshing the workspace…",
        theme: "day",
        language: "es",
        lang: "es",
        compact: "true",
        at: undefined,
      },
    );
    assert.ok(pause >= 400 && pause < 5_000, `reloaded ${pause} ms after the success line`);

    const applied = () =>
      page.evaluate(() => ({
        theme: localStorage.getItem("teskar_theme"),
        lang: document.documentElement.lang,
        compact: document.documentElement.dataset.compact,
      }));
    // The frame applies them once its own read of the preferences answers, which may come
    // after the page's.
    await eventually(async () => (await applied()).lang === "es", "the frame's stored language");
    assert.deepEqual(await applied(), { theme: "day", lang: "es", compact: "true" });
    assert.equal(await page.getByLabel("Language").inputValue(), "es");
    assert.equal(await page.getByLabel("Timezone").inputValue(), "America/Chicago");
  });

  test("Use device setting under a dark scheme stores night while the service keeps system", async () => {
    const page = await openSettings("dispatcher", {
      beforeLoad: (opened) => opened.emulateMedia({ colorScheme: "dark" }),
    });
    await page.getByLabel("Appearance").selectOption({ label: "Use device setting" });
    const { saved } = await saveAndAwaitReload(page);
    assert.equal(saved.theme, "night");
    assert.equal(await page.evaluate(() => localStorage.getItem("teskar_theme")), "night");
    const stored = await apiOk(service, await tokenOf("dispatcher"), "GET", "/preferences/me");
    assert.equal(stored.theme, "system");
    assert.equal(await page.getByLabel("Appearance").inputValue(), "system");
  });

  test("Refresh brings another client's change into the fields left alone and keeps an unsaved choice", async () => {
    const page = await openSettings("supervisor");
    const token = await tokenOf("supervisor");
    assert.equal(await page.getByLabel("Timezone").inputValue(), "America/New_York");
    await page.getByLabel("Language").selectOption({ label: "Español" });
    const mine = await apiOk(service, token, "GET", "/preferences/me");
    await apiOk(service, token, "PUT", "/preferences/me", {
      theme: mine.theme,
      language: mine.language,
      timezone: "America/Denver",
      compact_mode: mine.compact_mode,
      receive_eos_email: mine.receive_eos_email,
    });
    await page.getByRole("button", { name: "Refresh" }).click();
    await eventually(
      async () => (await page.getByLabel("Timezone").inputValue()) === "America/Denver",
      "the reloaded time zone",
    );
    assert.equal(await page.getByLabel("Language").inputValue(), "es");
    assert.equal((await apiOk(service, token, "GET", "/preferences/me")).language, "en");
  });
});

describe("e-mail administration", () => {
  test("recipients typed key by key are saved as a list, a password the machine cannot store is a failure and never comes back, a test without a host is skipped", async () => {
    const page = await openSettings("admin");
    await openTab(page, "Email administration");
    const recipient = page.getByLabel("Recipient", { exact: true });
    await eventually(async () => (await recipient.inputValue()) !== "", "the test recipient");
    const me = await apiOk(service, await adminToken(), "GET", "/auth/me");
    assert.equal(await recipient.inputValue(), me.email);

    // The test is followed by a load of the administration data, which puts the saved settings
    // back into the form: typing starts after it.
    const reloaded = page.waitForResponse(
      (answer) => answer.url().endsWith("/email/settings") && answer.request().method() === "GET",
    );
    await page.getByRole("button", { name: "Send test email" }).click();
    await successLine(page)
      .getByText("Skipped: SMTP host and sender email must be configured before testing.")
      .waitFor();
    await reloaded;
    await page.waitForLoadState("networkidle");

    const reports = page.getByLabel("Default report recipients");
    await reports.pressSequentially("ops@example.com; lead@example.com");
    assert.equal(await reports.inputValue(), "ops@example.com; lead@example.com");
    await page.getByLabel("New SMTP password").fill("sink-secret-1");
    const [put] = await Promise.all([
      page.waitForResponse((answer) => answer.url().endsWith("/email/settings") && answer.request().method() === "PUT"),
      page.getByRole("button", { name: "Save email settings" }).click(),
    ]);
    assert.equal(put.status(), 200);
    const body = put.request().postDataJSON();
    assert.deepEqual(body.report_recipients, ["ops@example.com", "lead@example.com"]);
    assert.equal(body.smtp_password, "sink-secret-1");
    assert.equal(body.clear_password, false);
    assert.ok("password_source" in body && "id" in body, "the whole held record goes out");
    // The settings are saved, the password is not: the page says so, with the service's reason.
    await errorLine(page)
      .getByText("The operating-system credential provider is unavailable.", { exact: true })
      .waitFor();
    assert.equal(await successLine(page).count(), 0);
    assert.ok(!(await page.content()).includes("Email settings saved."));
    assert.equal(await page.locator(".credential-state strong").textContent(), "Not configured");
    assert.equal(await page.getByLabel("New SMTP password").inputValue(), "");
    assert.equal(await reports.inputValue(), "ops@example.com; lead@example.com");

    const stored = await apiCallText(await adminToken(), "/email/settings");
    assert.deepEqual(JSON.parse(stored).report_recipients, ["ops@example.com", "lead@example.com"]);
    assert.ok(!stored.includes("sink-secret-1"));
    assert.ok(!(await put.text()).includes("sink-secret-1"));
    await page.getByRole("button", { name: "Refresh" }).click();
    await page.waitForLoadState("networkidle");
    assert.equal(await page.getByLabel("New SMTP password").inputValue(), "");
    assert.ok(!(await page.content()).includes("sink-secret-1"));
  });

  test("an invalid recipient is refused with its field and reason: the boxes keep what was typed and nothing is stored", async () => {
    const page = await openSettings("manager");
    await openTab(page, "Email administration");
    const dispatch = page.getByLabel("Default dispatch recipients");
    await dispatch.waitFor();
    const before = await apiOk(service, await adminToken(), "GET", "/email/settings");
    const typed = "desk@example.com, not-an-address";
    await dispatch.fill(typed);
    await page.getByLabel("SMTP host").fill("smtp.refused.example");
    await page.getByRole("button", { name: "Save email settings" }).click();
    await errorLine(page).waitFor();
    assert.equal(
      await errorLine(page).textContent(),
      "dispatch_recipients: value is not a valid email address: The email address is not valid. It must have exactly one @-sign.",
    );
    assert.equal(await dispatch.inputValue(), typed);
    assert.equal(await page.getByLabel("SMTP host").inputValue(), "smtp.refused.example");
    assert.deepEqual(await apiOk(service, await adminToken(), "GET", "/email/settings"), before);
  });

  test("with a local SMTP server the test e-mail is sent", async () => {
    const page = await openSettings("admin");
    await openTab(page, "Email administration");
    await page.getByLabel("SMTP host").fill("127.0.0.1");
    await page.getByLabel("SMTP port").fill(String(sink.port));
    await page.getByLabel("Security").selectOption("None");
    await page.getByLabel("Sender email").fill("folm@example.com");
    await page.getByRole("button", { name: "Save email settings" }).click();
    await successLine(page).getByText("Email settings saved.").waitFor();
    await page.getByLabel("Recipient", { exact: true }).fill("lead@example.com");
    await page.getByRole("button", { name: "Send test email" }).click();
    await successLine(page).getByText("Sent", { exact: true }).waitFor({ timeout: 30_000 });
    await eventually(() => sink.output().includes("Y.M.I.R. FOLM test email"), "the message at the SMTP server");
    assert.match(sink.output(), /lead@example\.com/);
  });

  test("a port outside 1 to 65535 is stopped by the browser", async () => {
    const page = await openSettings("admin");
    await openTab(page, "Email administration");
    const puts = countRequests(page, service, /^\/email\/settings$/);
    await page.getByLabel("SMTP port").fill("65536");
    await page.getByRole("button", { name: "Save email settings" }).click();
    assert.equal(await page.getByLabel("SMTP port").evaluate((input) => input.validity.valid), false);
    await page.waitForTimeout(300);
    assert.deepEqual(
      puts.filter((request) => request.method === "PUT"),
      [],
    );
  });
});

async function apiCallText(token, path) {
  const answer = await fetch(`${service.apiUrl}${path}`, { headers: { Authorization: `Bearer ${token}` } });
  assert.equal(answer.status, 200);
  return answer.text();
}

describe("system health and backups", () => {
  test("the health report and the counts are shown; a created backup is listed and downloads whole", async () => {
    const page = await openSettings("manager");
    await openTab(page, "System health and backups");
    const health = page.locator(".health-list");
    await health.waitFor();
    const lines = await health.evaluate((list) =>
      Object.fromEntries(
        [...list.querySelectorAll("dt")].map((term) => [term.textContent, term.nextElementSibling.textContent]),
      ),
    );
    assert.equal(lines.Version, "1.0.0");
    assert.equal(lines.Database, "ok · sqlite");
    assert.equal(lines["Evidence storage"], "Yes");
    assert.equal(lines["Backup storage"], "Yes");
    const counts = await page.locator(".health-count-grid small").allTextContents();
    assert.ok(counts.includes("end of shift reports"), counts.join());
    await page.getByText("No backups created").waitFor();

    const [post] = await Promise.all([
      page.waitForResponse(
        (answer) => answer.url().endsWith("/system/backups") && answer.request().method() === "POST",
      ),
      page.getByRole("button", { name: "Create backup" }).click(),
    ]);
    const created = await post.json();
    assert.match(created.filename, /^TESKAR_Backup_\d{8}_\d{6}_\d{6}\.zip$/);
    await successLine(page).getByText(`${created.filename} created.`, { exact: true }).waitFor();
    const row = page.locator("tr", { hasText: created.filename });
    await row.waitFor();
    const cells = await row.locator("td").allTextContents();
    assert.equal(cells[2], `${(created.size_bytes / 1024).toFixed(1)} KB`);
    assert.equal(cells[3], "Database");
    assert.equal(await page.getByText("No backups created").count(), 0);

    const folder = await mkdtemp(join(tmpdir(), "teskar-backup-"));
    try {
      const [download] = await Promise.all([
        page.waitForEvent("download"),
        row.getByRole("button", { name: /^Download/ }).click(),
      ]);
      assert.equal(download.suggestedFilename(), created.filename);
      const file = join(folder, download.suggestedFilename());
      await download.saveAs(file);
      await run("unzip", ["-tq", file]);
      const { stdout } = await run("unzip", ["-p", file, "backup_manifest.json"]);
      const manifest = JSON.parse(stdout);
      assert.equal(manifest.version, "1.0.0");
      assert.equal(manifest.created_by, "manager");
      assert.equal(manifest.includes_environment_secrets, false);
    } finally {
      await rm(folder, { recursive: true, force: true });
    }
  });
});

async function openPanel() {
  const page = await openSettings("admin");
  await openTab(page, "Desktop connection");
  await page.getByRole("heading", { name: "Desktop connection mode" }).waitFor();
  return page;
}

const panel = (page) => page.locator(".desktop-connection-grid > .panel.form");
const panelError = (page) => panel(page).locator(".error.notice");
const panelSuccess = (page) => panel(page).locator(".success.notice").first();
const confirmationField = (page) => page.getByPlaceholder("Administrative confirmation");
const saveButton = (page) => page.getByRole("button", { name: "Save desktop connection" });
const testButton = (page) => page.getByRole("button", { name: "Test HTTPS connection" });
const profileValues = (page) =>
  page
    .locator(".desktop-connection-grid .health-list")
    .evaluate((list) =>
      Object.fromEntries(
        [...list.querySelectorAll("dt")].map((term) => [term.textContent, term.nextElementSibling.textContent]),
      ),
    );
const desktopUpdates = (page) =>
  page.evaluate(() => window.desktopCalls.filter((call) => call.command === "update_desktop_connection_config"));

/** Answers the site server's health address with `body`; answers the requests seen. */
async function routeSiteServer(page, body, status = 200) {
  const seen = [];
  await page.route(`${SITE_SERVER}/**`, (route) => {
    seen.push({ url: route.request().url(), headers: route.request().headers() });
    return route.fulfill({
      status,
      contentType: "application/json",
      headers: { "Access-Control-Allow-Origin": "*" },
      body: JSON.stringify(body),
    });
  });
  return seen;
}

async function unlockToSiteServer(page, address) {
  await confirmationField(page).fill(" unlatched ");
  await page.getByLabel("Site Server Mode").check();
  await page.getByLabel("Approved site-server API address").fill(address);
}

describe("desktop connection panel", () => {
  test("a locked profile stays read-only until the confirmation word is typed", async () => {
    const page = await openPanel();
    assert.equal(await panel(page).locator(".toolbar .status-badge").textContent(), "Standalone/Demo Mode");
    assert.deepEqual(await profileValues(page), {
      Mode: "Standalone/Demo Mode",
      "API endpoint": service.apiUrl,
      "Real-time endpoint": "—",
      "Embedded API running": "Yes",
      "Configuration locked": "Yes",
      "Configuration file": "/tmp/teskar-desktop/desktop-client-config.json",
      "Desktop version": "1.0.0",
    });
    await panel(page).locator(".warning-notice strong", { hasText: "Configuration locked" }).waitFor();
    const choices = page.getByLabel("Site Server Mode");
    for (const typed of ["", "unlatch", "UNLATCHED!"]) {
      await confirmationField(page).fill(typed);
      assert.equal(await choices.isDisabled(), true, typed);
      assert.equal(await saveButton(page).isDisabled(), true, typed);
      assert.equal(await page.getByLabel("Lock connection settings after saving").isDisabled(), true, typed);
    }
    assert.equal(await page.getByRole("button", { name: "Refresh profile" }).isEnabled(), true);
    await confirmationField(page).fill(" unlatched ");
    assert.equal(await choices.isDisabled(), false);
    assert.equal(await saveButton(page).isEnabled(), true);
    await page.getByLabel("Site Server Mode").check();
    assert.equal(await testButton(page).isDisabled(), true, "no address yet");
    await page.getByLabel("Approved site-server API address").fill("   ");
    assert.equal(await testButton(page).isDisabled(), true, "a blank address");
    const reads = () =>
      page.evaluate(() => window.desktopCalls.filter((call) => call.command === "desktop_context").length);
    const before = await reads();
    await page.getByRole("button", { name: "Refresh profile" }).click();
    await eventually(async () => (await reads()) === before + 1, "the profile read again");
    assert.equal(await confirmationField(page).inputValue(), " unlatched ");

    // Opened again, the panel is built afresh: it reads the profile and forgets the typed word.
    await openTab(page, "Preferences");
    await openTab(page, "Desktop connection");
    await eventually(async () => (await reads()) === before + 2, "the profile read on opening");
    assert.equal(await confirmationField(page).inputValue(), "");
    assert.equal(await saveButton(page).isDisabled(), true);
  });

  test("the HTTPS test asks the site server's root health address without the token and reads its answer", async () => {
    const page = await openPanel();
    const seen = await routeSiteServer(page, { status: "ok", version: "1.0.0" });
    await unlockToSiteServer(page, "HTTPS://teskar.example.test/");
    await testButton(page).click();
    await panelSuccess(page).getByText("Connection passed: TESKAR server v1.0.0", { exact: true }).waitFor();
    await page.getByText("The site-server health check passed.").waitFor();
    assert.deepEqual(
      seen.map((request) => request.url),
      [`${SITE_SERVER}/health`],
    );
    assert.equal(seen[0].headers.authorization, undefined);

    await page.getByLabel("Approved site-server API address").fill(`${SITE_SERVER}/api/v1`);
    assert.equal(await page.getByText("The site-server health check passed.").count(), 0);
    assert.deepEqual(await desktopUpdates(page), []);
  });

  test("an unhealthy answer, an error status and an http address fail the test, which saves nothing", async () => {
    const page = await openPanel();
    await routeSiteServer(page, { status: "degraded" });
    await unlockToSiteServer(page, SITE_SERVER);
    await testButton(page).click();
    await panelError(page).getByText("The server did not report a healthy status.").waitFor();
    const warning = "The endpoint was not saved. Check network access, hostname resolution, and certificate trust.";
    await page.getByText(warning).waitFor();
    assert.equal(await saveButton(page).isEnabled(), true, "a failed test does not stop a save");

    await page.unroute(`${SITE_SERVER}/**`);
    await routeSiteServer(page, { detail: "down" }, 503);
    await testButton(page).click();
    await panelError(page).getByText("Health check returned 503").waitFor();

    // Any request to the site server's host, whatever its scheme.
    const sent = [];
    const watch = (request) => new URL(request.url()).hostname === "teskar.example.test" && sent.push(request.url());
    page.on("request", watch);
    await page.getByLabel("Approved site-server API address").fill("http://teskar.example.test/api/v1");
    assert.equal(await page.getByText(warning).count(), 0);
    await testButton(page).click();
    await panelError(page).getByText("Site Server Mode requires an HTTPS address.").waitFor();
    await page.getByText(warning).waitFor();
    await page.waitForTimeout(200);
    page.off("request", watch);
    assert.deepEqual(sent, []);
    assert.deepEqual(await desktopUpdates(page), []);
  });

  test("saving a site server sends the address as typed; the changed endpoint drops the token and returns to sign-in", async () => {
    const page = await openPanel();
    await unlockToSiteServer(page, "  HTTPS://Teskar.Example.Test/  ");
    await page.getByLabel("Lock connection settings after saving").uncheck();
    const started = Date.now();
    await saveButton(page).click();
    await panelSuccess(page)
      .getByText(
        "Site Server Mode saved. The desktop endpoint changed, so this workstation will return to secure sign-in.",
      )
      .waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("teskar_token")), null);
    assert.deepEqual(await desktopUpdates(page), [
      {
        command: "update_desktop_connection_config",
        args: {
          connectionMode: "site_server",
          siteServerUrl: "  HTTPS://Teskar.Example.Test/  ",
          configurationLocked: false,
          administratorConfirmed: true,
        },
      },
    ]);
    assert.equal(await page.getByLabel("Approved site-server API address").inputValue(), `${SITE_SERVER}/api/v1`);
    assert.equal((await profileValues(page))["Real-time endpoint"], "wss://teskar.example.test/api/v1/ws/operations");
    assert.equal(new URL(page.url()).pathname, "/settings");
    await page.waitForURL("**/login");
    const waited = Date.now() - started;
    assert.ok(waited >= 1_200 && waited < 10_000, `returned to sign-in after ${waited} ms`);
    await page.getByRole("heading", { name: "Secure sign in" }).waitFor();
  });

  test("a save that keeps the endpoint and locks again shows the lock box with an empty confirmation", async () => {
    const page = await openPanel();
    await confirmationField(page).fill("UNLATCHED");
    await saveButton(page).click();
    await panelSuccess(page).getByText("Desktop connection configuration saved.", { exact: true }).waitFor();
    assert.equal(await confirmationField(page).inputValue(), "");
    assert.equal(await saveButton(page).isDisabled(), true);
    assert.equal(await page.getByLabel("Site Server Mode").isDisabled(), true);
    assert.ok((await page.evaluate(() => localStorage.getItem("teskar_token"))) !== null);
    const [update] = await desktopUpdates(page);
    assert.equal(update.args.configurationLocked, true);
    assert.equal(update.args.connectionMode, "standalone");
  });

  test("a refusal of the desktop program shows the fallback and keeps the profile and what was typed", async () => {
    const page = await openPanel();
    await unlockToSiteServer(page, "https://bad_host.example.test");
    await saveButton(page).click();
    await panelError(page).getByText("Unable to save desktop connection settings.", { exact: true }).waitFor();
    assert.equal(
      await page.getByLabel("Approved site-server API address").inputValue(),
      "https://bad_host.example.test",
    );
    assert.equal(await confirmationField(page).inputValue(), " unlatched ");
    assert.equal((await profileValues(page)).Mode, "Standalone/Demo Mode");
    assert.ok((await page.evaluate(() => localStorage.getItem("teskar_token"))) !== null);
  });
});

// Controls each tab must reach by Tab (names as they begin).
const KEYBOARD_STOPS = {
  Preferences: ["Appearance", "Language", "Timezone", "Use compact operations spacing", "Save preferences"],
  "Desktop connection": [
    "Administrative confirmation",
    "Standalone/Demo Mode",
    "Lock connection settings after saving",
    "Save desktop connection",
    "Refresh profile",
  ],
  "Email administration": [
    "Enable automatic email delivery",
    "SMTP host",
    "Default report recipients",
    "Save email settings",
    "Recipient",
    "Send test email",
  ],
  "System health and backups": ["Create backup"],
};

describe("keyboard and axe-core", () => {
  test("all four tabs are opened and worked by keyboard, with a visible focus and no violations", async () => {
    const page = await openSettings("admin");
    await page.getByRole("tab", { name: "Desktop connection" }).waitFor();
    await page.waitForLoadState("networkidle");
    const tabs = Object.keys(KEYBOARD_STOPS);
    for (const [index, name] of tabs.entries()) {
      // Each walk starts on the tab row: the open tab, then the arrow to the next one.
      await page.getByRole("tab", { name: tabs[Math.max(index - 1, 0)] }).focus();
      if (index > 0) {
        await page.keyboard.press("ArrowRight");
        await page.keyboard.press("Enter");
      }
      assert.equal(await page.getByRole("tab", { name }).getAttribute("aria-selected"), "true");
      await page.waitForLoadState("networkidle");
      const stops = await tabThroughMain(page, async (stop) => {
        if (stop.name === "Administrative confirmation") await page.keyboard.type("unlatched");
      });
      for (const expected of KEYBOARD_STOPS[name]) {
        assert.ok(
          stops.some((stop) => stop.name.startsWith(expected)),
          `${name}: ${expected} in ${stops.map((stop) => stop.name)}`,
        );
      }
      assert.deepEqual(
        stops.filter((stop) => !stop.visible),
        [],
        name,
      );
      assert.deepEqual(await axeViolations(page), [], name);
    }
  });
});
