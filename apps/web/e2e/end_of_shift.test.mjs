// The end-of-shift page against the real service: preview, submission, submitted summaries,
// review, e-mail through a local SMTP sink, the PDF, dispatcher scope, refusals, no realtime
// reloads, keyboard use and axe-core. Orders and shifts are made through the routes.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, test } from "node:test";
import { promisify } from "node:util";
import { apiOk, countRequests, sql } from "./support/api.mjs";
import { axeViolations, eventually, inView, rowsInView } from "./support/browser.mjs";
import { startSmtpSink } from "./support/smtp.mjs";
import { openSuite, signedInPage } from "./support/suite.mjs";

const run = promisify(execFile);
const ZONE = "America/New_York";
const HOUR = 3_600_000;
const DAY = 24 * HOUR;
const SEVEN_DAYS = "One end-of-shift record cannot cover more than seven days.";

const { service, browser, tokens: token } = await openSuite({ users: ["admin", "supervisor", "dispatcher"] });
let sink;
after(() => sink?.close());

/** A moment as the value of a date-time input in New York (YYYY-MM-DDTHH:MM). */
function localInput(moment) {
  const parts = Object.fromEntries(
    new Intl.DateTimeFormat("en-CA", {
      timeZone: ZONE,
      hourCycle: "h23",
      year: "numeric",
      month: "2-digit",
      day: "2-digit",
      hour: "2-digit",
      minute: "2-digit",
    })
      .formatToParts(moment)
      .map(({ type, value }) => [type, value]),
  );
  return `${parts.year}-${parts.month}-${parts.day}T${parts.hour}:${parts.minute}`;
}

/** A summary submitted through the route by `who`, over the last eight hours. */
function submitThroughRoute(who, fields = {}) {
  const now = Date.now();
  return apiOk(service, token[who], "POST", "/end-of-shift", {
    shift_start: new Date(now - 8 * HOUR).toISOString(),
    shift_end: new Date(now + HOUR).toISOString(),
    ...fields,
  });
}

const openPage = async (username) => {
  const opened = await signedInPage(browser, service, username, { path: "/end-of-shift" });
  await opened.page.getByRole("heading", { name: "End of Shift" }).waitFor();
  await opened.page.getByRole("tab", { name: /^Submitted summaries \d+$/ }).waitFor();
  return opened;
};

const button = (page, name) => page.getByRole("button", { name, exact: true });
const notice = (page, kind) => page.locator(`.${kind}.notice`);
const detail = (page) => page.locator(".eos-detail-panel");

async function previewAnswer(page, trigger = "Refresh activity preview") {
  const answer = page.waitForResponse((response) => response.url().endsWith("/end-of-shift/preview"));
  await button(page, trigger).click();
  return (await answer).json();
}

/** Every field of the create tab as the user sees it. */
const createFields = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll("[role='tabpanel'][aria-label='Create summary'] :is(input, select, textarea)")].map(
      (field) => (field.type === "checkbox" ? field.checked : field.value),
    ),
  );

const storedSummaries = () => apiOk(service, token.admin, "GET", "/end-of-shift");

