import { describe, expect, it } from "vitest";
import {
  accuracyText,
  alarmTimeText,
  coordinatesText,
  centerFocusId,
  countsText,
  elapsedText,
  isCenterPath,
  openEmergencies,
  pendingCardFromEvent,
  resolveQuestions,
} from "./alarmTexts";
import { emergency } from "./emergencyFixture";

const START = "2026-03-01T12:00:00Z";
const after = (seconds: number) => new Date(Date.parse(START) + seconds * 1000);

describe("elapsedText", () => {
  it.each([
    ["65 min 10 s", START, after(65 * 60 + 10), "1h 5m active"],
    ["7 s", START, after(7), "0m 07s active"],
    ["just under an hour", START, after(3599.9), "59m 59s active"],
    ["exactly an hour", START, after(3600), "1h 0m active"],
    ["a start in the future", START, after(-30), "0m 00s active"],
    [
      "the event's offset form with microseconds",
      "2026-03-01T12:00:00.250000+00:00",
      after(4 * 60 + 7.5),
      "4m 07s active",
    ],
    ["unreadable", "not a time", after(10), "Time unavailable"],
    ["empty", "", after(10), "Time unavailable"],
  ])("%s", (_case, start, now, expected) => {
    expect(elapsedText(start, now)).toBe(expected);
  });
});

describe("alarmTimeText", () => {
  it.each([
    ["", "Pending"],
    [null, "Pending"],
    ["yesterday-ish", "yesterday-ish"],
    // Unit tests run in America/New_York.
    ["2026-03-01T17:05:09Z", "3/1/2026, 12:05:09 PM"],
  ])("%j reads %j", (value, expected) => {
    expect(alarmTimeText(value)).toBe(expected);
  });
});

describe("open emergencies and the header counts", () => {
  const acknowledgedOld = emergency({ sos_id: "SOS-A", status: "Acknowledged", created_at: "2026-03-01T10:00:00Z" });
  const acknowledgedNew = emergency({ sos_id: "SOS-B", status: "Acknowledged", created_at: "2026-03-01T11:00:00Z" });
  const activeOld = emergency({ sos_id: "SOS-C", status: "Active", created_at: "2026-03-01T09:00:00Z" });
  const activeNew = emergency({ sos_id: "SOS-D", status: "Active", created_at: "2026-03-01T12:00:00Z" });
  const resolved = emergency({ sos_id: "SOS-E", status: "Resolved" });

  it("keeps Active and Acknowledged, Active first, newest first", () => {
    const open = openEmergencies([acknowledgedOld, resolved, activeOld, acknowledgedNew, activeNew]);
    expect(open.map((entry) => entry.sos_id)).toEqual(["SOS-D", "SOS-C", "SOS-B", "SOS-A"]);
  });

  it.each([
    ["nothing", [], false, "0 unacknowledged · 0 total active"],
    ["a pending card alone", [], true, "1 unacknowledged · 1 total active"],
    ["one of each", [activeNew, acknowledgedOld], false, "1 unacknowledged · 2 total active"],
    ["one of each and a pending card", [activeNew, acknowledgedOld], true, "2 unacknowledged · 3 total active"],
    ["acknowledged only", [acknowledgedOld, acknowledgedNew], false, "0 unacknowledged · 2 total active"],
  ])("%s", (_case, open, pending, expected) => {
    expect(countsText(open, pending)).toBe(expected);
  });

  const pending = pendingCardFromEvent({ entity_id: "SOS-P" }, after(0));
  it.each([
    ["an Acknowledged one before an Active one: the Active one", [acknowledgedNew, activeOld], null, "SOS-C"],
    ["acknowledged only: the first", [acknowledgedNew, acknowledgedOld], pending, "SOS-B"],
    ["only a pending card: its id", [], pending, "SOS-P"],
    ["a pending card without id", [], pendingCardFromEvent({}, after(0)), ""],
    ["nothing", [], null, ""],
  ])("the command center opens on %s", (_case, open, card, expected) => {
    expect(centerFocusId(open, card)).toBe(expected);
  });
});

describe("pendingCardFromEvent", () => {
  const now = new Date("2026-03-01T12:34:56.000Z");

  it("takes the event's keys", () => {
    const card = pendingCardFromEvent(
      {
        type: "sos.activated",
        entity_id: "SOS-9",
        username: "staff",
        status: "Active",
        created_at: "2026-03-01T12:30:00+00:00",
        site: "Main Facility",
        post_assignment: "North gate",
        current_dispatch_id: "DSP-4",
        latitude: 40.5,
        longitude: -74.25,
        accuracy_meters: 12,
        note: "Help",
      },
      now,
    );
    expect(card).toEqual({
      sosId: "SOS-9",
      username: "staff",
      receivedAt: "2026-03-01T12:30:00+00:00",
      site: "Main Facility",
      postAssignment: "North gate",
      currentDispatchId: "DSP-4",
      note: "Help",
      latitude: 40.5,
      longitude: -74.25,
      accuracyMeters: 12,
    });
  });

  it("counts keys of the wrong type as missing", () => {
    const card = pendingCardFromEvent(
      {
        entity_id: 42,
        username: null,
        created_at: 1700000000,
        site: ["Main"],
        post_assignment: { name: "gate" },
        current_dispatch_id: true,
        note: 5,
        latitude: "40.5",
        longitude: Number.NaN,
        accuracy_meters: Number.POSITIVE_INFINITY,
      },
      now,
    );
    expect(card).toEqual({
      sosId: "",
      username: "Officer",
      receivedAt: "2026-03-01T12:34:56.000Z",
      site: "",
      postAssignment: "",
      currentDispatchId: "",
      note: "",
      latitude: null,
      longitude: null,
      accuracyMeters: null,
    });
  });
});

describe("isCenterPath", () => {
  it.each([
    ["/sos", true],
    ["/sos/", true],
    ["/sos//", true],
    ["/sos-archive", false],
    ["/sos/SOS-1", false],
    ["/", false],
    ["", false],
  ])("%j: %s", (path, expected) => {
    expect(isCenterPath(path)).toBe(expected);
  });
});

it("asks the two resolve questions with the emergency's id and officer", () => {
  expect(resolveQuestions(emergency({ sos_id: "SOS-7", username: "staff" }))).toEqual([
    "Resolve SOS SOS-7 for staff?\n\nOnly resolve after the officer's safety and disposition have been confirmed.",
    "FINAL CONFIRMATION\n\nMark staff's SOS as RESOLVED and clear the active emergency state?\n\nThis action is recorded in the audit history.",
  ]);
});

it.each([
  [40.7128, -74.006, 8.5, "40.712800, -74.006000", "±9 m"],
  [0, 0, 0, "0.000000, 0.000000", "±0 m"],
  [40.7128, null, null, null, null],
])("coordinates %s, %s and accuracy %s read %j and %j", (latitude, longitude, metres, place, accuracy) => {
  expect(coordinatesText(latitude, longitude)).toBe(place);
  expect(accuracyText(metres)).toBe(accuracy);
});
