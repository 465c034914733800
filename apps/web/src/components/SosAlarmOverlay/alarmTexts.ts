// What the alarm shows, free of React: the open list, the card built from a realtime event,
// the counts, elapsed and time texts, and the emergency the command center is sent to.

import { localDateTimeText, parseMoment } from "../../lib/localTime";
import type { EmergencyOut } from "../../lib/records";

export const FOCUS_KEY = "teskar_sos_focus_id";
export const POLL_FAILED = "Unable to verify active SOS alerts.";
export const ACTION_FAILED = "Emergency action failed.";
export const ACTION_NOTES = {
  acknowledge: "Desktop command acknowledged SOS and silenced the audible alarm.",
  resolve: "Desktop command confirmed officer disposition and resolved SOS.",
} as const;
export type AlarmAction = keyof typeof ACTION_NOTES;

/** The card of an emergency announced by "sos.activated" before its record is loaded. */
export interface PendingCard {
  sosId: string;
  username: string;
  receivedAt: string;
  site: string;
  postAssignment: string;
  currentDispatchId: string;
  note: string;
  latitude: number | null;
  longitude: number | null;
  accuracyMeters: number | null;
}

const text = (value: unknown, fallback = "") => (typeof value === "string" ? value : fallback);
const finite = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : null);

/** The pending card of a "sos.activated" event; a key of the wrong type counts as missing. */
export function pendingCardFromEvent(event: Record<string, unknown>, now: Date): PendingCard {
  return {
    sosId: text(event.entity_id),
    username: text(event.username, "Officer"),
    receivedAt: text(event.created_at, now.toISOString()),
    site: text(event.site),
    postAssignment: text(event.post_assignment),
    currentDispatchId: text(event.current_dispatch_id),
    note: text(event.note),
    latitude: finite(event.latitude),
    longitude: finite(event.longitude),
    accuracyMeters: finite(event.accuracy_meters),
  };
}

const OPEN_ORDER = ["Active", "Acknowledged"];

/** The emergencies still open, "Active" first, then newest first. */
export function openEmergencies(emergencies: readonly EmergencyOut[]): EmergencyOut[] {
  const created = (emergency: EmergencyOut) => parseMoment(emergency.created_at)?.getTime() ?? 0;
  return emergencies
    .filter((emergency) => OPEN_ORDER.includes(emergency.status))
    .sort((a, b) => OPEN_ORDER.indexOf(a.status) - OPEN_ORDER.indexOf(b.status) || created(b) - created(a));
}

/** The header's count line; a pending card counts in both numbers. */
export function countsText(open: readonly EmergencyOut[], pending: boolean): string {
  const extra = pending ? 1 : 0;
  const unacknowledged = open.filter((emergency) => emergency.status === "Active").length + extra;
  return `${unacknowledged} unacknowledged · ${open.length + extra} total active`;
}

/** How long an emergency has been running: "4m 07s active", "1h 5m active". */
export function elapsedText(start: string, now: Date): string {
  const moment = parseMoment(start);
  if (!moment) return "Time unavailable";
  const seconds = Math.max(0, Math.floor((now.getTime() - moment.getTime()) / 1000));
  const minutes = Math.floor(seconds / 60);
  if (minutes >= 60) return `${Math.floor(minutes / 60)}h ${minutes % 60}m active`;
  return `${minutes}m ${String(seconds % 60).padStart(2, "0")}s active`;
}

export function alarmTimeText(value: string | null | undefined): string {
  return value ? localDateTimeText(value) : "Pending";
}

/** "{latitude}, {longitude}" with six decimals; null unless both are there. */
export function coordinatesText(latitude: number | null, longitude: number | null): string | null {
  if (latitude === null || longitude === null) return null;
  return `${latitude.toFixed(6)}, ${longitude.toFixed(6)}`;
}

export function accuracyText(metres: number | null): string | null {
  return metres === null ? null : `±${Math.round(metres)} m`;
}

/** The emergency the command center opens on: the first Active one, else the first open one, else the pending card's. */
export function centerFocusId(open: readonly EmergencyOut[], pending: PendingCard | null): string {
  const chosen = open.find((emergency) => emergency.status === "Active") ?? open[0];
  return chosen?.sos_id ?? pending?.sosId ?? "";
}

/** Whether `pathname` is the command center's ("/sos", trailing slashes aside). */
export function isCenterPath(pathname: string): boolean {
  return (pathname.replace(/\/+$/, "") || "/") === "/sos";
}

/** The two questions asked before a resolve, in turn. */
export function resolveQuestions(emergency: EmergencyOut): [string, string] {
  return [
    `Resolve SOS ${emergency.sos_id} for ${emergency.username}?\n\nOnly resolve after the officer's safety and disposition have been confirmed.`,
    `FINAL CONFIRMATION\n\nMark ${emergency.username}'s SOS as RESOLVED and clear the active emergency state?\n\nThis action is recorded in the audit history.`,
  ];
}

export function acknowledgeLabel(emergency: EmergencyOut, running: string): string {
  if (running === `${emergency.sos_id}:acknowledge`) return "Acknowledging…";
  return emergency.status === "Acknowledged" ? "Alarm silenced" : "Acknowledge & silence";
}

export function resolveLabel(emergency: EmergencyOut, running: string): string {
  return running === `${emergency.sos_id}:resolve` ? "Resolving…" : "Resolve SOS";
}
