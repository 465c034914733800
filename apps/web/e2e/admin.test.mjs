// The user, site and category administration pages against the real service: creating,
// selecting, changing, the service's refusals, the browser's own checks, device location,
// the category search, keyboard use and axe-core.
import assert from "node:assert/strict";
import { before, describe, test } from "node:test";
import { apiOk, countRequests, login } from "./support/api.mjs";
import { WEB_ORIGIN, axeViolations, eventually, inView, settled, tabThroughMain } from "./support/browser.mjs";
import { desktopContext, openSignedIn, openSuite } from "./support/suite.mjs";

const { service, browser, tokenOf } = await openSuite();
// One desktop window for the whole file; each test signs in the account it needs (by its token)
// and loads its page afresh.
let desktopWindow;

const POSITION = { latitude: 40.7128, longitude: -74.006 };

before(async () => {
  const context = await desktopContext(browser, service, {
    geolocation: POSITION,
    viewport: { width: 1280, height: 720 },
  });
  desktopWindow = await context.newPage();
  await desktopWindow.goto("/login");
});

const PAGES = {
  users: { path: "/admin/users", title: "User Management", seeded: "admin" },
  sites: { path: "/admin/sites", title: "Site Management", seeded: "Main Facility" },
  categories: { path: "/admin/categories", title: "Category Management", seeded: "Safety" },
};

/** One of PAGES for `username`, once its directory shows a seeded record. */
async function openPage(username, which) {
  const { path, title, seeded } = PAGES[which];
  const page = desktopWindow;
  await openSignedIn(page, await tokenOf(username), path);
  await page.getByRole("heading", { name: title, exact: true }).waitFor();
  await entry(page, seeded).waitFor();
  return page;
}

