import { describe, expect, it } from "vitest";
import { boardEntry, gpsRecord } from "./gpsFixture";
import {
  accuracyText,
  ageText,
  boardBoundary,
  coordinatesText,
  errorState,
  fixBody,
  fixSpacingMs,
  gpsSettingsBody,
  gpsSettingsFields,
  historyOfficers,
  isSecurePage,
  loadRequests,
  ownBoundary,
  ownSummary,
  permissionLabel,
  recordsText,
  shouldSendFix,
} from "./gpsView";

describe("requests per role", () => {
  const OWN = ["/gps/me", "/gps/settings", "/sites", "/officers/board"];
  const SHARED = ["/gps/settings", "/sites", "/officers/board"];
  it.each([
    ["staff", OWN],
    ["manager", [...OWN, "/gps", "/gps/summary"]],
    ["supervisor", [...OWN, "/gps", "/gps/summary"]],
    // GET /gps/me would create a "Not Sharing" row and a lasting GPS attention item.
    ["dispatcher", [...SHARED, "/gps", "/gps/summary"]],
    ["admin", [...SHARED, "/gps", "/gps/summary"]],
    ["super-admin", [...SHARED, "/gps", "/gps/summary"]],
    ["client", SHARED],
  ])("%s", (role, requests) => {
    expect(loadRequests(role)).toEqual(requests);
  });
});

describe("own-record summary", () => {
  const zero = { total: 1, live: 0, stale: 0, lost: 0, not_sharing: 0, outside_geofence: 0, attention: 1 };
  it.each([
    ["Live", false, { ...zero, live: 1, attention: 0 }],
    ["Live", true, { ...zero, live: 1, outside_geofence: 1 }],
    ["Stale", false, { ...zero, stale: 1 }],
    ["Lost", true, { ...zero, lost: 1, outside_geofence: 1 }],
    ["Not Sharing", false, { ...zero, not_sharing: 1 }],
    ["Waiting", false, { ...zero, not_sharing: 1 }],
    ["Permission Denied", false, { ...zero, not_sharing: 1 }],
    ["Unavailable", false, { ...zero, not_sharing: 1 }],
    ["Off Duty", false, zero],
  ])("%s, outside %s", (state, outside, summary) => {
    expect(ownSummary(gpsRecord({ state, outside_geofence: outside }))).toEqual(summary);
  });

  it("counts nothing without a record", () => {
    expect(ownSummary(null)).toEqual({
      total: 0,
      live: 0,
      stale: 0,
      lost: 0,
      not_sharing: 0,
      outside_geofence: 0,
      attention: 0,
    });
  });
});

describe("fix spacing", () => {
  it.each([
    [15, 14_800, true],
    [15, 14_750, true],
    [15, 14_700, false],
    [10, 9_750, true],
    [10, 9_700, false],
  ])("interval %i s, next fix %i ms later: sent %s", (interval, gap, sent) => {
    const spacing = fixSpacingMs({ update_interval_seconds: interval });
    expect(shouldSendFix(1_000_000 + gap, 1_000_000, spacing)).toBe(sent);
  });

  it("uses 15 s while the settings are not loaded, and sends the first fix", () => {
    expect(fixSpacingMs(null)).toBe(14_750);
    expect(shouldSendFix(5, 0, 14_750)).toBe(true);
  });
});

describe("fix bodies", () => {
  it("sends what the browser reports, empty where it reports nothing", () => {
    const position = {
      timestamp: Date.UTC(2026, 2, 1, 12, 0, 0),
      coords: { latitude: 40.1, longitude: -74.2, accuracy: 9.5, altitude: null, speed: 1.5, heading: Number.NaN },
    } as unknown as GeolocationPosition;
    expect(fixBody(position)).toEqual({
      latitude: 40.1,
      longitude: -74.2,
      accuracy_meters: 9.5,
      altitude_meters: null,
      speed_mps: 1.5,
      heading_degrees: null,
      captured_at: "2026-03-01T12:00:00.000Z",
      sharing_enabled: true,
      device_state: "Active",
      error_message: "",
      source: "Web browser",
    });
  });

  it.each([
    [1, "Permission Denied"],
    [2, "Unavailable"],
    [3, "Unavailable"],
    [0, "Unavailable"],
  ])("geolocation error code %i reports %s", (code, state) => {
    expect(errorState({ code })).toBe(state);
  });
});

