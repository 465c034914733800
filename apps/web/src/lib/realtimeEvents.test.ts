// @vitest-environment node
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { eventArea, realtimeEvent } from "./realtimeEvents";

// The event types the service builds (its realtime events header), "roster.post"'s actions aside.
function serviceEventTypes(): string[] {
  const header = readFileSync(new URL("../../../api/src/app/events/realtime_events.hpp", import.meta.url), "utf8");
  return [...header.matchAll(/constexpr std::string_view (k\w+) =\s*"([^"]+)";/g)]
    .filter(([, name]) => !name.startsWith("kPost"))
    .map(([, , type]) => type);
}

describe("realtime events", () => {
  it("knows every event type the service sends, each in the area before its dot", () => {
    const types = serviceEventTypes();
    expect(types).toHaveLength(21);
    for (const type of types) {
      const event = realtimeEvent({ type, entity_id: "X-1" });
      expect(event?.type).toBe(type);
      expect(eventArea(event!)).toBe(type.split(".")[0]);
    }
  });

  it.each([
    ["no object", "dispatch.updated"],
    ["null", null],
    ["no type", { entity_id: "DSP-1" }],
    ["a type that is no text", { type: 7 }],
    ["a type the service never sends", { type: "dispatch.deleted" }],
    ["a type in another case", { type: "SOS.activated" }],
    ["a name every object inherits", { type: "toString" }],
    ["a name every object inherits, as an area", { type: "constructor" }],
  ])("%s is no event", (_what, message) => {
    expect(realtimeEvent(message)).toBeNull();
  });

  it("passes the event's own keys on unchanged", () => {
    const message = { type: "sos.activated", entity_id: "SOS-1", username: "staff", latitude: "x" };
    expect(realtimeEvent(message)).toBe(message);
  });

  it("puts the greeting in an area of its own", () => {
    expect(eventArea({ type: "connected", username: "admin" })).toBe("connected");
    expect(eventArea({ type: "end-of-shift.email", entity_id: "EOS-1" })).toBe("end-of-shift");
  });
});