describe("a supervisor's shift", () => {
  test("preview, submission with recipients, e-mail skipped then sent, review, and another summary", async () => {
    for (const [who, title, area] of [
      ["dispatcher", "Door alarm at dock 4", "Dock 4"],
      ["dispatcher", "Fence check", ""],
      ["supervisor", "Lobby escort", "Lobby"],
    ]) {
      await apiOk(service, token[who], "POST", "/dispatch", {
        priority: "Urgent",
        site: "Main Facility",
        location_area: area,
        title,
        assigned_to: "staff",
        assignment_override_reason: "Test coverage",
      });
    }
    for (const [from, to] of [
      [-10, -2],
      [1, 9],
    ]) {
      await apiOk(service, token.supervisor, "POST", "/roster", {
        start_at: new Date(Date.now() + from * HOUR).toISOString(),
        end_at: new Date(Date.now() + to * HOUR).toISOString(),
        username: "staff",
        site: "Main Facility",
        post_name: "Main Entrance",
      });
    }

    const { context, page } = await openPage("supervisor");
    assert.equal(await button(page, "Submit end-of-shift summary").isDisabled(), true);
    await page.getByLabel("Shift end").fill(localInput(new Date(Date.now() + 2 * HOUR)));

    const preview = await previewAnswer(page);
    await notice(page, "success").getByText("Shift activity snapshot refreshed.").waitFor();
    await page.locator(".eos-preview .status-badge", { hasText: "Ready" }).waitFor();
    const m = preview.metrics;
    assert.deepEqual(
      await page.locator(".eos-metrics .stat-card strong").allTextContents(),
      [
        m.order_count,
        m.completed,
        m.active_carryover,
        m.escalation_events,
        m.roster_assignments,
        m.roster_call_offs + m.roster_no_shows,
      ].map(String),
    );
    assert.equal(preview.order_snapshot.length, 3);
    assert.equal(preview.roster_snapshot.length, 2);
    await page.getByText("Dispatch activity (3)").click();
    const orderRows = page.locator(".eos-preview details").first().locator("tbody tr");
    await orderRows.nth(2).waitFor();
    assert.deepEqual(
      await orderRows.locator("td:first-child").allTextContents(),
      preview.order_snapshot.map((row) => row.dispatch_id),
    );
    assert.equal(await orderRows.nth(1).locator("td").nth(2).innerText(), "Main Facility\n—");
    await page.getByText(`Staffing roster (${preview.roster_snapshot.length})`).click();
    const rosterRows = page.locator(".eos-preview details").nth(1).locator("tbody tr");
    await rosterRows.nth(preview.roster_snapshot.length - 1).waitFor();
    assert.deepEqual(
      await rosterRows.locator("td:first-child").allTextContents(),
      preview.roster_snapshot.map((row) => row.username),
    );

    await page.getByLabel("Shift narrative").fill("Quiet night.\nTwo alarms cleared.");
    await page.getByLabel("Items requiring follow-up").fill("Replace radio 4");
    await page
      .getByLabel("Additional email recipients")
      .fill(" ops@example.com ;\n\nnight.lead@example.com,, \n  day.lead@example.com ; ");
    const answered = page.waitForResponse(
      (response) => response.request().method() === "POST" && response.url().endsWith("/end-of-shift"),
    );
    await button(page, "Submit end-of-shift summary").click();
    const submitted = await answered;
    const body = submitted.request().postDataJSON();
    assert.deepEqual(body.email_recipients, ["ops@example.com", "night.lead@example.com", "day.lead@example.com"]);
    assert.match(body.shift_start, /^\d{4}-\d\d-\d\dT\d\d:\d\d:00\.000Z$/);

    const first = await submitted.json();
    await notice(page, "success").getByText(`${first.shift_report_id} submitted.`).waitFor();
    const historyTab = page.getByRole("tab", { name: "Submitted summaries 1" });
    await eventually(async () => (await historyTab.getAttribute("aria-selected")) === "true", "the history tab");
    await detail(page).getByRole("heading", { name: first.shift_report_id }).waitFor();
    assert.equal(await page.locator(".eos-record.selected strong").first().textContent(), first.shift_report_id);
    await detail(page).getByText("No email attempts recorded.").waitFor();

    // The create tab keeps the texts and drops the preview.
    await page.getByRole("tab", { name: "Create summary" }).click();
    assert.equal(await page.getByLabel("Shift narrative").inputValue(), "Quiet night.\nTwo alarms cleared.");
    await page.locator(".info-notice", { hasText: "before submitting" }).waitFor();
    assert.equal(await button(page, "Submit end-of-shift summary").isDisabled(), true);
    await historyTab.click();

    await button(page, "Send / resend email").click();
    await notice(page, "success").getByText("Email result: Skipped.").waitFor();
    const deliveries = detail(page).locator("h3:text-is('Email delivery') + .snapshot-list > div");
    await eventually(async () => (await deliveries.count()) === 1, "one delivery");
    assert.match(
      await deliveries.first().innerText(),
      new RegExp(`^Skipped · End-of-shift summary ${first.shift_report_id} · All sites`),
    );
    await detail(page).locator(".warning-notice", { hasText: "Automatic SMTP delivery is disabled." }).waitFor();

    sink = await startSmtpSink();
    await apiOk(service, token.admin, "PUT", "/email/settings", {
      enabled: true,
      smtp_host: "127.0.0.1",
      smtp_port: sink.port,
      security: "None",
      sender_email: "eos@example.com",
    });
    await button(page, "Send / resend email").click();
    await notice(page, "success").getByText("Email result: Sent.").waitFor();
    await eventually(async () => (await deliveries.count()) === 2, "a second delivery");
    assert.match(await deliveries.first().innerText(), /^Sent · /);
    assert.equal(await detail(page).locator(".warning-notice").count(), 0);
    const mails = sink.messages();
    assert.equal(mails.length, 1);
    assert.equal(mails[0].headers.to, "ops@example.com, night.lead@example.com, day.lead@example.com");

    const review = detail(page).locator(".eos-review-box");
    await review.getByLabel("Status").selectOption("Returned");
    await review.getByLabel("Review notes").fill("Call the client about gate 3.");
    await button(page, "Save review").click();
    await notice(page, "success").getByText("Shift report marked Returned.").waitFor();
    await detail(page).locator(".badge-stack .status-badge", { hasText: "Returned" }).waitFor();
    await detail(page).locator(".compact-timeline strong", { hasText: "End-of-shift marked Returned" }).waitFor();
    await page.locator(".eos-record.selected .status-badge", { hasText: "Returned" }).waitFor();

    // Unsaved choices for one summary never follow the user to another.
    const second = await submitThroughRoute("supervisor", { narrative: "Second shift" });
    await button(page, "Refresh").click();
    await page.getByRole("tab", { name: "Submitted summaries 2" }).waitFor();
    await review.getByLabel("Status").selectOption("Reviewed");
    await review.getByLabel("Review notes").fill("draft, not saved");
    await page.locator(".eos-record", { hasText: second.shift_report_id }).click();
    await detail(page).getByRole("heading", { name: second.shift_report_id }).waitFor();
    assert.equal(await review.getByLabel("Status").inputValue(), "Submitted");
    assert.equal(await review.getByLabel("Review notes").inputValue(), "");
    await page.locator(".eos-record", { hasText: first.shift_report_id }).click();
    await detail(page).getByRole("heading", { name: first.shift_report_id }).waitFor();
    assert.equal(await review.getByLabel("Status").inputValue(), "Returned");
    assert.equal(await review.getByLabel("Review notes").inputValue(), "Call the client about gate 3.");
    await context.close();
  });
});

