// The report pages in headless Chromium against the real service: filing a report with
// evidence, refusals that keep what was typed, the role rules of the detail page, the
// workflow, live changes from a second client, downloads read back, keyboard use and axe-core.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { readFile } from "node:fs/promises";
import { before, describe, test } from "node:test";
import { promisify } from "node:util";
import { apiOk, countRequests, login } from "./support/api.mjs";
import { axeViolations, eventually } from "./support/browser.mjs";
import { openSuite, signedInPage } from "./support/suite.mjs";

const run = promisify(execFile);

const { service, browser, tokens } = await openSuite({ users: ["admin"] });
const admin = tokens.admin;

// One signed-in context per account, shared by the tests; each test opens its own pages.
const sessions = new Map();

/** A new page signed in as `username` on `path`. */
async function pageAs(username, path = "/") {
  const session = sessions.get(username);
  if (!session) {
    const { context, page } = await signedInPage(browser, service, username, { path });
    sessions.set(username, context);
    return page;
  }
  const page = await session.newPage();
  await page.goto(path);
  return page;
}

// A 1 x 1 PNG.
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=",
  "base64",
);
const png = (name) => ({ name, mimeType: "image/png", buffer: PNG });
const text = (name, content = `notes of ${name}`) => ({ name, mimeType: "text/plain", buffer: Buffer.from(content) });

let serial = 0;
/** A unique narrative, so that a test finds its own reports among everyone's. */
const narrative = (what) => `${what} ${process.pid}-${(serial += 1)}`;

const fileReport = (token, fields) =>
  apiOk(service, token, "POST", "/reports", { site: "Main Facility", category: "Safety", ...fields });

function attach(token, reportId, files) {
  const form = new FormData();
  for (const file of files) form.append("files", new Blob([file.buffer], { type: file.mimeType }), file.name);
  return apiOk(service, token, "POST", `/reports/${encodeURIComponent(reportId)}/evidence`, form);
}

const followUp = (token, reportId, body) =>
  apiOk(service, token, "POST", `/reports/${encodeURIComponent(reportId)}/follow-ups`, body);

const reportDetail = (reportId) => apiOk(service, admin, "GET", `/reports/${encodeURIComponent(reportId)}`);

const reportsWith = async (comments) =>
  (await apiOk(service, admin, "GET", "/reports?limit=1000")).filter((report) => report.comments === comments);

const detailPath = (reportId) => `/report-detail?reportId=${encodeURIComponent(reportId)}`;

/** A page of `username` on the report's detail page, once the report is shown. */
async function detailAs(username, reportId) {
  const page = await pageAs(username, detailPath(reportId));
  await page.locator(".report-summary-strip").waitFor();
  return page;
}

const tab = (page, name) => page.getByRole("tab", { name });
const errorLine = (page) => page.locator(".error.notice");
const successLine = (page) => page.locator(".success.notice");
const formError = (page) => page.locator(".report-create-form .error");
const formPicker = (page) => page.locator(".evidence-picker input[type='file']");

/** Fills the report form's required fields (the category keeps its first choice). */
async function fillReportForm(page, story) {
  await page.getByLabel("Observation / incident narrative").fill(story);
  await page.getByLabel("Specific location / area").fill("North gate");
}

/** The POST bodies `page` sends to paths matching `pattern`, in order. */
function postBodies(page, pattern) {
  const bodies = [];
  page.on("request", (request) => {
    const path = request.url().slice(service.apiUrl.length);
    if (request.method() === "POST" && pattern.test(path)) bodies.push({ path, body: request.postDataBuffer() });
  });
  return bodies;
}

