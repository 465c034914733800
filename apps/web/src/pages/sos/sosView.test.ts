// @vitest-environment node
import { describe, expect, it } from "vitest";
import { markerColor } from "../../components/LiveMap/mapDrawing";
import { emergency } from "../../components/SosAlarmOverlay/emergencyFixture";
import { position } from "./sosFixture";
import {
  ageText,
  centerAddress,
  emergencyDetails,
  FOCUS_KEY,
  mapPaneTexts,
  officerLocation,
  openQueue,
  requestedSosId,
  showsQueue,
  stageTexts,
} from "./sosView";

const CREATED = "2025-03-01T12:00:00Z";
const NOW = Date.parse("2025-03-01T12:10:00Z");

describe("queue order", () => {
  it("keeps open emergencies only, Active before Acknowledged, newest first within each", () => {
    const list = [
      emergency({ sos_id: "ACK-OLD", status: "Acknowledged", created_at: "2025-03-01T08:00:00Z" }),
      emergency({ sos_id: "ACT-OLD", status: "Active", created_at: "2025-03-01T09:00:00Z" }),
      emergency({ sos_id: "RES", status: "Resolved", created_at: "2025-03-01T13:00:00Z" }),
      emergency({ sos_id: "ACK-NEW", status: "Acknowledged", created_at: "2025-03-01T11:00:00Z" }),
      emergency({ sos_id: "CAN", status: "Cancelled", created_at: "2025-03-01T13:00:00Z" }),
      emergency({ sos_id: "ACT-NEW", status: "Active", created_at: "2025-03-01T10:00:00Z" }),
    ];
    expect(openQueue(list).map((item) => item.sos_id)).toEqual(["ACT-NEW", "ACT-OLD", "ACK-NEW", "ACK-OLD"]);
    // The service's own order must not be changed in place.
    expect(list[0].sos_id).toBe("ACK-OLD");
  });

  it.each([
    ["nothing queued", [], null, false],
    ["one open, focused on it", [emergency({})], emergency({}), false],
    ["two open", [emergency({}), emergency({ sos_id: "B" })], emergency({}), true],
    ["one open beside a resolved focus", [emergency({ sos_id: "B" })], emergency({ status: "Resolved" }), true],
    ["one open beside a cancelled focus", [emergency({ sos_id: "B" })], emergency({ status: "Cancelled" }), true],
  ])("queue strip with %s: %s", (_case, queue, focused, shown) => {
    expect(showsQueue(queue, focused)).toBe(shown);
  });
});

describe("requested emergency", () => {
  const storage = (stored: string | null) => ({ getItem: (key: string) => (key === FOCUS_KEY ? stored : null) });
  it.each([
    ["the query's sos_id first", "?sos_id=SOS-Q", "SOS-STORED", "SOS-Q"],
    ["the overlay's stored id without one", "", "SOS-STORED", "SOS-STORED"],
    ["the stored id for an empty sos_id", "?sos_id=", "SOS-STORED", "SOS-STORED"],
    ["a decoded query value", "?sos_id=SOS%2F1%20x", null, "SOS/1 x"],
    ["nothing without either", "?other=1", null, ""],
  ])("%s", (_case, search, stored, wanted) => {
    expect(requestedSosId(search, storage(stored))).toBe(wanted);
  });

  it("the address of a chosen emergency encodes its id; none gives the bare center", () => {
    expect(centerAddress("SOS-1 &2")).toBe("/sos?sos_id=SOS-1%20%262");
    expect(centerAddress(undefined)).toBe("/sos");
  });
});

describe("officer location and the map marker", () => {
  const withFix = emergency({
    created_at: CREATED,
    latitude: 40.75,
    longitude: -73.99,
    accuracy_meters: 12.6,
    post_assignment: "Gate",
    current_dispatch_id: "DSP-1",
  });

  it("prefers the officer's live fix; another officer's fix does not count", () => {
    const live = position({ latitude: 40.71, longitude: -74.01 });
    const found = officerLocation(withFix, [position({ username: "manager" }), live], NOW);
    expect(found).toEqual({ source: "live", live, marker: live });
  });

  it("falls back to the emergency's own fix: one amber Waiting marker naming SOS ACTIVE", () => {
    const found = officerLocation(withFix, [position({ latitude: null, longitude: -74 })], NOW);
    expect(found.source).toBe("fallback");
    expect(found.live).toBeNull();
    expect(found.marker).toMatchObject({
      username: "staff",
      latitude: 40.75,
      longitude: -73.99,
      accuracy_meters: 12.6,
      altitude_meters: null,
      captured_at: withFix.created_at,
      received_at: withFix.last_updated,
      sharing_enabled: false,
      device_state: "SOS activation fix",
      state: "Waiting",
      error_message: "Live GPS is unavailable. Showing the location captured when SOS was activated.",
      officer_status: "SOS ACTIVE",
      post_assignment: "Gate",
      current_dispatch_id: "DSP-1",
      source: "sos_activation",
      age_seconds: 600,
      distance_from_site_m: null,
      outside_geofence: false,
      geofence_radius_m: null,
    });
    expect(markerColor(found.marker!)).toBe("#f5ad42");
  });

  it("counts the fallback's age from creation, never below 0", () => {
    const future = emergency({ latitude: 1, longitude: 2, created_at: "2025-03-01T12:20:00Z" });
    expect(officerLocation(future, [], NOW).marker?.age_seconds).toBe(0);
  });

  it("has no marker without coordinates on either side", () => {
    expect(officerLocation(emergency({ latitude: 40.7 }), [], NOW)).toEqual({
      source: "none",
      live: null,
      marker: null,
    });
  });
});