describe("refusals keep what was typed", () => {
  test("an emptied bound, a window over seven days and an invalid recipient", async () => {
    const { context, page } = await openPage("supervisor");
    const previews = countRequests(page, service, /^\/end-of-shift\/preview$/);
    const submits = countRequests(page, service, /^\/end-of-shift$/);
    const submit = button(page, "Submit end-of-shift summary");
    const end = new Date(Date.now() + HOUR);
    await page.getByLabel("Shift end").fill(localInput(end));

    await page.getByLabel("Shift start").fill("");
    await button(page, "Refresh activity preview").click();
    await notice(page, "error").getByText("Invalid time value").waitFor();
    assert.equal(previews.length, 0);

    await page.getByLabel("Shift start").fill(localInput(new Date(end.getTime() - 8 * DAY)));
    const typed = await createFields(page);
    await button(page, "Refresh activity preview").click();
    await notice(page, "error").getByText(SEVEN_DAYS).waitFor();
    assert.equal(previews.length, 1);
    assert.deepEqual(await createFields(page), typed);
    assert.equal(await submit.isDisabled(), true);

    await page.getByLabel("Shift start").fill(localInput(new Date(end.getTime() - 6 * DAY)));
    await previewAnswer(page, "Refresh preview");
    await notice(page, "success").getByText("Shift activity snapshot refreshed.").waitFor();
    assert.equal(await notice(page, "error").count(), 0);
    assert.equal(await submit.isDisabled(), false);

    // Editing the window keeps the preview and the submit; the service judges the window sent.
    const before = (await storedSummaries()).length;
    await page.getByLabel("Shift start").fill(localInput(new Date(end.getTime() - 8 * DAY)));
    await page.getByLabel("Shift narrative").fill("Long weekend");
    await page.getByLabel("Staffing, equipment, or communications issues").fill("Two call-offs");
    await page.getByLabel("Attempt email delivery immediately after submission").check();
    const longWindow = await createFields(page);
    await submit.click();
    await notice(page, "error").getByText(SEVEN_DAYS).waitFor();
    assert.equal(submits.filter((request) => request.method === "POST").length, 1);
    assert.deepEqual(await createFields(page), longWindow);
    await page.getByRole("heading", { name: "Activity preview" }).waitFor();
    assert.equal((await storedSummaries()).length, before);

    await page.getByLabel("Shift start").fill(localInput(new Date(end.getTime() - 6 * DAY)));
    await page.getByLabel("Additional email recipients").fill("ops@example.com; not-an-address");
    const badRecipient = await createFields(page);
    await submit.click();
    await eventually(
      async () => submits.filter((request) => request.method === "POST").length === 2,
      "the second submit",
    );
    await notice(page, "error")
      .getByText(
        "email_recipients: value is not a valid email address: The email address is not valid. It must have exactly one @-sign.",
        { exact: true },
      )
      .waitFor();
    assert.deepEqual(await createFields(page), badRecipient);
    assert.equal(await page.getByLabel("Additional email recipients").inputValue(), "ops@example.com; not-an-address");
    assert.equal((await storedSummaries()).length, before);
    await context.close();
  });
});