/** The rows of a CSV text with CRLF line ends and double-quoted fields where needed. */
function parseCsv(csv) {
  const rows = [];
  let row = [];
  let field = "";
  let quoted = false;
  for (let at = 0; at < csv.length; at += 1) {
    const char = csv[at];
    if (quoted) {
      if (char === '"' && csv[at + 1] === '"') ((field += '"'), (at += 1));
      else if (char === '"') quoted = false;
      else field += char;
    } else if (char === '"') quoted = true;
    else if (char === ",") (row.push(field), (field = ""));
    else if (char === "\r" && csv[at + 1] === "\n") {
      row.push(field);
      rows.push(row);
      ((row = []), (field = ""), (at += 1));
    } else field += char;
  }
  return rows;
}

const writesOf = (seen) => seen.filter((request) => request.method !== "GET").map((r) => `${r.method} ${r.path}`);

describe("filing a report", () => {
  test("staff files a report with a PNG and a TXT: one create, then one upload of both", async () => {
    const page = await pageAs("staff", "/reports/new");
    const seen = countRequests(page, service, /^\/reports/);
    const uploads = postBodies(page, /\/evidence$/);
    const story = narrative("Gate left open");
    await fillReportForm(page, story);
    await formPicker(page).setInputFiles([png("gate.png"), text("notes.txt")]);
    await page.getByText("2 files selected · 0.00 MB total").waitFor();
    await page.getByRole("button", { name: "Submit operational report" }).click();
    await page.waitForURL(/\/report-detail\?reportId=RPT-[^&]+&created=1$/);

    const [report] = await reportsWith(story);
    assert.deepEqual(writesOf(seen), ["POST /reports", `POST /reports/${report.report_id}/evidence`]);
    const multipart = uploads[0].body.toString("latin1");
    assert.equal(multipart.match(/name="files"/g).length, 2);
    assert.match(multipart, /filename="gate.png"/);
    assert.match(multipart, /filename="notes.txt"/);

    await successLine(page).getByText("Report created successfully.").waitFor();
    await tab(page, "Evidence (2)").click();
    const picture = page.getByRole("img", { name: "gate.png" });
    await picture.waitFor();
    await eventually(
      () => picture.evaluate((image) => image.complete && image.naturalWidth === 1),
      "the picture drawn",
    );
    await page.locator(".file-preview").getByText("TXT", { exact: true }).waitFor();
    assert.deepEqual(report.image_names.sort(), ["gate.png", "notes.txt"]);
    await page.close();
  });

  test("a refused .exe keeps the report and every input; the next submit attaches a TXT to it", async () => {
    const page = await pageAs("staff", "/reports/new");
    const seen = countRequests(page, service, /^\/reports/);
    const story = narrative("Unknown tool found");
    await fillReportForm(page, story);
    await page.getByLabel("External reference").fill("WO-77");
    await formPicker(page).setInputFiles([text("tool.exe")]);
    await page.getByRole("button", { name: "Submit operational report" }).click();

    await formError(page)
      .getByText(/was created, but the evidence upload failed/)
      .waitFor();
    const [report] = await reportsWith(story);
    await formError(page)
      .getByText(
        `Report ${report.report_id} was created, but the evidence upload failed: Unsupported evidence type: tool.exe. Open Reports to review the saved record.`,
      )
      .waitFor();
    assert.equal(await page.getByLabel("Observation / incident narrative").inputValue(), story);
    assert.equal(await page.getByLabel("Specific location / area").inputValue(), "North gate");
    assert.equal(await page.getByLabel("External reference").inputValue(), "WO-77");
    assert.deepEqual(await formPicker(page).evaluate((input) => [...input.files].map((file) => file.name)), [
      "tool.exe",
    ]);
    assert.ok(new URL(page.url()).pathname.endsWith("/reports/new"));

    await formPicker(page).setInputFiles([text("notes.txt")]);
    await page.getByRole("button", { name: "Submit operational report" }).click();
    await page.waitForURL(`**${detailPath(report.report_id)}&created=1`);
    assert.deepEqual(writesOf(seen), [
      "POST /reports",
      `POST /reports/${report.report_id}/evidence`,
      `POST /reports/${report.report_id}/evidence`,
    ]);
    assert.equal((await reportsWith(story)).length, 1);
    const detail = await reportDetail(report.report_id);
    assert.deepEqual(
      detail.evidence.map((item) => item.original_name),
      ["notes.txt"],
    );
    assert.equal(detail.report.external_reference, "WO-77");
    await page.close();
  });
});