const errorLine = (page) => page.locator("main > .error.notice");
const successLine = (page) => page.locator("main > .success.notice");
const createPanel = (page) => page.locator(".create-admin-panel");
const editor = (page) => page.locator(".admin-editor");
const directoryLine = (page) => page.locator(".admin-management-layout > .panel").first().locator(".toolbar p");
const exactly = (text) => new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`);
const entry = (page, name) =>
  page.locator(".admin-records > button", { has: page.locator("strong", { hasText: exactly(name) }) });
const listed = async (token, path) => apiOk(service, token, "GET", path);

async function expectSuccess(page, text) {
  await successLine(page).getByText(text, { exact: true }).waitFor();
}

async function expectError(page, text) {
  await errorLine(page).getByText(text, { exact: true }).waitFor();
}

/** Presses Create and answers whether the browser let the form go (nothing was requested). */
async function submitBlocked(page, button, pattern) {
  const sent = countRequests(page, service, pattern);
  await createPanel(page).getByRole("button", { name: button }).click();
  await page.waitForTimeout(300);
  return sent.filter((request) => request.method !== "GET").length === 0;
}

describe("user management", () => {
  test("an account is created and selected, its role changed, and a reset of 8 characters signs in", async () => {
    const page = await openPage("admin", "users");
    assert.equal(await directoryLine(page).textContent(), "7 accounts, including inactive records.");
    assert.equal(await editor(page).locator("h2").textContent(), "Select an account");
    await editor(page).getByText("No account selected").waitFor();

    const form = createPanel(page);
    assert.equal(await form.getByLabel("Role").inputValue(), "staff");
    assert.equal(await form.getByLabel("Require password change").isChecked(), true);
    await form.getByLabel("Username").fill("guard.k");
    await form.getByLabel("Email").fill("guard.k@example.com");
    await form.getByLabel("Temporary password").fill("Temp-pass-1");
    await form.getByLabel("Receive end-of-shift summaries").check();
    await form.getByRole("button", { name: "Create account" }).click();
    await expectSuccess(page, "guard.k created.");
    // The answer shows where the user pressed.
    assert.equal(await inView(successLine(page)), true);
    assert.equal(await editor(page).locator("h2").textContent(), "Edit guard.k");
    await page.getByText("8 accounts, including inactive records.").waitFor();
    assert.match(await entry(page, "guard.k").getAttribute("class"), /\bselected\b/);
    assert.equal(await form.getByLabel("Username").inputValue(), "");
    assert.equal(await form.getByLabel("Temporary password").inputValue(), "");
    assert.equal(await form.getByLabel("Receive end-of-shift summaries").isChecked(), false);

    await editor(page).getByLabel("Role").selectOption("supervisor");
    await editor(page).getByRole("button", { name: "Save account" }).click();
    await expectSuccess(page, "guard.k updated.");
    await entry(page, "guard.k").getByText("supervisor · End-of-shift email enabled").waitFor();
    const admin = await tokenOf("admin");
    const stored = (await listed(admin, "/users?include_inactive=true")).find((user) => user.username === "guard.k");
    assert.deepEqual(
      {
        role: stored.role,
        email: stored.email,
        receive_eos_email: stored.receive_eos_email,
        must_reset_password: stored.must_reset_password,
      },
      { role: "supervisor", email: "guard.k@example.com", receive_eos_email: true, must_reset_password: true },
    );

    const reset = editor(page).getByRole("button", { name: "Reset password" });
    const temporary = editor(page).getByLabel("Temporary password");
    await temporary.fill("Short-7");
    assert.equal(await reset.isDisabled(), true);
    await temporary.fill("Longer-8");
    assert.equal(await reset.isEnabled(), true);
    await editor(page).getByLabel("Require change at next login").uncheck();
    await reset.click();
    await expectSuccess(page, "Password reset for guard.k.");
    assert.equal(await temporary.inputValue(), "");
    assert.equal(await reset.isDisabled(), true);
    const signedIn = await login(service, "guard.k", "Longer-8");
    assert.equal((await apiOk(service, signedIn, "GET", "/auth/me")).must_reset_password, false);

    await entry(page, "dispatcher").click();
    assert.equal(await editor(page).locator("h2").textContent(), "Edit dispatcher");
    assert.equal(await editor(page).getByLabel("Require change at next login").isChecked(), false);
  });

  test("refusals keep what was typed: a twin user name, deactivating one's own account", async () => {
    const page = await openPage("admin", "users");
    await entry(page, "admin").click();
    const form = createPanel(page);
    await form.getByLabel("Username").fill("dispatcher");
    await form.getByLabel("Email").fill("twin@example.com");
    await form.getByLabel("Temporary password").fill("Temp-pass-1");
    await form.getByRole("button", { name: "Create account" }).click();
    await expectError(page, "Username already exists");
    assert.equal(await form.getByLabel("Username").inputValue(), "dispatcher");
    assert.equal(await form.getByLabel("Email").inputValue(), "twin@example.com");
    assert.equal(await editor(page).locator("h2").textContent(), "Edit admin");

    await editor(page).getByLabel("Active account").uncheck();
    await editor(page).getByRole("button", { name: "Save account" }).click();
    await expectError(page, "You cannot deactivate your own active session");
    assert.equal(await editor(page).getByLabel("Active account").isChecked(), false);
    const admin = (await listed(await tokenOf("admin"), "/users?include_inactive=true")).find(
      (user) => user.username === "admin",
    );
    assert.equal(admin.active, true);

    // A load keeps the user page's error and its selection.
    await page.getByRole("button", { name: "Refresh" }).click();
    await page.waitForLoadState("networkidle");
    assert.equal(await errorLine(page).textContent(), "You cannot deactivate your own active session");
    assert.equal(await editor(page).locator("h2").textContent(), "Edit admin");
  });

  test("the browser stops a two-character user name and a seven-character password", async () => {
    const page = await openPage("admin", "users");
    const form = createPanel(page);
    await form.getByLabel("Username").fill("ab");
    await form.getByLabel("Temporary password").fill("Temp-pass-1");
    assert.equal(await submitBlocked(page, "Create account", /^\/users$/), true);
    await form.getByLabel("Username").fill("abc");
    await form.getByLabel("Temporary password").fill("Seven-7");
    assert.equal(await submitBlocked(page, "Create account", /^\/users$/), true);
    assert.equal(await form.getByLabel("Temporary password").evaluate((input) => input.validity.tooShort), true);
    assert.equal(await errorLine(page).count(), 0);
  });

  test("a manager sees the directory, and the service refuses the manager's create with the form kept", async () => {
    const page = await openPage("manager", "users");
    await entry(page, "admin").waitFor();
    const form = createPanel(page);
    await form.getByLabel("Username").fill("made.by.manager");
    await form.getByLabel("Temporary password").fill("Temp-pass-1");
    await form.getByRole("button", { name: "Create account" }).click();
    await expectError(page, "Insufficient role");
    assert.equal(await form.getByLabel("Username").inputValue(), "made.by.manager");
    const users = await listed(await tokenOf("admin"), "/users?include_inactive=true");
    assert.equal(
      users.some((user) => user.username === "made.by.manager"),
      false,
    );
  });
});

describe("site management", () => {
  test("a site without coordinates is created, selected and shown as not configured; a twin name is refused", async () => {
    const page = await openPage("admin", "sites");
    assert.equal(await directoryLine(page).textContent(), "1 facilities, including inactive records.");
    const form = createPanel(page);
    assert.equal(await form.getByLabel("Boundary radius (meters)").inputValue(), "500");
    await form.getByLabel("Site name").fill("North Gate Campus");
    await form.getByRole("button", { name: "Create site" }).click();
    await expectSuccess(page, "North Gate Campus created.");
    assert.equal(await inView(successLine(page)), true);
    const card = entry(page, "North Gate Campus");
    await card.getByText("No latitude, No longitude · 500 m").waitFor();
    assert.deepEqual(await card.locator(".status-badge").allTextContents(), ["Active", "Not configured"]);
    assert.match(await card.getAttribute("class"), /\bactive\b/);
    assert.equal(await editor(page).locator("h2").textContent(), "Edit North Gate Campus");
    assert.equal(await editor(page).getByLabel("Latitude").inputValue(), "");
    assert.equal(await form.getByLabel("Site name").inputValue(), "");

    await form.getByLabel("Site name").fill("  north gate CAMPUS ");
    await form.getByRole("button", { name: "Create site" }).click();
    await expectError(page, "A site with this name already exists");
    assert.equal(await form.getByLabel("Site name").inputValue(), "  north gate CAMPUS ");
    assert.equal(await editor(page).locator("h2").textContent(), "Edit North Gate Campus");
  });

  test("a radius of 24 is stopped by the browser in the create form and in the editor", async () => {
    const page = await openPage("admin", "sites");
    const form = createPanel(page);
    await form.getByLabel("Site name").fill("Radius Check");
    await form.getByLabel("Boundary radius (meters)").fill("24");
    assert.equal(await submitBlocked(page, "Create site", /^\/sites/), true);

    await entry(page, "Main Facility").click();
    const sent = countRequests(page, service, /^\/sites\/\d+$/);
    await editor(page).getByLabel("Geofence radius (meters)").fill("24");
    await editor(page).getByRole("button", { name: "Save site" }).click();
    await page.waitForTimeout(300);
    assert.deepEqual(sent, []);
    assert.equal(
      await editor(page)
        .getByLabel("Geofence radius (meters)")
        .evaluate((input) => input.validity.rangeUnderflow),
      true,
    );
  });

  test("the device location fills the editor and the create form and is stored only by Save site", async () => {
    const page = desktopWindow;
    await page.context().grantPermissions(["geolocation"], { origin: WEB_ORIGIN });
    await openPage("admin", "sites");
    await entry(page, "North Gate Campus").click();
    await editor(page).getByRole("button", { name: "Use this device location" }).click();
    await page.waitForFunction(
      (latitude) => document.querySelector(".admin-editor input[type='number']")?.value === String(latitude),
      POSITION.latitude,
    );
    assert.equal(await editor(page).getByLabel("Latitude").inputValue(), String(POSITION.latitude));
    assert.equal(await editor(page).getByLabel("Longitude").inputValue(), String(POSITION.longitude));
    const admin = await tokenOf("admin");
    const unsaved = (await listed(admin, "/sites?include_inactive=true")).find(
      (site) => site.name === "North Gate Campus",
    );
    assert.deepEqual([unsaved.latitude, unsaved.longitude], [null, null]);

    await createPanel(page).getByRole("button", { name: "Use current location" }).click();
    await page.waitForFunction(() => document.querySelector(".create-admin-panel input[step='any']")?.value !== "");
    assert.equal(await createPanel(page).getByLabel("Latitude").inputValue(), String(POSITION.latitude));
    assert.equal(await createPanel(page).getByLabel("Longitude").inputValue(), String(POSITION.longitude));

    await editor(page).getByRole("button", { name: "Save site" }).click();
    await expectSuccess(page, "North Gate Campus saved.");
    await entry(page, "North Gate Campus").getByText("Configured", { exact: true }).waitFor();
    const saved = (await listed(admin, "/sites?include_inactive=true")).find(
      (site) => site.name === "North Gate Campus",
    );
    assert.deepEqual([saved.latitude, saved.longitude], [POSITION.latitude, POSITION.longitude]);
  });

  test("a denied location shows the browser's own message", async () => {
    const page = desktopWindow;
    await page.context().clearPermissions();
    await page.context().grantPermissions(["local-network-access"], { origin: WEB_ORIGIN });
    await openPage("admin", "sites");
    const message = await page.evaluate(
      () =>
        new Promise((done) =>
          navigator.geolocation.getCurrentPosition(
            () => done(""),
            (failure) => done(failure.message),
          ),
        ),
    );
    assert.notEqual(message, "");
    await entry(page, "Main Facility").click();
    await editor(page).getByRole("button", { name: "Use this device location" }).click();
    await expectError(page, message);
    assert.equal(await editor(page).getByLabel("Latitude").inputValue(), "");
    assert.equal(await editor(page).getByRole("button", { name: "Use this device location" }).isEnabled(), true);
  });
});

describe("category management", () => {
  test("definitions are created with and without a subcategory, a twin is refused, the search counts all", async () => {
    const page = await openPage("manager", "categories");
    const form = createPanel(page);
    await form.getByLabel("Category", { exact: true }).fill("Guest Conduct");
    await form.getByLabel("Subcategory").fill("Verbal Threat");
    await form.getByLabel("Default risk").selectOption("3");
    await form.getByLabel("SOP guidance").fill("Separate the parties and call supervision.");
    await form.getByRole("button", { name: "Create category" }).click();
    await expectSuccess(page, "Guest Conduct / Verbal Threat created.");
    assert.equal(await editor(page).locator("h2").textContent(), "Edit Guest Conduct");
    assert.equal(await editor(page).getByLabel("Subcategory").inputValue(), "Verbal Threat");
    assert.equal(await editor(page).getByLabel("Default risk").inputValue(), "3");

    await form.getByLabel("Category", { exact: true }).fill("Smoke Alarm");
    await form.getByRole("button", { name: "Create category" }).click();
    await expectSuccess(page, "Smoke Alarm created.");
    const smoke = entry(page, "Smoke Alarm");
    await smoke.getByText("General", { exact: true }).waitFor();
    await smoke.getByText("Risk 1 · No SOP guidance").waitFor();

    await form.getByLabel("Category", { exact: true }).fill("guest conduct");
    await form.getByLabel("Subcategory").fill("DISRUPTIVE BEHAVIOR");
    await form.getByRole("button", { name: "Create category" }).click();
    await expectError(page, "This category and subcategory combination already exists");
    assert.equal(await form.getByLabel("Subcategory").inputValue(), "DISRUPTIVE BEHAVIOR");

    const search = page.getByLabel("Search");
    const shown = () => page.locator(".admin-records > button strong").allTextContents();
    await search.fill("smok");
    assert.deepEqual(await shown(), ["Smoke Alarm"]);
    assert.equal(await directoryLine(page).textContent(), "5 definitions, including inactive records.");
    await search.fill("  SUPERVISION ");
    assert.deepEqual(await shown(), ["Guest Conduct", "Guest Conduct"]);
    await search.fill("");
    assert.equal((await shown()).length, 5);
  });

  test("a save sends the editor's values unchecked: an emptied category is refused, a new SOP is stored", async () => {
    const page = await openPage("admin", "categories");
    await entry(page, "Safety").click();
    const category = editor(page).getByLabel("Category", { exact: true });
    await category.fill("");
    await editor(page).getByRole("button", { name: "Save category" }).click();
    await errorLine(page).waitFor();
    assert.equal(await category.inputValue(), "");
    const admin = await tokenOf("admin");
    const before = (await listed(admin, "/categories?include_inactive=true")).find(
      (item) => item.subcategory === "Hazard",
    );
    assert.equal(before.category, "Safety");

    await category.fill("Safety");
    await editor(page).getByLabel("SOP guidance").fill("Protect the area and report it.");
    await editor(page).getByLabel("Active definition").uncheck();
    await editor(page).getByRole("button", { name: "Save category" }).click();
    await expectSuccess(page, "Category definition updated.");
    assert.equal(await errorLine(page).count(), 0);
    const card = entry(page, "Safety");
    await card.getByText("Inactive", { exact: true }).waitFor();
    await card.getByText("Risk 3 · Protect the area and report it.").waitFor();
    const after = (await listed(admin, "/categories?include_inactive=true")).find((item) => item.id === before.id);
    assert.deepEqual([after.sop, after.active, after.updated_by], ["Protect the area and report it.", false, "admin"]);
  });

  test("what is typed in the editor from the click on Save category on survives the save, its reload and Refresh", async () => {
    const admin = await tokenOf("admin");
    const made = await apiOk(service, admin, "POST", "/categories", {
      category: "Parking Lot",
      subcategory: "",
      sop: "Walk the rows.",
      default_risk: 2,
      active: true,
    });
    const page = await openPage("admin", "categories");
    await entry(page, "Parking Lot").click();
    const sop = editor(page).getByLabel("SOP guidance");
    const risk = editor(page).getByLabel("Default risk");
    await risk.selectOption("4");
    await sop.press("Control+End");
    // A keystroke every 10 ms for a second from the click on.
    const typed = " Photograph every plate near the gate and log the unknown ones".padEnd(100, ".");
    await editor(page).getByRole("button", { name: "Save category" }).click();
    await sop.pressSequentially(typed, { delay: 10 });
    await expectSuccess(page, "Category definition updated.");
    await entry(page, "Parking Lot").getByText("Risk 4 · Walk the rows.").waitFor();
    await settled(page);
    assert.equal(await sop.inputValue(), `Walk the rows.${typed}`);
    assert.equal(await risk.inputValue(), "4");
    const stored = async () =>
      (await listed(admin, "/categories?include_inactive=true")).find((item) => item.id === made.id);
    assert.deepEqual([(await stored()).sop, (await stored()).default_risk], ["Walk the rows.", 4]);

    // Another client changes the risk: Refresh brings it into the untouched field, the typed SOP stays.
    await apiOk(service, admin, "PATCH", `/categories/${made.id}`, { default_risk: 5 });
    await page.getByRole("button", { name: "Refresh" }).click();
    await entry(page, "Parking Lot").getByText("Risk 5 · Walk the rows.").waitFor();
    await eventually(async () => (await risk.inputValue()) === "5", "the editor's risk follows the reload");
    assert.equal(await sop.inputValue(), `Walk the rows.${typed}`);
    assert.equal((await stored()).sop, "Walk the rows.");
  });
});

describe("keyboard and axe-core", () => {
  const walks = [
    [
      "users",
      "dispatcher",
      ["Email", "Role", "Active account", "Save account", "Temporary password", "Username", "Create account"],
    ],
    [
      "sites",
      "Main Facility",
      ["Site name", "Latitude", "Geofence radius (meters)", "Save site", "Use this device location", "Create site"],
    ],
    ["categories", "Test Incident", ["Search", "Category", "SOP guidance", "Save category", "Create category"]],
  ];
  for (const [which, record, controls] of walks) {
    const { title } = PAGES[which];
    test(`${title}: a record is chosen and every control reached by keyboard, with a visible focus and no violations`, async () => {
      const page = await openPage("admin", which);
      await page.getByRole("button", { name: "Refresh" }).focus();
      const stops = await tabThroughMain(page, async (stop) => {
        if (stop.choice === record) await page.keyboard.press("Enter");
      });
      assert.equal(await editor(page).locator("h2").textContent(), `Edit ${record}`);
      for (const control of controls) {
        assert.ok(
          stops.some((stop) => stop.name.startsWith(control)),
          `${control} in ${stops.map((stop) => stop.name)}`,
        );
      }
      assert.deepEqual(
        stops.filter((stop) => !stop.visible),
        [],
        title,
      );
      assert.deepEqual(await axeViolations(page), [], title);
    });
  }
});