describe("a dispatcher", () => {
  test("works on their own summaries only, without a review box, and downloads the PDF", async () => {
    const others = await submitThroughRoute("supervisor", { narrative: "Everyone's shift" });
    const own = await submitThroughRoute("dispatcher", { narrative: "Dispatcher narrative: gate 7 & <dock> alarms" });
    const all = await storedSummaries();
    assert.equal(others.dispatcher, "All dispatchers");

    const { context, page } = await openPage("dispatcher");
    const choice = page.getByLabel("Dispatcher");
    await eventually(async () => (await choice.inputValue()) === "dispatcher", "the dispatcher's own name");
    assert.equal(await choice.isDisabled(), true);
    const ownCount = all.filter((summary) => summary.dispatcher === "dispatcher").length;
    await page.getByRole("tab", { name: `Submitted summaries ${ownCount}` }).click();
    const listed = await page.locator(".eos-record strong").allTextContents();
    assert.deepEqual(
      listed,
      all.filter((summary) => summary.dispatcher === "dispatcher").map((s) => s.shift_report_id),
    );

    await page.locator(".eos-record", { hasText: own.shift_report_id }).click();
    await detail(page).getByRole("heading", { name: own.shift_report_id }).waitFor();
    await detail(page).getByText("Audit history").waitFor();
    assert.equal(await detail(page).getByText("Supervisor / manager review").count(), 0);

    const folder = await mkdtemp(join(tmpdir(), "eos-pdf-"));
    try {
      const download = page.waitForEvent("download");
      await button(page, "Download PDF").click();
      const file = await download;
      assert.equal(file.suggestedFilename(), `${own.shift_report_id}.pdf`);
      const path = join(folder, file.suggestedFilename());
      await file.saveAs(path);
      const { stdout } = await run("pdftotext", ["-layout", path, "-"]);
      assert.match(stdout, new RegExp(own.shift_report_id));
      assert.match(stdout, /Dispatcher narrative: gate 7 & <dock> alarms/);
    } finally {
      await rm(folder, { recursive: true, force: true });
    }
    await context.close();
  });
});