describe("refusals keep what was typed", () => {
  test("staff typing an assignee is refused by the service, and the form keeps its inputs", async () => {
    const page = await pageAs("staff", "/reports/new");
    const story = narrative("Assignee typed by staff");
    await fillReportForm(page, story);
    const assignee = page.getByLabel("Assign follow-up to");
    assert.equal(await assignee.getAttribute("placeholder"), "Username (authorized command users only)");
    await assignee.fill("manager");
    await page.getByRole("button", { name: "Submit operational report" }).click();
    await formError(page).getByText("Your role cannot assign a report during submission").waitFor();
    assert.equal(await assignee.inputValue(), "manager");
    assert.equal(await page.getByLabel("Observation / incident narrative").inputValue(), story);
    assert.equal((await reportsWith(story)).length, 0);
    await page.close();
  });

  test("six files in Add evidence are refused before any request", async () => {
    const staff = await login(service, "staff");
    const report = await fileReport(staff, { comments: narrative("Six files") });
    const page = await detailAs("staff", report.report_id);
    const seen = countRequests(page, service, /\/evidence$/);
    await tab(page, "Evidence (0)").click();
    const files = Array.from({ length: 6 }, (_, n) => text(`page-${n}.txt`));
    await page.locator(".file-button input[type='file']").setInputFiles(files);
    await errorLine(page).getByText("Select no more than five evidence files per upload.").waitFor();
    assert.deepEqual(seen, []);
    assert.equal(await page.locator(".file-button input[type='file']").evaluate((input) => input.files.length), 0);
    await page.close();
  });
});

describe("report identifiers", () => {
  test("without one nothing is asked; a crafted one stays inside the report route", async () => {
    const page = await pageAs("admin", "/report-detail");
    const asked = countRequests(page, service, /^\/reports|^\/users\/?$|^\/?$/);
    await page.getByRole("heading", { name: "Loading report" }).waitFor();

    await page.goto(`/report-detail?reportId=${encodeURIComponent("../users")}`);
    await page.getByRole("heading", { name: "Report unavailable" }).waitFor();
    await page.locator("main .panel").getByText("Report not found").waitFor();

    await page.goto("/report-detail?reportId=..");
    await page.locator("main .panel").getByText('Invalid path value ".."').waitFor();
    // The greeting of the page's socket loads the report a second time.
    const paths = asked.filter((request) => request.path !== "/users").map((request) => request.path);
    assert.deepEqual([...new Set(paths)], ["/reports/..%2Fusers"]);
    await page.close();
  });
});

