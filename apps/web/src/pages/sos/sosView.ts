// What the SOS command center shows of its emergencies and officer positions: queue order, the
// emergency to focus, the map's one marker and the texts of the stage.
import { localDateTimeText } from "../../lib/localTime";
import type { EmergencyOut, GPSOut } from "../../lib/records";

// Where the alarm overlay leaves the emergency the center should open on (the tab's session storage).
export const FOCUS_KEY = "teskar_sos_focus_id";

export const OPEN_STATUSES = ["Active", "Acknowledged"];

/** The open emergencies of a list: "Active" before "Acknowledged", newest first within each. */
export function openQueue(emergencies: readonly EmergencyOut[]): EmergencyOut[] {
  const rank = (emergency: EmergencyOut) => OPEN_STATUSES.indexOf(emergency.status);
  const created = (emergency: EmergencyOut) => Date.parse(emergency.created_at) || 0;
  return emergencies
    .filter((emergency) => rank(emergency) !== -1)
    .sort((a, b) => rank(a) - rank(b) || created(b) - created(a));
}

/** The emergency asked for on opening: `sos_id` of the query, else the overlay's stored id, else "". */
export function requestedSosId(search: string, storage: Pick<Storage, "getItem">): string {
  return new URLSearchParams(search).get("sos_id") || storage.getItem(FOCUS_KEY) || "";
}

/** The address of the center on `sosId`, or the bare center when there is none. */
export function centerAddress(sosId: string | null | undefined): string {
  return sosId ? `/sos?sos_id=${encodeURIComponent(sosId)}` : "/sos";
}

/** Resolved and cancelled emergencies are final: the stage shows them closed. */
export const isClosed = (emergency: EmergencyOut) =>
  emergency.status === "Resolved" || emergency.status === "Cancelled";
export const isActive = (emergency: EmergencyOut) => emergency.status === "Active";

const hasCoordinates = (record: { latitude: number | null; longitude: number | null }) =>
  Number.isFinite(record.latitude) && Number.isFinite(record.longitude);

export const FALLBACK_ERROR = "Live GPS is unavailable. Showing the location captured when SOS was activated.";

/** A position record made of the emergency's own coordinates, for an officer without a live fix. */
export function fallbackPosition(emergency: EmergencyOut, now: number): GPSOut {
  const created = Date.parse(emergency.created_at);
  return {
    username: emergency.username,
    latitude: emergency.latitude,
    longitude: emergency.longitude,
    accuracy_meters: emergency.accuracy_meters,
    altitude_meters: null,
    speed_mps: null,
    heading_degrees: null,
    captured_at: emergency.created_at,
    received_at: emergency.last_updated || emergency.created_at,
    sharing_enabled: false,
    device_state: "SOS activation fix",
    state: "Waiting",
    error_message: FALLBACK_ERROR,
    site: emergency.site,
    officer_status: "SOS ACTIVE",
    post_assignment: emergency.post_assignment,
    current_dispatch_id: emergency.current_dispatch_id,
    source: "sos_activation",
    age_seconds: Number.isNaN(created) ? 0 : Math.max(0, Math.floor((now - created) / 1000)),
    distance_from_site_m: null,
    outside_geofence: false,
    site_latitude: null,
    site_longitude: null,
    geofence_radius_m: null,
  };
}

export type LocationSource = "live" | "fallback" | "none";

export interface OfficerLocation {
  source: LocationSource;
  // The officer's entry of the position list, when it has both coordinates.
  live: GPSOut | null;
  // What the map shows: the live position, else the emergency's own fix, else nothing.
  marker: GPSOut | null;
}

/** Where the focused officer is: the live fix, the fix taken when SOS was raised, or unknown. */
export function officerLocation(emergency: EmergencyOut, positions: readonly GPSOut[], now: number): OfficerLocation {
  const entry = positions.find((position) => position.username === emergency.username);
  if (entry && hasCoordinates(entry)) return { source: "live", live: entry, marker: entry };
  if (hasCoordinates(emergency)) return { source: "fallback", live: null, marker: fallbackPosition(emergency, now) };
  return { source: "none", live: null, marker: null };
}

/** How old a live position is: "12 sec ago", "4 min ago", "1 hr 2 min ago"; "Unknown" without a number. */
export function ageText(ageSeconds: unknown): string {
  if (typeof ageSeconds !== "number" || !Number.isFinite(ageSeconds)) return "Unknown";
  if (ageSeconds < 60) return `${Math.max(0, Math.round(ageSeconds))} sec ago`;
  if (ageSeconds < 3600) return `${Math.floor(ageSeconds / 60)} min ago`;
  return `${Math.floor(ageSeconds / 3600)} hr ${Math.floor((ageSeconds % 3600) / 60)} min ago`;
}