// Runs in the page before its scripts: notes every request it sends, and every socket message
// once all of the page's own handlers have run.
function watchTraffic() {
  const requests = [];
  const handled = [];
  Object.defineProperty(window, "eosTraffic", { value: { requests, handled } });
  const send = window.fetch.bind(window);
  window.fetch = (input, init) => {
    requests.push(`${init?.method ?? "GET"} ${input instanceof Request ? input.url : String(input)}`);
    return send(input, init);
  };
  window.WebSocket = class extends window.WebSocket {
    constructor(...args) {
      super(...args);
      this.addEventListener("message", (event) => setTimeout(() => handled.push(String(event.data)), 0));
    }
  };
}

describe("no realtime", () => {
  test("a second client's summary shows only after Refresh", async () => {
    const { context, page } = await openPage("supervisor");
    await context.addInitScript(watchTraffic);
    await page.reload();
    const loaded = (await storedSummaries()).length;
    const tab = page.getByRole("tab", { name: `Submitted summaries ${loaded}` });
    await tab.waitFor();
    const traffic = (key) => page.evaluate((which) => window.eosTraffic[which], key);
    await eventually(
      async () => (await traffic("handled")).some((m) => m.includes('"connected"')),
      "the frame's socket",
    );
    const mark = (await traffic("requests")).length;
    const since = async () => (await traffic("requests")).slice(mark);

    const other = await submitThroughRoute("supervisor", { narrative: "From the second client" });
    await eventually(
      async () => (await traffic("handled")).some((m) => m.includes(other.shift_report_id)),
      "the creation event",
    );
    // The frame does reload on the event, so the event reached this page.
    await eventually(
      async () => (await since()).some((request) => request.includes("/operations/inbox")),
      "the frame's reload",
    );
    const lists = (requests) => requests.filter((request) => /^GET \S+\/end-of-shift$/.test(request));
    assert.deepEqual(lists(await since()), []);
    await tab.click();
    assert.equal(await page.locator(".eos-record", { hasText: other.shift_report_id }).count(), 0);

    await button(page, "Refresh").click();
    await page.getByRole("tab", { name: `Submitted summaries ${loaded + 1}` }).waitFor();
    await page.locator(".eos-record", { hasText: other.shift_report_id }).waitFor();
    assert.equal(lists(await since()).length, 1);
    await context.close();
  });
});

describe("the review box", () => {
  test("comes into view, inside 1280x720, when a summary is opened from the list", async () => {
    // A record long enough to put the box below the window: a dozen orders in the snapshot.
    for (let n = 0; n < 12; n += 1) {
      await apiOk(service, token.supervisor, "POST", "/dispatch", {
        priority: "Routine",
        site: "Main Facility",
        title: `Round ${n}`,
        assigned_to: "staff",
        assignment_override_reason: "Test coverage",
      });
    }
    const summary = await submitThroughRoute("supervisor", { narrative: "Quiet.\nTwelve rounds walked." });
    const { context, page } = await signedInPage(browser, service, "supervisor", {
      path: "/end-of-shift",
      viewport: { width: 1280, height: 720 },
    });
    await page.getByRole("tab", { name: /^Submitted summaries \d+$/ }).click();
    await page.locator(".eos-record", { hasText: summary.shift_report_id }).click();
    await detail(page).getByRole("heading", { name: summary.shift_report_id }).waitFor();
    const review = detail(page).locator(".eos-review-box");
    await eventually(() => inView(review), "the review box in view");
    // Where it stands in the page and the panel unscrolled: below the window's bottom.
    const unscrolled = await review.evaluate((box) => {
      const panel = box.closest(".eos-detail-panel");
      return box.getBoundingClientRect().top + panel.scrollTop + window.scrollY;
    });
    assert.ok(unscrolled > 720, `the box starts at ${unscrolled}px`);
    await context.close();
  });
});