describe("roles on the detail page", () => {
  let report;
  before(async () => {
    report = await fileReport(admin, { comments: narrative("Role check") });
    await attach(admin, report.report_id, [text("notes.txt")]);
  });

  test("client: every tab, the read-only notice, no Add evidence, no Remove", async () => {
    const page = await detailAs("client", report.report_id);
    const tabs = await page.getByRole("tab").allTextContents();
    assert.deepEqual(tabs, [
      "Full report",
      "Update workflow",
      "Evidence (1)",
      "Audit history (2)",
      "Email delivery (0)",
    ]);
    await tab(page, "Update workflow").click();
    await page.getByText("Read-only access").waitFor();
    await page.getByText("Your account can review this report but cannot alter its permanent workflow.").waitFor();
    assert.equal(await page.getByRole("button", { name: "Save workflow update" }).count(), 0);
    await tab(page, "Evidence (1)").click();
    await page.locator(".evidence-card").getByText("notes.txt").waitFor();
    assert.equal(await page.getByText("Add evidence").count(), 0);
    assert.equal(await page.getByRole("button", { name: "Remove" }).count(), 0);
    assert.equal(await page.getByRole("button", { name: "Download" }).count(), 1);
    await page.close();
  });

  test("dispatcher: the assignee choice, no Remove, and closing refused by the service", async () => {
    await followUp(admin, report.report_id, { status: "Resolved" });
    const page = await detailAs("dispatcher", report.report_id);
    await tab(page, "Evidence (1)").click();
    await page.locator(".evidence-card").getByText("notes.txt").waitFor();
    assert.ok(await page.getByText("Add evidence").isVisible());
    assert.equal(await page.getByRole("button", { name: "Remove" }).count(), 0);

    await tab(page, "Update workflow").click();
    const assignee = page.getByRole("combobox", { name: "Assigned to" });
    await eventually(async () => (await assignee.locator("option").count()) > 1, "the user list");
    const choices = await assignee.locator("option").allTextContents();
    assert.equal(choices[0], "Unassigned");
    assert.ok(choices.includes("manager · manager"));
    await page.getByLabel("Status").selectOption("Closed");
    await page.getByLabel("Review note").fill("Closing it");
    await page.getByRole("button", { name: "Save workflow update" }).click();
    await errorLine(page).getByText("Your role cannot close reports").waitFor();
    assert.equal(await page.getByLabel("Review note").inputValue(), "Closing it");
    assert.equal(await page.getByLabel("Status").inputValue(), "Closed");
    assert.deepEqual(await axeViolations(page), []);
    assert.equal((await reportDetail(report.report_id)).report.status, "Resolved");
    await page.close();
  });

  test("supervisor: Remove asks first; dismissed nothing is sent, confirmed the file goes", async () => {
    const page = await detailAs("supervisor", report.report_id);
    const removals = countRequests(page, service, /\/evidence\/\d+$/);
    await tab(page, "Evidence (1)").click();
    const remove = page.getByRole("button", { name: "Remove" });
    const questions = [];
    page.once("dialog", (dialog) => {
      questions.push(dialog.message());
      void dialog.dismiss();
    });
    await remove.click();
    await eventually(() => questions.length === 1, "the question");
    assert.deepEqual(questions, ["Remove notes.txt from this report? The deletion is permanently audited."]);
    assert.deepEqual(writesOf(removals), []);

    page.once("dialog", (dialog) => void dialog.accept());
    await remove.click();
    await tab(page, "Evidence (0)").waitFor();
    await page.getByText("No evidence attached").waitFor();
    assert.equal(writesOf(removals).length, 1);
    assert.deepEqual((await reportDetail(report.report_id)).evidence, []);
    await page.close();
  });
});

