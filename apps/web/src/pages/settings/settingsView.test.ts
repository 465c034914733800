import { describe, expect, it } from "vitest";
import type { EmailSettingsOut } from "../../lib/records";
import {
  backupContentsText,
  backupSizeText,
  countLabel,
  emailFields,
  emailSettingsBody,
  healthValue,
  recipientsText,
  settingsTabs,
  testEmailText,
  unstoredPasswordReason,
} from "./settingsView";

describe("backup table", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1_048_575, "1024.0 KB"],
    [1_048_576, "1.0 MB"],
    [5_505_024, "5.3 MB"],
  ])("%i bytes read %s", (bytes, text) => {
    expect(backupSizeText(bytes)).toBe(text);
  });

  it.each([
    [true, true, "Database + Evidence storage"],
    [true, false, "Database"],
    [false, true, "Evidence storage"],
    [false, false, ""],
  ])("database %s, storage %s: %j", (includes_database, includes_storage, text) => {
    expect(backupContentsText({ includes_database, includes_storage })).toBe(text);
  });
});

describe("health report", () => {
  it.each([
    [undefined, "—"],
    [null, "—"],
    ["", "—"],
    [true, "Yes"],
    [false, "No"],
    [0, "0"],
    ["Environment variable", "Environment variable"],
  ])("%j shows %j", (value, text) => {
    expect(healthValue(value)).toBe(text);
  });

  it("turns every underscore of a count key into a blank", () => {
    expect(countLabel("end_of_shift_reports")).toBe("end of shift reports");
    expect(countLabel("users")).toBe("users");
  });
});

describe("tabs", () => {
  it.each([
    ["super-admin", true, ["preferences", "connection", "email", "system"]],
    ["admin", true, ["preferences", "connection", "email", "system"]],
    ["manager", false, ["preferences", "email", "system"]],
    ["supervisor", true, ["preferences"]],
    ["dispatcher", true, ["preferences"]],
    ["staff", true, ["preferences"]],
    ["client", false, ["preferences"]],
    [undefined, true, ["preferences"]],
  ])("%s, desktop %s", (role, desktop, keys) => {
    expect(settingsTabs(role, desktop).map((tab) => tab.key)).toEqual(keys);
  });
});

const EMAIL: EmailSettingsOut = {
  id: 1,
  enabled: true,
  smtp_host: "smtp.example.com",
  smtp_port: 587,
  security: "STARTTLS",
  smtp_username: "mailer",
  sender_email: "folm@example.com",
  sender_name: "Y.M.I.R. FOLM",
  report_recipients: ["ops@example.com", "lead@example.com"],
  dispatch_recipients: [],
  eos_recipients: ["night@example.com"],
  send_eos_on_submit: false,
  updated_at: "2026-03-01T12:00:00Z",
  updated_by: "admin",
  password_source: "Not configured",
};

describe("e-mail settings", () => {
  it("shows saved lists joined with a semicolon and a blank, the port as text", () => {
    expect(emailFields(EMAIL)).toMatchObject({
      report_recipients: "ops@example.com; lead@example.com",
      dispatch_recipients: "",
      eos_recipients: "night@example.com",
      port: "587",
    });
  });

  it("sends the whole held record with the fields, the typed boxes split into lists, the port as a number", () => {
    const fields = {
      ...emailFields(EMAIL),
      smtp_host: "mail.example.org",
      port: "2525",
      report_recipients: "ops@example.com;lead@example.com ;",
      dispatch_recipients: "desk@example.com,\n night@example.com",
      eos_recipients: " ; ",
    };
    expect(emailSettingsBody(EMAIL, fields, "", false)).toEqual({
      ...EMAIL,
      smtp_host: "mail.example.org",
      smtp_port: 2525,
      report_recipients: ["ops@example.com", "lead@example.com"],
      dispatch_recipients: ["desk@example.com", "night@example.com"],
      eos_recipients: [],
      smtp_password: null,
      clear_password: false,
    });
  });

  it.each([
    ["", false, null],
    ["new secret", false, "new secret"],
    ["new secret", true, "new secret"],
    ["", true, null],
  ])("password %j with clear %s sends %j", (password, clear, sent) => {
    const body = emailSettingsBody(EMAIL, emailFields(EMAIL), password, clear);
    expect(body.smtp_password).toBe(sent);
    expect(body.clear_password).toBe(clear);
  });

  // As the service writes `updated_by` after a save: "{editor} · {reason}", 80 characters at most.
  const written = (editor: string, reason: string) => Array.from(`${editor} · ${reason}`).slice(0, 80).join("");
  const NO_VAULT =
    "The operating-system credential provider is unavailable. Set TESKAR_SMTP_PASSWORD in apps/api/.env instead.";
  it.each([
    ["a stored password: the editor alone", "admin", "admin", null],
    ["another editor's earlier failure is not this save's", written("manager", "Vault locked."), "admin", null],
    ["a reason that fits whole", written("admin", "Vault locked."), "admin", "Vault locked."],
    [
      "a reason cut short: up to its last whole sentence",
      written("admin", NO_VAULT),
      "admin",
      "The operating-system credential provider is unavailable.",
    ],
    [
      "a long editor name leaves no whole sentence",
      written("night-shift-supervisor-north-campus", NO_VAULT),
      "night-shift-supervisor-north-campus",
      "The operating-system credential provider i…",
    ],
  ])("%s", (_case, updatedBy, editor, reason) => {
    expect(unstoredPasswordReason(updatedBy, editor)).toBe(reason);
  });

  it.each([
    [{ status: "Sent", error: "" }, "Sent"],
    [
      { status: "Skipped", error: "SMTP host and sender email must be configured before testing." },
      "Skipped: SMTP host and sender email must be configured before testing.",
    ],
    [{ status: "Failed", error: "Connection refused" }, "Failed: Connection refused"],
  ])("a test answered %j reads %j", (answer, text) => {
    expect(testEmailText(answer)).toBe(text);
  });

  it.each([
    [["a@example.com", "b@example.com"], "a@example.com, b@example.com"],
    [[], "—"],
    [undefined, "—"],
  ])("log recipients %j read %j", (recipients, text) => {
    expect(recipientsText(recipients)).toBe(text);
  });
});