describe("keyboard and axe-core", () => {
  const focused = (page) =>
    page.evaluate(() => {
      const element = document.activeElement;
      const style = element ? getComputedStyle(element) : null;
      return {
        tag: element?.tagName ?? "",
        text: (
          element?.getAttribute("aria-label") ??
          element?.labels?.[0]?.textContent ??
          element?.textContent ??
          ""
        ).trim(),
        ring: style ? style.outlineStyle !== "none" || style.boxShadow !== "none" : false,
      };
    });

  /** Presses Tab until the focus is on an element whose text starts with `text`; every stop must show its focus. */
  async function tabTo(page, text, limit = 40) {
    for (let press = 0; press < limit; press += 1) {
      await page.keyboard.press("Tab");
      const now = await focused(page);
      assert.equal(now.ring, true, `no visible focus on ${now.tag} "${now.text}"`);
      if (now.text.startsWith(text)) return now;
    }
    throw new Error(`Tab never reached "${text}"`);
  }

  test("both tabs, the sections and the review box by keyboard alone, and no axe violations", async () => {
    await submitThroughRoute("supervisor", { narrative: "For the keyboard" });
    const { context, page } = await openPage("supervisor");
    await button(page, "Refresh").focus();
    await tabTo(page, "Create summary");
    await page.keyboard.press("ArrowRight");
    assert.match((await focused(page)).text, /^Submitted summaries/);
    await page.keyboard.press("Enter");
    await tabTo(page, "EOS-");
    await page.keyboard.press("Enter");
    await detail(page).getByText("PERMANENT SHIFT RECORD").waitFor();
    await tabTo(page, "Roster snapshot");
    await page.keyboard.press("Enter");
    assert.equal(await detail(page).locator("details").nth(1).getAttribute("open"), "");
    await tabTo(page, "Status");
    await page.keyboard.type("Rev");
    await tabTo(page, "Review notes");
    await page.keyboard.type("Checked by keyboard.");
    await tabTo(page, "Save review");
    await page.keyboard.press("Enter");
    await notice(page, "success").getByText("Shift report marked Reviewed.").waitFor();
    assert.deepEqual(await axeViolations(page), []);

    await page.getByRole("tab", { name: /^Submitted summaries/ }).focus();
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("Enter");
    await tabTo(page, "Refresh activity preview");
    await page.keyboard.press("Enter");
    await notice(page, "success").getByText("Shift activity snapshot refreshed.").waitFor();
    await tabTo(page, "Dispatch activity");
    await page.keyboard.press("Enter");
    await tabTo(page, "Staffing roster");
    await page.keyboard.press("Enter");
    await tabTo(page, "Shift narrative");
    await page.keyboard.type("Typed by keyboard.");
    await tabTo(page, "Attempt email delivery");
    await page.keyboard.press("Space");
    assert.equal(await page.getByLabel("Attempt email delivery immediately after submission").isChecked(), true);
    await tabTo(page, "Submit end-of-shift summary");
    assert.deepEqual(await axeViolations(page), []);
    await context.close();
  });
});