describe("workflow", () => {
  test("Monitoring to Closed is refused; Resolved, then Closed adds a delivery", async () => {
    const report = await fileReport(admin, { comments: narrative("Workflow"), email_recipients: ["ops@example.com"] });
    await followUp(admin, report.report_id, { status: "Monitoring" });
    const page = await detailAs("supervisor", report.report_id);

    await tab(page, "Update workflow").click();
    assert.equal(await page.getByLabel("Status").inputValue(), "Monitoring");
    await page.getByLabel("Status").selectOption("Closed");
    await page.getByRole("button", { name: "Save workflow update" }).click();
    await errorLine(page).getByText("A report must be Resolved before it can be Closed").waitFor();

    await page.getByLabel("Status").selectOption("Resolved");
    await page.getByLabel("Additional actions taken").fill("Area inspected");
    await page.getByRole("button", { name: "Save workflow update" }).click();
    await successLine(page).getByText("Workflow, action history, and evidence were saved.").waitFor();
    assert.equal(await errorLine(page).count(), 0);
    assert.equal(await tab(page, "Full report").getAttribute("aria-selected"), "true");
    await page.locator(".actions-history").getByText("Area inspected").waitFor();

    await tab(page, "Update workflow").click();
    assert.equal(await page.getByLabel("Status").inputValue(), "Resolved");
    assert.equal(await page.getByLabel("Additional actions taken").inputValue(), "");
    await page.getByLabel("Status").selectOption("Closed");
    await page.getByRole("button", { name: "Save workflow update" }).click();
    await tab(page, "Email delivery (1)").click();
    await page.locator(".records .record").getByText("ops@example.com").waitFor();
    await page.close();
  });

  test("an emptied due date goes out as null and the stored date stays; a past one is overdue", async () => {
    const report = await fileReport(admin, { comments: narrative("Due date"), due_date: "2026-01-02T00:00:00.000Z" });
    const page = await detailAs("manager", report.report_id);
    const sent = postBodies(page, /\/follow-ups$/);
    const due = page.locator(".report-summary-strip .overdue-text");
    assert.equal(await due.textContent(), "1/2/2026 · OVERDUE");
    assert.equal(await due.evaluate((element) => getComputedStyle(element).color), "rgb(255, 143, 75)");

    await tab(page, "Update workflow").click();
    const dueInput = page.getByLabel("Due date");
    assert.equal(await dueInput.inputValue(), "2026-01-02");
    await dueInput.fill("");
    await page.getByLabel("Review note").fill("Due date cleared");
    await page.getByRole("button", { name: "Save workflow update" }).click();
    await successLine(page).waitFor();
    assert.equal(JSON.parse(sent[0].body.toString()).due_date, null);
    assert.equal((await reportDetail(report.report_id)).report.due_date, "2026-01-02T00:00:00");
    assert.equal(await page.locator(".report-summary-strip .overdue-text").textContent(), "1/2/2026 · OVERDUE");
    await page.close();
  });
});

describe("live changes", () => {
  test("a second client's report and follow-up reach directory, queue and detail without a page load", async () => {
    const watched = await fileReport(admin, { comments: narrative("Watched") });
    const directory = await pageAs("admin", "/reports");
    const queue = await pageAs("admin", "/follow-up");
    const detail = await detailAs("admin", watched.report_id);
    for (const page of [directory, queue, detail]) await page.evaluate(() => (window.notReloaded = true));
    await directory.locator(".report-directory").getByText(watched.report_id).waitFor();

    const manager = await login(service, "manager");
    const story = narrative("Arrived live");
    const fresh = await fileReport(manager, {
      comments: story,
      follow_up_required: true,
      due_date: "2026-01-02T00:00:00.000Z",
    });
    await followUp(manager, watched.report_id, { action_taken: "Patrol doubled at the gate" });

    const entry = directory.locator(`a[href='${detailPath(fresh.report_id)}']`);
    await entry.waitFor();
    assert.ok(await entry.getByText("Overdue", { exact: true }).isVisible());
    await queue
      .locator(`a[href='${detailPath(fresh.report_id)}']`)
      .getByText("Review and update →")
      .waitFor();
    await detail.locator(".actions-history").getByText("Patrol doubled at the gate").waitFor();
    for (const page of [directory, queue, detail]) {
      assert.equal(await page.evaluate(() => window.notReloaded), true);
      await page.close();
    }
  });
});

