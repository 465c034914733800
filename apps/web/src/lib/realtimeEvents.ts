// The events the service sends on the operations socket, as it builds them: `type` (area and
// action joined by a dot) and the flat keys of each. Screens switch on `type`; the other keys
// are the service's, and a screen that shows one checks it (the alarm's pending card does).

type About<Type extends string, Keys = unknown> = { type: Type; entity_id: string } & Keys;

/** One event of the service, by its `type`. */
export type RealtimeEvent =
  // To the new socket alone, right after it is accepted.
  | { type: "connected"; username: string }
  | About<"dispatch.created", { assigned_to: string }>
  | About<"dispatch.updated", { status: string }>
  | About<"dispatch.escalation_acknowledged">
  // `entity_id`: the officer's user name.
  | About<"officer.status", { status: string }>
  // `entity_id`: the sender's user name; `state`: the derived GPS state word.
  | About<"gps.updated", { state: string }>
  | About<
      "sos.activated",
      {
        username: string;
        status: string;
        created_at: string;
        site: string;
        post_assignment: string;
        current_dispatch_id: string;
        latitude: number | null;
        longitude: number | null;
        accuracy_meters: number | null;
        note: string;
      }
    >
  | About<"sos.acknowledged">
  | About<"sos.resolved">
  | About<"sos.cancelled">
  | About<"roster.post", { action: "created" | "updated" | "deactivated" }>
  | About<"roster.updated", { status: string }>
  | { type: "roster.bulk"; count: number; status: string }
  // `target_date`: YYYY-MM-DD.
  | { type: "roster.copy"; count: number; target_date: string }
  | About<"end-of-shift.created">
  | About<"end-of-shift.reviewed">
  | About<"end-of-shift.email">
  | About<"report.created">
  | About<"report.updated">
  | About<"report.followup">
  | About<"report.evidence">;

export type RealtimeEventType = RealtimeEvent["type"];

/** The area of an event type: what stands before its dot ("connected" stands alone). */
export type RealtimeArea = RealtimeEventType extends infer Type
  ? Type extends `${infer Area}.${string}`
    ? Area
    : Type
  : never;

// Every type, once: the compiler holds this list to the union, both ways.
const EVENT_TYPES = {
  connected: true,
  "dispatch.created": true,
  "dispatch.updated": true,
  "dispatch.escalation_acknowledged": true,
  "officer.status": true,
  "gps.updated": true,
  "sos.activated": true,
  "sos.acknowledged": true,
  "sos.resolved": true,
  "sos.cancelled": true,
  "roster.post": true,
  "roster.updated": true,
  "roster.bulk": true,
  "roster.copy": true,
  "end-of-shift.created": true,
  "end-of-shift.reviewed": true,
  "end-of-shift.email": true,
  "report.created": true,
  "report.updated": true,
  "report.followup": true,
  "report.evidence": true,
} satisfies Record<RealtimeEventType, true>;

const isEventType = (value: unknown): value is RealtimeEventType =>
  typeof value === "string" && Object.hasOwn(EVENT_TYPES, value);

/** The event a socket message carries: an object whose `type` is one of the service's, else null. */
export function realtimeEvent(message: unknown): RealtimeEvent | null {
  if (typeof message !== "object" || message === null) return null;
  return isEventType((message as { type?: unknown }).type) ? (message as RealtimeEvent) : null;
}

/** The area `event` belongs to ("dispatch" for "dispatch.updated"). */
export function eventArea(event: RealtimeEvent): RealtimeArea {
  const dot = event.type.indexOf(".");
  return (dot === -1 ? event.type : event.type.slice(0, dot)) as RealtimeArea;
}
