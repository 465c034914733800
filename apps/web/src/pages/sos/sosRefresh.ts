// One refresh of the command center: the open emergencies and the officer positions together,
// then the emergency to focus (the focused one, else the requested one, else the first queued).
import { apiPath, failureText } from "../../lib/api";
import { eventArea, realtimeEvent } from "../../lib/realtimeEvents";
import type { EmergencyOut, GPSOut } from "../../lib/records";
import { isClosed, openQueue } from "./sosView";

export const LIST_FALLBACK = "Unable to load emergency command data";
export const GPS_FALLBACK = "Unable to refresh officer GPS";

export interface CenterState {
  queue: EmergencyOut[];
  focused: EmergencyOut | null;
  positions: GPSOut[];
  error: string;
  gpsWarning: string;
}

export const EMPTY_CENTER: CenterState = { queue: [], focused: null, positions: [], error: "", gpsWarning: "" };

export interface RefreshInputs {
  focused: EmergencyOut | null;
  requestedId: string;
  // The position list is for command roles: for others the service refuses it every time.
  withPositions: boolean;
}

export type RefreshOutcome =
  | { ok: false; error: string }
  | {
      ok: true;
      queue: EmergencyOut[];
      focused: EmergencyOut | null;
      // Present when asked for: the new list, or the warning that keeps the old one.
      positions?: { ok: true; list: GPSOut[] } | { ok: false; warning: string };
    };

type Get = <T>(path: string) => Promise<T>;

/** Sends the refresh's requests and decides what it shows; never rejects. */
export async function fetchCommandData(get: Get, inputs: RefreshInputs): Promise<RefreshOutcome> {
  const [list, positions] = await Promise.allSettled([
    get<EmergencyOut[]>("/mobile/sos/active"),
    inputs.withPositions ? get<GPSOut[]>("/gps") : Promise.resolve(null),
  ]);
  if (list.status === "rejected") return { ok: false, error: failureText(list.reason, LIST_FALLBACK) };
  const queue = openQueue(list.value);
  const wantedId = inputs.focused?.sos_id || inputs.requestedId;
  let focused = wantedId ? (queue.find((emergency) => emergency.sos_id === wantedId) ?? null) : null;
  if (wantedId && !focused) {
    // A closed emergency on screen stays as it is until it is dismissed.
    if (inputs.focused?.sos_id === wantedId && isClosed(inputs.focused)) focused = inputs.focused;
    else focused = await get<EmergencyOut>(apiPath`/mobile/sos/${wantedId}`).catch(() => null);
  }
  const outcome: RefreshOutcome = { ok: true, queue, focused: focused ?? queue[0] ?? null };
  if (positions.status === "rejected")
    outcome.positions = { ok: false, warning: failureText(positions.reason, GPS_FALLBACK) };
  else if (positions.value) outcome.positions = { ok: true, list: positions.value };
  return outcome;
}

/** The page's data after a refresh: a failed list changes nothing but the error text. */
export function applyRefresh(held: CenterState, outcome: RefreshOutcome): CenterState {
  if (!outcome.ok) return { ...held, error: outcome.error };
  const next = { ...held, queue: outcome.queue, focused: outcome.focused, error: "" };
  if (outcome.positions?.ok) return { ...next, positions: outcome.positions.list, gpsWarning: "" };
  if (outcome.positions) return { ...next, gpsWarning: outcome.positions.warning };
  return next;
}

/**
 * What a realtime message asks of the page: "change" for a new emergency (a refresh already
 * running may have read the list before it was stored), "refresh" for other emergency and GPS
 * events, nothing for the rest.
 */
export function realtimeTrigger(message: unknown): "change" | "refresh" | null {
  const event = realtimeEvent(message);
  if (event === null) return null;
  switch (eventArea(event)) {
    case "sos":
      return event.type === "sos.activated" ? "change" : "refresh";
    case "gps":
      return event.type === "gps.updated" ? "refresh" : null;
    default:
      return null;
  }
}
