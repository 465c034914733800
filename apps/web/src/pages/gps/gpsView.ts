// The GPS page's rules without React: who loads what, the own-record summary, the
// fix spacing and bodies, the secure-page test and the page's texts.

import { COMMAND_ROLES, FIELD_ROLES, roleIn, SETTINGS_EDITORS } from "../../components/frame/roles";
import type {
  GPSOut,
  GPSSettingsOut,
  GPSSettingsUpdate,
  GPSSummary,
  GPSUpdate,
  OfficerBoardOut,
} from "../../lib/records";
import { mapStyleValues } from "../../lib/api-schema";
import { wordOr } from "../../lib/vocabulary";

export const POLL_MS = 15_000;
export const DEFAULT_INTERVAL_SECONDS = 15;
export const HISTORY_LIMIT = 2000;

export type TabKey = "map" | "board" | "mine" | "history" | "settings";

export const HISTORY_WINDOWS: ReadonlyArray<{ hours: number; label: string }> = [
  { hours: 1, label: "Past hour" },
  { hours: 8, label: "Past 8 hours" },
  { hours: 24, label: "Past 24 hours" },
  { hours: 72, label: "Past 3 days" },
  { hours: 168, label: "Past 7 days" },
];

export const NO_SUMMARY: GPSSummary = {
  total: 0,
  live: 0,
  stale: 0,
  lost: 0,
  not_sharing: 0,
  outside_geofence: 0,
  attention: 0,
};

export const isCommand = (role: string | undefined) => roleIn(COMMAND_ROLES, role);
export const isSettingsEditor = (role: string | undefined) => roleIn(SETTINGS_EDITORS, role);

/**
 * Whether the page reads its own record through GET /gps/me. Only field roles do: that read
 * creates a location row reading "Not Sharing", which the inbox then lists as GPS attention
 * for good. Super-admin, admin and dispatcher take their own entry of GET /gps; a client none.
 */
export const readsOwnLocation = (role: string | undefined) => roleIn(FIELD_ROLES, role);

/** The requests of one load after GET /auth/me, for a role. */
export function loadRequests(role: string | undefined): string[] {
  const requests = [...(readsOwnLocation(role) ? ["/gps/me"] : []), "/gps/settings", "/sites", "/officers/board"];
  if (isCommand(role)) requests.push("/gps", "/gps/summary");
  return requests;
}

/** The counters of a page that sees only its own record (none: all 0). */
export function ownSummary(location: GPSOut | null): GPSSummary {
  if (!location) return NO_SUMMARY;
  const state = location.state;
  const outside = location.outside_geofence === true;
  const one = (condition: boolean) => (condition ? 1 : 0);
  return {
    total: 1,
    live: one(state === "Live"),
    stale: one(state === "Stale"),
    lost: one(state === "Lost"),
    not_sharing: one(["Not Sharing", "Waiting", "Permission Denied", "Unavailable"].includes(state)),
    outside_geofence: one(outside),
    attention: one(state !== "Live" || outside),
  };
}

/** The secure-page rule: a secure context, or the host "localhost" or "127.0.0.1". */
export function isSecurePage(secureContext: boolean, hostname: string): boolean {
  return secureContext || hostname === "localhost" || hostname === "127.0.0.1";
}

/** The least time between two sent fixes: the interval less 250 ms. */
export function fixSpacingMs(settings: Pick<GPSSettingsOut, "update_interval_seconds"> | null): number {
  return (settings?.update_interval_seconds ?? DEFAULT_INTERVAL_SECONDS) * 1000 - 250;
}

/** Whether a fix arriving at `now` is sent, given the last sent fix's time (0: none yet). */
export function shouldSendFix(now: number, lastSent: number, spacingMs: number): boolean {
  return lastSent === 0 || now - lastSent >= spacingMs;
}

/** The body of an accepted browser fix. */
export function fixBody(position: GeolocationPosition): GPSUpdate {
  const coords = position.coords;
  const reported = (value: number | null | undefined) =>
    value === null || value === undefined || Number.isNaN(value) ? null : value;
  return {
    latitude: coords.latitude,
    longitude: coords.longitude,
    accuracy_meters: reported(coords.accuracy),
    altitude_meters: reported(coords.altitude),
    speed_mps: reported(coords.speed),
    heading_degrees: reported(coords.heading),
    captured_at: new Date(position.timestamp).toISOString(),
    sharing_enabled: true,
    device_state: "Active",
    error_message: "",
    source: "Web browser",
  };
}

/** The state a geolocation error reports: "Permission Denied" for a refusal, else "Unavailable". */
export function errorState(error: Pick<GeolocationPositionError, "code">): "Permission Denied" | "Unavailable" {
  return error.code === 1 ? "Permission Denied" : "Unavailable";
}