describe("downloads read back", () => {
  test("the Under Review export asks for that status and holds only such reports", async () => {
    for (const story of [narrative("Review one"), narrative("Review two")]) {
      const report = await fileReport(admin, { comments: story });
      await followUp(admin, report.report_id, { status: "Under Review" });
    }
    await fileReport(admin, { comments: narrative("Stays open") });
    const page = await pageAs("admin", "/reports");
    const exports = countRequests(page, service, /^\/reports\/export\/csv/);
    await page.getByLabel("Status filter").selectOption("Under Review");
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      page.getByRole("button", { name: "Export CSV" }).click(),
    ]);
    assert.deepEqual(
      exports.map((request) => request.path),
      ["/reports/export/csv?status=Under%20Review"],
    );
    assert.equal(download.suggestedFilename(), "TESKAR_reports.csv");
    const csv = await readFile(await download.path(), "utf8");
    assert.ok(csv.startsWith("\uFEFF"));
    const [header, ...rows] = parseCsv(csv.slice(1));
    const status = header.indexOf("status");
    assert.ok(rows.length >= 2);
    assert.deepEqual([...new Set(rows.map((row) => row[status]))], ["Under Review"]);
    await page.close();
  });

  test("PDF and Word come as {report_id}.pdf and .docx; evidence comes back with its bytes and name", async () => {
    const report = await fileReport(admin, { comments: narrative("Documents") });
    const content = "Rapport du poste: tout est calme.\n";
    await attach(admin, report.report_id, [text("Rapporté.txt", content)]);
    const page = await detailAs("admin", report.report_id);

    const save = async (click) => {
      const [download] = await Promise.all([page.waitForEvent("download"), click()]);
      return download;
    };
    const pdf = await save(() => page.getByRole("button", { name: "PDF", exact: true }).click());
    assert.equal(pdf.suggestedFilename(), `${report.report_id}.pdf`);
    const { stdout: pdfText } = await run("pdftotext", [await pdf.path(), "-"]);
    assert.ok(pdfText.includes(report.report_id));

    const word = await save(() => page.getByRole("button", { name: "Download complete Word file" }).click());
    assert.equal(word.suggestedFilename(), `${report.report_id}.docx`);
    const { stdout: listing } = await run("unzip", ["-l", await word.path()]);
    assert.match(listing, /word\/document\.xml/);

    await tab(page, "Evidence (1)").click();
    const evidence = await save(() => page.getByRole("button", { name: "Download" }).click());
    assert.equal(evidence.suggestedFilename(), "Rapporté.txt");
    assert.equal(await readFile(await evidence.path(), "utf8"), content);
    await page.close();
  });
});