describe("secure page", () => {
  it.each([
    [true, "teskar.example", true],
    [false, "localhost", true],
    [false, "127.0.0.1", true],
    [false, "teskar.test", false],
    [false, "192.168.1.4", false],
  ])("secure context %s on %s: %s", (context, host, secure) => {
    expect(isSecurePage(context, host)).toBe(secure);
  });
});

describe("texts", () => {
  it.each([
    [3725, "1 hr 2 min ago"],
    [59.6, "60 sec ago"],
    [59.4, "59 sec ago"],
    [0, "0 sec ago"],
    [65, "1 min 5 sec ago"],
    [3599.7, "59 min 60 sec ago"],
    [Number.NaN, "—"],
    [null, "—"],
    [undefined, "—"],
  ])("age %s → %s", (seconds, text) => {
    expect(ageText(seconds)).toBe(text);
  });

  it.each([
    [8.4, "±8 m"],
    [0, "±0 m"],
    [null, "—"],
  ])("accuracy %s → %s", (meters, text) => {
    expect(accuracyText(meters)).toBe(text);
  });

  it.each([
    ["granted", "Granted"],
    ["denied", "Denied"],
    ["prompt", "Prompt"],
  ])("permission %s → %s", (state, label) => {
    expect(permissionLabel(state)).toBe(label);
  });

  it("names one and several records", () => {
    expect(recordsText(1)).toBe("1 officer record");
    expect(recordsText(0)).toBe("0 officer records");
    expect(recordsText(3)).toBe("3 officer records");
  });

  it("shows coordinates with six decimals", () => {
    expect(coordinatesText(40.7, -74)).toBe("40.700000, -74.000000");
  });

  it.each([
    [gpsRecord({ outside_geofence: true }), "Outside campus", true],
    [gpsRecord(), "Inside / near campus", false],
    [gpsRecord({ site_latitude: null, site_longitude: null }), "Not configured", false],
    [null, "Not configured", false],
  ])("board boundary %#", (gps, text, critical) => {
    expect(boardBoundary(gps)).toEqual({ text, critical });
  });

  it.each([
    [gpsRecord({ outside_geofence: true }), "Outside campus"],
    [gpsRecord(), "Within boundary"],
    [gpsRecord({ site_latitude: null }), "Site center not configured"],
  ])("own boundary %#", (gps, text) => {
    expect(ownBoundary(gps).text).toBe(text);
  });
});

describe("history officers", () => {
  it("lists the user and the board's names once each, sorted, without empty names", () => {
    const board = [
      boardEntry({ username: "staff" }),
      boardEntry({ username: "" }),
      boardEntry({ username: "manager" }),
    ];
    expect(historyOfficers("supervisor", board)).toEqual(["manager", "staff", "supervisor"]);
    expect(historyOfficers("staff", board)).toEqual(["manager", "staff"]);
    expect(historyOfficers(undefined, [])).toEqual([]);
  });
});

describe("GPS settings form", () => {
  it("fills its fields from the stored settings and sends them back as the record's numbers", () => {
    const stored = {
      id: 1,
      enabled: true,
      update_interval_seconds: 15,
      stale_after_seconds: 120,
      critical_after_seconds: 360,
      history_retention_days: 7,
      show_accuracy_circles: false,
      default_map_style: "street",
      updated_by: "admin",
      updated_at: "2024-01-02T09:30:00Z",
    };
    const fields = gpsSettingsFields(stored);
    expect(fields).toEqual({
      enabled: true,
      show_accuracy_circles: false,
      update_interval_seconds: "15",
      stale_after_seconds: "120",
      critical_after_seconds: "360",
      history_retention_days: "7",
      default_map_style: "street",
    });
    expect(gpsSettingsBody({ ...fields, stale_after_seconds: "300", show_accuracy_circles: true })).toEqual({
      enabled: true,
      show_accuracy_circles: true,
      update_interval_seconds: 15,
      stale_after_seconds: 300,
      critical_after_seconds: 360,
      history_retention_days: 7,
      default_map_style: "street",
    });
  });
});
