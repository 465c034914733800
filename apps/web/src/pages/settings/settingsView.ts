// What the settings page shows and sends, free of React: choices, tabs, texts, request bodies.

import type { Choice } from "../../components/form";
import { SETTINGS_EDITORS, roleIn } from "../../components/frame/roles";
import type { Tab } from "../../components/TabRow";
import { joinRecipients, splitRecipients } from "../../lib/recipients";
import type {
  BackupOut,
  EmailSettingsOut,
  EmailSettingsUpdate,
  UserPreferenceOut,
  UserPreferenceUpdate,
} from "../../lib/records";
import {
  emailSettingsUpdateSecurityValues,
  userPreferenceUpdateLanguageValues,
  userPreferenceUpdateThemeValues,
} from "../../lib/api-schema";
import { wordOr } from "../../lib/vocabulary";

export type SettingsTab = "preferences" | "connection" | "email" | "system";

export const FALLBACKS = {
  loadAccount: "Unable to load settings.",
  loadAdministration: "Unable to load administration settings.",
  savePreferences: "Unable to save preferences.",
  saveEmail: "Unable to save email settings.",
  testEmail: "Unable to test email.",
  createBackup: "Unable to create backup.",
  downloadBackup: "Unable to download backup.",
} as const;

export const PREFERENCES_SAVED = "Preferences saved. Refreshing the workspace…";
export const EMAIL_SAVED = "Email settings saved.";
// The whole page reloads this long after saved preferences, so the frame applies them.
export const PREFERENCES_RELOAD_MS = 450;

export const THEME_CHOICES: readonly Choice[] = [
  ["night", "Night mode"],
  ["day", "Day mode"],
  ["system", "Use device setting"],
];

export const LANGUAGE_CHOICES: readonly Choice[] = [
  ["en", "English"],
  ["es", "Español"],
  ["fr", "Français"],
  ["de", "Deutsch"],
  ["it", "Italiano"],
];

export const TIMEZONE_CHOICES: readonly Choice[] = [
  "America/New_York",
  "America/Chicago",
  "America/Denver",
  "America/Los_Angeles",
  "America/Phoenix",
  "America/Anchorage",
  "Pacific/Honolulu",
  "UTC",
].map((zone) => [zone, zone] as const);

export const SECURITY_CHOICES = ["STARTTLS", "SSL", "None"] as const;

/** The tabs `role` gets; the desktop connection only inside the desktop program. */
export function settingsTabs(role: string | undefined, desktop: boolean): Tab<SettingsTab>[] {
  const tabs: Tab<SettingsTab>[] = [{ key: "preferences", label: "Preferences" }];
  if (!roleIn(SETTINGS_EDITORS, role)) return tabs;
  if (desktop) tabs.push({ key: "connection", label: "Desktop connection" });
  tabs.push({ key: "email", label: "Email administration" }, { key: "system", label: "System health and backups" });
  return tabs;
}

/** The five keys PUT /preferences/me replaces. */
export function preferenceBody(preferences: UserPreferenceOut): UserPreferenceUpdate {
  return {
    theme: wordOr(userPreferenceUpdateThemeValues, preferences.theme, "night"),
    language: wordOr(userPreferenceUpdateLanguageValues, preferences.language, "en"),
    timezone: preferences.timezone,
    compact_mode: preferences.compact_mode,
    receive_eos_email: preferences.receive_eos_email,
  };
}

export const RECIPIENT_FIELDS = [
  ["report_recipients", "Default report recipients"],
  ["dispatch_recipients", "Default dispatch recipients"],
  ["eos_recipients", "Default end-of-shift recipients"],
] as const;

export type RecipientKey = (typeof RECIPIENT_FIELDS)[number][0];

/**
 * The e-mail form's fields as typed: the record's editable values, and the port and recipient
 * boxes as texts, which become a number and lists only when sent.
 */
export interface EmailFields {
  enabled: boolean;
  smtp_host: string;
  port: string;
  security: string;
  smtp_username: string;
  sender_name: string;
  sender_email: string;
  report_recipients: string;
  dispatch_recipients: string;
  eos_recipients: string;
  send_eos_on_submit: boolean;
}

/** The fields as a stored record fills them (lists joined with "; "). */
export function emailFields(record: EmailSettingsOut): EmailFields {
  return {
    enabled: record.enabled,
    smtp_host: record.smtp_host,
    port: String(record.smtp_port),
    security: record.security,
    smtp_username: record.smtp_username,
    sender_name: record.sender_name,
    sender_email: record.sender_email,
    report_recipients: joinRecipients(record.report_recipients),
    dispatch_recipients: joinRecipients(record.dispatch_recipients),
    eos_recipients: joinRecipients(record.eos_recipients),
    send_eos_on_submit: record.send_eos_on_submit,
  };
}

/** PUT /email/settings: the whole held record with the fields, a new password or null, and the clear flag. */
export function emailSettingsBody(
  record: EmailSettingsOut,
  fields: EmailFields,
  password: string,
  clearPassword: boolean,
): EmailSettingsOut & EmailSettingsUpdate {
  const { port, ...values } = fields;
  return {
    ...record,
    ...values,
    security: wordOr(emailSettingsUpdateSecurityValues, fields.security, "STARTTLS"),
    smtp_port: Number(port),
    report_recipients: splitRecipients(fields.report_recipients),
    dispatch_recipients: splitRecipients(fields.dispatch_recipients),
    eos_recipients: splitRecipients(fields.eos_recipients),
    smtp_password: password === "" ? null : password,
    clear_password: clearPassword,
  };
}

// The length of `updated_by`: the service cuts what it writes there to fit.
const UPDATED_BY_LENGTH = 80;

/**
 * Why a saved SMTP password was not stored, or null when it was. The service saves the settings
 * either way and names a failure only in `updated_by`, as "{editor} · {reason}" cut to the
 * column's length; a reason cut short is shown up to its last whole sentence ("…" when it has
 * none).
 */
export function unstoredPasswordReason(updatedBy: string, editor: string): string | null {
  const lead = `${editor} · `;
  if (!updatedBy.startsWith(lead)) return null;
  const reason = updatedBy.slice(lead.length).trim();
  if (Array.from(updatedBy).length < UPDATED_BY_LENGTH) return reason;
  const end = reason.lastIndexOf(". ");
  return end === -1 ? `${reason}…` : reason.slice(0, end + 1);
}

/** The line a test e-mail's answer is shown with: its status, and its error when there is one. */
export function testEmailText(answer: { status?: string; error?: string }): string {
  const status = answer.status ?? "";
  return answer.error ? `${status}: ${answer.error}` : status;
}

export function recipientsText(recipients: readonly string[] | null | undefined): string {
  return recipients && recipients.length > 0 ? recipients.join(", ") : "—";
}

/** A health value as shown: "—" when missing or empty, "Yes"/"No" for a flag. */
export function healthValue(value: unknown): string {
  if (value === undefined || value === null || value === "") return "—";
  if (typeof value === "boolean") return value ? "Yes" : "No";
  return String(value);
}

/** A record-count key as a label: "end_of_shift_reports" reads "end of shift reports". */
export function countLabel(key: string): string {
  return key.replace(/_/g, " ");
}

export function backupSizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1_048_576) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1_048_576).toFixed(1)} MB`;
}

export function backupContentsText(backup: Pick<BackupOut, "includes_database" | "includes_storage">): string {
  const parts: string[] = [];
  if (backup.includes_database) parts.push("Database");
  if (backup.includes_storage) parts.push("Evidence storage");
  return parts.join(" + ");
}

export function backupCreatedText(filename: string): string {
  return `${filename} created.`;
}