export function notSharingBody(deviceState: string, errorMessage: string): Partial<GPSUpdate> {
  return { sharing_enabled: false, device_state: deviceState, error_message: errorMessage, source: "Web browser" };
}

/** A permission query's state with its first letter in upper case ("granted" → "Granted"). */
export function permissionLabel(state: string): string {
  return state.charAt(0).toUpperCase() + state.slice(1);
}

/** "±12 m"; missing "—". */
export function accuracyText(meters: number | null | undefined): string {
  if (meters === null || meters === undefined || !Number.isFinite(meters)) return "—";
  return `±${Math.round(meters)} m`;
}

/** The board's age text: "42 sec ago", "1 min 5 sec ago", "1 hr 2 min ago"; "—" when unknown. */
export function ageText(seconds: number | null | undefined): string {
  if (typeof seconds !== "number" || Number.isNaN(seconds)) return "—";
  if (seconds < 60) return `${Math.round(seconds)} sec ago`;
  if (seconds < 3600) return `${Math.floor(seconds / 60)} min ${Math.round(seconds % 60)} sec ago`;
  return `${Math.floor(seconds / 3600)} hr ${Math.floor((seconds % 3600) / 60)} min ago`;
}

/** "123 m"; missing "—". */
export function distanceText(meters: number | null | undefined): string {
  if (meters === null || meters === undefined || !Number.isFinite(meters)) return "—";
  return `${Math.round(meters)} m`;
}

export type Boundary = { text: string; critical: boolean };

/** The officer board's "Boundary" value. */
export function boardBoundary(gps: GPSOut | null): Boundary {
  if (gps?.outside_geofence) return { text: "Outside campus", critical: true };
  if (gps && gps.site_latitude !== null && gps.site_latitude !== undefined) {
    return { text: "Inside / near campus", critical: false };
  }
  return { text: "Not configured", critical: false };
}

/** The "Latest fix" list's "Boundary" value. */
export function ownBoundary(gps: GPSOut): Boundary {
  if (gps.outside_geofence) return { text: "Outside campus", critical: true };
  if (gps.site_latitude !== null && gps.site_latitude !== undefined)
    return { text: "Within boundary", critical: false };
  return { text: "Site center not configured", critical: false };
}

/** The history's officer choices: the user and the board's names, no duplicates or empties, sorted. */
export function historyOfficers(own: string | undefined, board: readonly OfficerBoardOut[]): string[] {
  const names = new Set([own ?? "", ...board.map((entry) => entry.username)]);
  names.delete("");
  return [...names].sort((a, b) => a.localeCompare(b));
}

/** "{n} officer record(s)" under the "Live" counter. */
export function recordsText(total: number): string {
  return `${total} officer record${total === 1 ? "" : "s"}`;
}

/** The map style a settings record asks for: "street", else "satellite". */
export function settingsMapStyle(settings: Pick<GPSSettingsOut, "default_map_style">): "street" | "satellite" {
  return settings.default_map_style === "street" ? "street" : "satellite";
}

/** "{latitude}, {longitude}" with six decimals. */
export function coordinatesText(latitude: number, longitude: number): string {
  return `${latitude.toFixed(6)}, ${longitude.toFixed(6)}`;
}

/** The GPS settings form's fields: the two check boxes, the four numbers as typed, the map style. */
export interface GpsSettingsFields {
  enabled: boolean;
  show_accuracy_circles: boolean;
  update_interval_seconds: string;
  stale_after_seconds: string;
  critical_after_seconds: string;
  history_retention_days: string;
  default_map_style: string;
}

/** The form's fields as stored settings fill them. */
export function gpsSettingsFields(settings: GPSSettingsOut): GpsSettingsFields {
  return {
    enabled: settings.enabled,
    show_accuracy_circles: settings.show_accuracy_circles,
    update_interval_seconds: String(settings.update_interval_seconds),
    stale_after_seconds: String(settings.stale_after_seconds),
    critical_after_seconds: String(settings.critical_after_seconds),
    history_retention_days: String(settings.history_retention_days),
    default_map_style: settings.default_map_style,
  };
}

/** The PUT body of the form's fields (the browser's own checks ran before). */
export function gpsSettingsBody(fields: GpsSettingsFields): GPSSettingsUpdate {
  return {
    enabled: fields.enabled,
    show_accuracy_circles: fields.show_accuracy_circles,
    update_interval_seconds: Number(fields.update_interval_seconds),
    stale_after_seconds: Number(fields.stale_after_seconds),
    critical_after_seconds: Number(fields.critical_after_seconds),
    history_retention_days: Number(fields.history_retention_days),
    default_map_style: wordOr(mapStyleValues, fields.default_map_style, "satellite"),
  };
}