export const timeText = localDateTimeText;

/** "{latitude}, {longitude}" with six decimals, or `missing` without both. */
export function coordinatesText(
  record: { latitude: number | null; longitude: number | null },
  missing: string,
): string {
  return hasCoordinates(record) ? `${record.latitude!.toFixed(6)}, ${record.longitude!.toFixed(6)}` : missing;
}

/** "±{metres} m" rounded to whole metres, or `missing` without a number. */
export function accuracyText(metres: number | null | undefined, missing: string): string {
  return typeof metres === "number" && Number.isFinite(metres) ? `±${Math.round(metres)} m` : missing;
}

export function queueCountText(count: number): string {
  return `${count} active or acknowledged emergency event${count === 1 ? "" : "s"}`;
}

/** Whether the queue strip shows: several open emergencies, or any beside a closed focused one. */
export function showsQueue(queue: readonly EmergencyOut[], focused: EmergencyOut | null): boolean {
  return queue.length > 1 || (queue.length > 0 && focused !== null && isClosed(focused));
}

export interface StageTexts {
  kicker: string;
  heading: string;
  informationTitle: string;
}

export function stageTexts(emergency: EmergencyOut): StageTexts {
  if (isClosed(emergency)) {
    return { kicker: "EMERGENCY CLOSED", heading: "SOS RESOLVED", informationTitle: "RESOLUTION CONFIRMED" };
  }
  if (isActive(emergency)) {
    return {
      kicker: "OFFICER EMERGENCY",
      heading: "SOS ACTIVATED",
      informationTitle: "IMMEDIATE COMMAND ACTION REQUIRED",
    };
  }
  return {
    kicker: "ACKNOWLEDGED — RESPONSE ACTIVE",
    heading: "SOS ACTIVATED",
    informationTitle: "ALARM SILENCED — EMERGENCY STILL ACTIVE",
  };
}

/** "{who} · {time}" of an acknowledgement or resolution, "Command" standing in for a missing name. */
export function actorText(who: string, when: string | null): string {
  return `${who || "Command"} · ${timeText(when)}`;
}

export interface Detail {
  term: string;
  value: string;
}

/** The definition list of the alert pane. */
export function emergencyDetails(emergency: EmergencyOut): Detail[] {
  const details: Detail[] = [
    { term: "Officer", value: emergency.username },
    { term: "Activated", value: timeText(emergency.created_at) },
    { term: "Site", value: emergency.site || "Location pending" },
    { term: "Post", value: emergency.post_assignment || "Unassigned" },
    { term: "Current dispatch", value: emergency.current_dispatch_id || "None linked" },
    { term: "SOS coordinates", value: coordinatesText(emergency, "Pending") },
    { term: "SOS accuracy", value: accuracyText(emergency.accuracy_meters, "Pending") },
    {
      term: "Acknowledged",
      value: emergency.acknowledged_at
        ? actorText(emergency.acknowledged_by, emergency.acknowledged_at)
        : "Not yet acknowledged",
    },
  ];
  if (isClosed(emergency))
    details.push({ term: "Resolved", value: actorText(emergency.resolved_by, emergency.resolved_at) });
  return details;
}

export interface MapPaneTexts {
  badge: string;
  sourceText: string;
  lastReceived: string;
  accuracy: string;
  statusClass: "resolved" | "live" | "warning";
  statusLead: string;
  statusLine: string;
}

const FIX_ONLY_LINE =
  "The map is showing the coordinate captured when the SOS was activated, not a continuing live track.";

/** The map pane's badge, GPS strip and status line for the focused emergency and its officer's location. */
export function mapPaneTexts(emergency: EmergencyOut, location: OfficerLocation): MapPaneTexts {
  const live = location.live;
  const closed = isClosed(emergency);
  const lead = closed
    ? "SOS resolved"
    : live
      ? "Live GPS synchronized"
      : location.source === "fallback"
        ? "Fallback location displayed"
        : "Location unavailable";
  return {
    badge: live ? live.state || "Live GPS" : location.source === "fallback" ? "SOS location" : "Location pending",
    sourceText: live
      ? "Live GPS feed"
      : location.source === "fallback"
        ? "SOS activation fix"
        : "No coordinates available",
    lastReceived: live ? ageText(live.age_seconds) : timeText(emergency.created_at),
    accuracy: accuracyText(location.marker?.accuracy_meters, "Unknown"),
    statusClass: closed ? "resolved" : live ? "live" : "warning",
    statusLead: lead,
    statusLine: closed
      ? "The last available officer location remains displayed for command review."
      : live
        ? "The map automatically refreshes as new officer GPS updates arrive."
        : FIX_ONLY_LINE,
  };
}
