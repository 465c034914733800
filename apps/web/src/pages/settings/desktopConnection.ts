// The desktop connection panel's rules, free of React: labels, the unlock rule, the site-server
// health test and the texts of a save.

import { healthUrl } from "../../lib/api";
import { confirmationMatches, type DesktopContext } from "../../lib/desktop";

export type ConnectionMode = "standalone" | "site_server";
export type TestState = "idle" | "passed" | "failed";

export const PANEL_FALLBACKS = {
  read: "Unable to read desktop connection settings.",
  test: "Unable to connect to the site server.",
  save: "Unable to save desktop connection settings.",
} as const;

export const NEEDS_HTTPS = "Site Server Mode requires an HTTPS address.";
export const UNHEALTHY = "The server did not report a healthy status.";
export const SAVED_SAME_ENDPOINT = "Desktop connection configuration saved.";
// The pause between a save that moved the API and the return to the sign-in page.
export const RETURN_TO_LOGIN_MS = 1200;

/** "Site Server Mode" for a site server, "Standalone/Demo Mode" for every other mode. */
export function connectionModeLabel(mode: string): string {
  return mode === "site_server" ? "Site Server Mode" : "Standalone/Demo Mode";
}

export function chosenMode(context: DesktopContext): ConnectionMode {
  return context.connection_mode === "site_server" ? "site_server" : "standalone";
}

/** Whether the panel may change the connection: a context that is unlocked, or unlocked by the typed word. */
export function editingAllowed(context: DesktopContext | null, typed: string): boolean {
  if (!context) return false;
  return !context.configuration_locked || confirmationMatches(typed);
}

/**
 * The health address of a typed site-server address: trimmed, trailing slashes dropped,
 * "/api/v1" added when missing. Throws NEEDS_HTTPS for anything but https (in any letter case).
 */
export function siteServerHealthAddress(typed: string): string {
  let address = typed.trim().replace(/\/+$/, "");
  if (!/^https:\/\//i.test(address)) throw new Error(NEEDS_HTTPS);
  if (!address.endsWith("/api/v1")) address += "/api/v1";
  return healthUrl(address);
}

interface HealthAnswer {
  status?: unknown;
  service?: unknown;
  version?: unknown;
}

/** "Connection passed: {service or TESKAR server} v{version}", without the version part when there is none. */
export function connectionPassedText(answer: HealthAnswer): string {
  const service = typeof answer.service === "string" && answer.service !== "" ? answer.service : "TESKAR server";
  const version =
    answer.version === undefined || answer.version === null || answer.version === ""
      ? ""
      : `v${String(answer.version)}`;
  return `Connection passed: ${service} ${version}`.trimEnd();
}

/**
 * One plain request to the site server's health address, without the access token and without
 * the cache. Resolves with the success text; rejects with the reason the test failed.
 */
export async function testSiteServer(typed: string): Promise<string> {
  const answer = await fetch(siteServerHealthAddress(typed), { cache: "no-store" });
  if (!answer.ok) throw new Error(`Health check returned ${answer.status}`);
  const body = (await answer.json().catch(() => null)) as HealthAnswer | null;
  if (body?.status !== "ok") throw new Error(UNHEALTHY);
  return connectionPassedText(body);
}

export function endpointChangedText(mode: string): string {
  return `${connectionModeLabel(mode)} saved. The desktop endpoint changed, so this workstation will return to secure sign-in.`;
}