describe("age of a live position", () => {
  it.each([
    [3725, "1 hr 2 min ago"],
    [59.6, "60 sec ago"],
    [59.4, "59 sec ago"],
    [0, "0 sec ago"],
    [-3, "0 sec ago"],
    [60, "1 min ago"],
    [3599, "59 min ago"],
    [3600, "1 hr 0 min ago"],
    [null, "Unknown"],
    [Number.NaN, "Unknown"],
    ["12", "Unknown"],
  ])("%s s reads %s", (age, text) => {
    expect(ageText(age)).toBe(text);
  });
});

describe("stage texts", () => {
  it.each([
    ["Active", "OFFICER EMERGENCY", "SOS ACTIVATED", "IMMEDIATE COMMAND ACTION REQUIRED"],
    ["Acknowledged", "ACKNOWLEDGED — RESPONSE ACTIVE", "SOS ACTIVATED", "ALARM SILENCED — EMERGENCY STILL ACTIVE"],
    ["Resolved", "EMERGENCY CLOSED", "SOS RESOLVED", "RESOLUTION CONFIRMED"],
    ["Cancelled", "EMERGENCY CLOSED", "SOS RESOLVED", "RESOLUTION CONFIRMED"],
  ])("%s", (status, kicker, heading, informationTitle) => {
    expect(stageTexts(emergency({ status }))).toEqual({ kicker, heading, informationTitle });
  });

  it("lists the details with their stand-ins, and who resolved once closed", () => {
    const bare = emergency({ site: "", post_assignment: "", created_at: "not a time" });
    expect(emergencyDetails(bare).map((detail) => [detail.term, detail.value])).toEqual([
      ["Officer", "staff"],
      ["Activated", "not a time"],
      ["Site", "Location pending"],
      ["Post", "Unassigned"],
      ["Current dispatch", "None linked"],
      ["SOS coordinates", "Pending"],
      ["SOS accuracy", "Pending"],
      ["Acknowledged", "Not yet acknowledged"],
    ]);
    const closed = emergency({
      status: "Resolved",
      latitude: 40.1234567,
      longitude: -74.5,
      accuracy_meters: 7.5,
      acknowledged_at: "2025-03-01T12:01:00Z",
      resolved_at: "",
      resolved_by: "",
    });
    const values = Object.fromEntries(emergencyDetails(closed).map((detail) => [detail.term, detail.value]));
    expect(values["SOS coordinates"]).toBe("40.123457, -74.500000");
    expect(values["SOS accuracy"]).toBe("±8 m");
    expect(values.Acknowledged).toMatch(/^Command · 3\/1\/2025, 7:01:00\sAM$/);
    expect(values.Resolved).toBe("Command · —");
  });
});

describe("map pane", () => {
  const fix = emergency({ created_at: CREATED, latitude: 40.75, longitude: -73.99, accuracy_meters: 30 });
  it.each([
    [
      "a live fix of an active emergency",
      fix,
      [position({ state: "Stale", age_seconds: 3725, accuracy_meters: 4.4 })],
      {
        badge: "Stale",
        sourceText: "Live GPS feed",
        lastReceived: "1 hr 2 min ago",
        accuracy: "±4 m",
        statusClass: "live",
        statusLead: "Live GPS synchronized",
      },
    ],
    [
      "a live fix without a state",
      fix,
      [position({ state: "", accuracy_meters: null })],
      {
        badge: "Live GPS",
        sourceText: "Live GPS feed",
        lastReceived: "4 sec ago",
        accuracy: "Unknown",
        statusClass: "live",
      },
    ],
    [
      "only the emergency's fix",
      fix,
      [],
      {
        badge: "SOS location",
        sourceText: "SOS activation fix",
        accuracy: "±30 m",
        statusClass: "warning",
        statusLead: "Fallback location displayed",
      },
    ],
    [
      "no coordinates at all",
      emergency({}),
      [],
      {
        badge: "Location pending",
        sourceText: "No coordinates available",
        accuracy: "Unknown",
        statusClass: "warning",
        statusLead: "Location unavailable",
      },
    ],
    [
      "a resolved emergency with a live fix",
      { ...fix, status: "Resolved" },
      [position()],
      {
        badge: "Live",
        statusClass: "resolved",
        statusLead: "SOS resolved",
        statusLine: "The last available officer location remains displayed for command review.",
      },
    ],
  ])("%s", (_case, focused, positions, expected) => {
    expect(mapPaneTexts(focused, officerLocation(focused, positions, NOW))).toMatchObject(expected);
  });

  it("says when the map shows the activation fix rather than a track", () => {
    const texts = mapPaneTexts(fix, officerLocation(fix, [], NOW));
    expect(texts.statusLine).toBe(
      "The map is showing the coordinate captured when the SOS was activated, not a continuing live track.",
    );
    expect(texts.lastReceived).toMatch(/^3\/1\/2025, 7:00:00\sAM$/);
  });
});