describe("a big shift", () => {
  // 260 orders on 2026-03-01 (UTC), far from the other tests' orders of today.
  const ORDERS = 260;
  const BIG_WINDOW = { shift_start: "2026-03-01T00:00:00.000Z", shift_end: "2026-03-02T00:00:00.000Z" };
  const ordersStatement = `
    WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${ORDERS - 1})
    INSERT INTO dispatch_orders (dispatch_id, created_at, priority, site, location_area, title, instructions,
      assigned_to, created_by, updated_by, status, acknowledged_at, en_route_at, on_scene_at, completed_at,
      cancelled_at, linked_report_id, email_recipients, response_note, assignment_override_reason,
      escalation_level, escalation_reason, escalated_at, escalation_acknowledged_at, escalation_acknowledged_by,
      escalation_acknowledgement_note, last_updated)
    SELECT 'DSP-BIG-' || (1000 + i), datetime('2026-03-01 00:00:00', (300 * i) || ' seconds'), 'Routine',
      'Main Facility', 'Dock ' || (i % 12), 'Door alarm ' || i, '', 'staff', 'dispatcher', 'dispatcher', 'Completed',
      NULL, NULL, NULL, datetime('2026-03-01 00:00:00', (300 * i + 60) || ' seconds'), NULL, '', '[]', '', '',
      'None', '', NULL, NULL, '', '', datetime('2026-03-01 00:00:00', (300 * i + 60) || ' seconds')
    FROM n;`;

  /** Scrolls `element` to `block` of the view and waits until its rows in view are drawn. */
  async function scrolledTo(locator, rows, block) {
    await locator.evaluate((element, where) => element.scrollIntoView({ block: where }), block);
    let shown;
    await eventually(
      async () => (shown = await rowsInView(rows)).blank === 0 && shown.texts.length > 0,
      async () => `the rows in view drawn (${JSON.stringify(shown)})`,
    );
    return shown;
  }

  test("the preview's tables and a summary's snapshot draw the rows in view, each row in its place", async () => {
    await sql(service, ordersStatement);
    const { context, page } = await openPage("supervisor");
    await page.getByLabel("Shift start").fill(localInput(new Date(BIG_WINDOW.shift_start)));
    await page.getByLabel("Shift end").fill(localInput(new Date(BIG_WINDOW.shift_end)));
    const preview = await previewAnswer(page);
    const ids = preview.order_snapshot.map((order) => order.dispatch_id);
    assert.equal(ids.length, ORDERS);
    await page.locator(".eos-preview summary", { hasText: `Dispatch activity (${ORDERS})` }).click();

    const table = page.locator(".eos-order-table");
    const body = table.locator("tbody");
    assert.equal(await table.getAttribute("aria-rowcount"), String(ORDERS + 1));
    // Each drawn row is where its index puts it: its id is the answer's row of that index.
    const rowsInPlace = async () => {
      for (const row of await body.locator("tr[aria-rowindex]").all()) {
        const index = Number(await row.getAttribute("aria-rowindex"));
        assert.equal(await row.locator("td").first().textContent(), ids[index - 2]);
      }
    };

    const top = await scrolledTo(table, body, "start");
    assert.ok(top.drawn < ORDERS / 2, `${top.drawn} rows drawn`);
    assert.ok(top.texts[0].startsWith(ids[0]), top.texts[0]);
    // Spacers keep the table as tall as all its rows.
    assert.ok(Math.abs(top.height - ORDERS * top.rowHeight) < top.rowHeight, JSON.stringify(top));
    await rowsInPlace();

    const middle = await scrolledTo(table, body, "center");
    const atMiddle = ids.findIndex((id) => middle.texts[0].startsWith(id));
    assert.ok(atMiddle > 50 && atMiddle < ORDERS - 50, `first row in view: ${middle.texts[0]}`);
    await rowsInPlace();

    const end = await scrolledTo(table, body, "end");
    assert.ok(end.texts.at(-1).startsWith(ids.at(-1)), end.texts.at(-1));
    await rowsInPlace();

    // The other tab and back: the rows in view are still drawn.
    await page.getByRole("tab", { name: /^Submitted summaries/ }).click();
    assert.equal(await body.isVisible(), false);
    await page.getByRole("tab", { name: "Create summary" }).click();
    await scrolledTo(table, body, "end");

    // The same orders frozen in a summary: its snapshot list draws the lines in view.
    const report = await apiOk(service, token.supervisor, "POST", "/end-of-shift", BIG_WINDOW);
    await button(page, "Refresh").click();
    await page.getByRole("tab", { name: /^Submitted summaries/ }).click();
    await page.locator(".eos-record", { hasText: report.shift_report_id }).click();
    await detail(page).getByRole("heading", { name: report.shift_report_id }).waitFor();
    const snapshot = detail(page).locator(".snapshot-list").first();
    const frozen = report.order_snapshot.map((order) => order.dispatch_id);
    const first = await scrolledTo(snapshot, snapshot, "start");
    assert.ok(first.drawn < ORDERS / 2, `${first.drawn} lines drawn`);
    assert.ok(first.texts[0].includes(frozen[0]), first.texts[0]);
    const last = await scrolledTo(snapshot, snapshot, "end");
    assert.ok(last.texts.at(-1).includes(frozen.at(-1)), last.texts.at(-1));
    assert.ok(Math.abs(last.height - ORDERS * last.rowHeight) < last.rowHeight, JSON.stringify(last));
    await context.close();
  });
});