describe("keyboard and axe-core", () => {
  /**
   * The focused element after a key press: where it is, its name and the look of its focus
   * mark, with the look of the element that lost the focus (`same` while the focus stayed, as
   * Tab moves between the parts of a date input first).
   */
  const focusStep = (page) =>
    page.evaluate(() => {
      const look = (element) => {
        const style = getComputedStyle(element);
        return `${style.outlineStyle} ${style.outlineWidth} | ${style.boxShadow} | ${style.borderColor}`;
      };
      const element = document.activeElement;
      // A file button's input is invisible; the button around it shows the focus.
      const shown = element.closest(".file-button") ?? element;
      const probe = document.querySelector("[data-focus-probe]");
      if (probe === shown) return { same: true };
      const left = probe ? look(probe) : null;
      if (probe) delete probe.dataset.focusProbe;
      shown.dataset.focusProbe = "";
      return {
        same: false,
        left,
        inMain: element.closest("main") !== null,
        name:
          element.getAttribute("aria-label") ||
          element.labels?.[0]?.textContent.trim() ||
          element.textContent.trim().slice(0, 40) ||
          element.tagName,
        mark: look(shown),
      };
    });

  /** Tabs from the page's start through every control of its main part; each shows its focus. */
  async function tabThroughMain(page) {
    const names = [];
    let current = await focusStep(page);
    for (let step = 0; step < 200; step += 1) {
      await page.keyboard.press("Tab");
      const next = await focusStep(page);
      if (next.same) continue;
      if (current.inMain) assert.notEqual(current.mark, next.left, `no visible focus on ${current.name}`);
      if (current.inMain && !next.inMain) return names;
      if (next.inMain) names.push(next.name);
      current = next;
    }
    throw new Error(`focus never left the main part: ${names.join(", ")}`);
  }

  /** Presses Tab until `test(document.activeElement)` holds. */
  async function tabTo(page, test, argument) {
    for (let step = 0; step < 200; step += 1) {
      await page.keyboard.press("Tab");
      if (await page.evaluate(test, argument)) return;
    }
    throw new Error(`never reached by Tab: ${test}`);
  }

  test("the four pages by keyboard alone, each with a visible focus and no axe-core violations", async () => {
    const target = await fileReport(admin, { comments: narrative("Keyboard"), follow_up_required: true });
    await attach(admin, target.report_id, [text("notes.txt"), png("gate.png")]);
    const page = await pageAs("admin", "/reports");
    await page.locator(`a[href='${detailPath(target.report_id)}']`).waitFor();

    const directory = await tabThroughMain(page);
    assert.deepEqual(directory.slice(0, 5), [
      "Export CSV",
      "Create report",
      "Refresh",
      "Search reports",
      "Status filter",
    ]);
    assert.deepEqual(await axeViolations(page), []);
    await tabTo(page, (href) => document.activeElement.getAttribute("href") === href, detailPath(target.report_id));
    await page.keyboard.press("Enter");
    await page.locator(".report-summary-strip").waitFor();

    await tabTo(page, () => document.activeElement.getAttribute("role") === "tab");
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("Enter");
    await page.locator(".evidence-card").first().waitFor();
    await page.getByRole("img", { name: "gate.png" }).waitFor();
    const evidenceTab = await tabThroughMain(page);
    assert.ok(evidenceTab.includes("Add evidence"), evidenceTab.join(", "));
    assert.ok(evidenceTab.includes("Remove"));
    assert.deepEqual(await axeViolations(page), []);

    await page.getByRole("tab", { name: "Evidence (2)" }).focus();
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("Enter");
    await tabTo(page, () => document.activeElement.placeholder?.startsWith("Document the new action"));
    await page.keyboard.type("Checked by keyboard");
    await tabTo(page, () => document.activeElement.textContent === "Save workflow update");
    await page.keyboard.press("Enter");
    await successLine(page).waitFor();
    const fullReport = await tabThroughMain(page);
    assert.ok(fullReport.includes("Download complete PDF"));
    assert.deepEqual(await axeViolations(page), []);

    await page.goto("/follow-up");
    await page.locator(`a[href='${detailPath(target.report_id)}']`).waitFor();
    const queue = await tabThroughMain(page);
    assert.deepEqual(queue.slice(0, 4), ["Refresh", "Active", "Overdue", "All"]);
    await tabTo(page, () => document.activeElement.textContent === "All");
    await page.keyboard.press("Space");
    assert.equal(await page.getByRole("button", { name: "All" }).getAttribute("aria-pressed"), "true");
    assert.deepEqual(await axeViolations(page), []);

    await page.goto("/reports/new");
    await page.getByLabel("Category").locator("option").first().waitFor({ state: "attached" });
    const form = await tabThroughMain(page);
    assert.ok(form.includes("Submit operational report"));
    assert.deepEqual(await axeViolations(page), []);
    await formPicker(page).setInputFiles(Array.from({ length: 6 }, (_, n) => text(`page-${n}.txt`)));
    const story = narrative("Filed by keyboard");
    await tabTo(page, () => document.activeElement.name === "comments");
    await page.keyboard.type(story);
    await tabTo(page, () => document.activeElement.textContent === "Submit operational report");
    await page.keyboard.press("Enter");
    await formError(page).getByText("Select no more than five evidence files for the initial submission.").waitFor();
    assert.deepEqual(await axeViolations(page), []);
    await formPicker(page).setInputFiles([]);
    await tabTo(page, () => document.activeElement.textContent === "Submit operational report");
    await page.keyboard.press("Enter");
    await page.waitForURL(/created=1$/);
    assert.equal((await reportsWith(story)).length, 1);
    await page.close();
  });
});
