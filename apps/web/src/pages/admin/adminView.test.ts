import { describe, expect, it } from "vitest";
import type { CategoryOut, SiteOut, UserOut } from "../../lib/records";
import {
  categoryCreatedText,
  categoryMatches,
  categoryRiskLine,
  numberOrNull,
  passwordResetText,
  siteBoundaryBadge,
  siteCoordinatesLine,
  siteCreateBody,
  siteCreatedText,
  siteSavedText,
  userCreatedText,
  userRoleLine,
  userUpdatedText,
} from "./adminView";

const definition = (id: number, category: string, subcategory: string, sop: string): CategoryOut => ({
  id,
  category,
  subcategory,
  sop,
  default_risk: 2,
  active: true,
  created_at: "2026-03-01T12:00:00Z",
  created_by: "System",
  updated_at: "2026-03-01T12:00:00Z",
  updated_by: "System",
});

const DEFINITIONS = [
  definition(1, "Guest Conduct", "Disruptive Behavior", "Observe, de-escalate, notify supervision when necessary."),
  definition(2, "Safety", "Hazard", "Protect the area."),
  definition(3, "Smoke Alarm", "", ""),
  definition(4, "Fire", "Smoke Detector", "Evacuate."),
];

describe("category search", () => {
  it.each([
    ["", [1, 2, 3, 4]],
    ["   ", [1, 2, 3, 4]],
    ["smok", [3, 4]],
    ["  SMOK ", [3, 4]],
    ["hazard", [2]],
    ["supervision", [1]],
    ["conduct disruptive", [1]],
    ["hazard protect", [2]],
    ["alarm smoke", []],
    ["nothing here", []],
  ])("%j shows %j", (search, ids) => {
    expect(DEFINITIONS.filter((item) => categoryMatches(item, search)).map((item) => item.id)).toEqual(ids);
  });
});

describe("directory lines", () => {
  const site = (latitude: number | null, longitude: number | null, geofence_radius_m = 500): SiteOut => ({
    id: 7,
    name: "North Gate",
    latitude,
    longitude,
    geofence_radius_m,
    active: true,
  });

  it.each([
    [site(null, null), "No latitude, No longitude · 500 m", "Not configured"],
    [site(40.7128, null, 250), "40.7128, No longitude · 250 m", "Not configured"],
    [site(null, -74.006), "No latitude, -74.006 · 500 m", "Not configured"],
    [site(0, 0, 25), "0, 0 · 25 m", "Configured"],
    [site(40.7128, -74.006, 25000), "40.7128, -74.006 · 25000 m", "Configured"],
  ])("%j", (record, line, badge) => {
    expect(siteCoordinatesLine(record)).toBe(line);
    expect(siteBoundaryBadge(record)).toBe(badge);
  });

  const user = (receive_eos_email: boolean): UserOut => ({
    username: "guard.k",
    email: "",
    role: "supervisor",
    active: true,
    must_reset_password: false,
    receive_eos_email,
  });

  it("names the role and the end-of-shift subscription of an account", () => {
    expect(userRoleLine(user(true))).toBe("supervisor · End-of-shift email enabled");
    expect(userRoleLine(user(false))).toBe("supervisor · No end-of-shift email");
  });

  it.each([
    [1, "Risk 2 · Observe, de-escalate, notify supervision when necessary."],
    [3, "Risk 2 · No SOP guidance"],
  ])("definition %i reads %j", (id, line) => {
    expect(categoryRiskLine(DEFINITIONS.find((item) => item.id === id)!)).toBe(line);
  });
});

describe("success texts", () => {
  it.each([
    [definition(9, "Guest Conduct", "Disruptive Behavior", ""), "Guest Conduct / Disruptive Behavior created."],
    [definition(9, "Guest Conduct", "", ""), "Guest Conduct created."],
  ])("a created definition %#", (created, text) => {
    expect(categoryCreatedText(created)).toBe(text);
  });

  it("names the account and the site", () => {
    const account: UserOut = {
      username: "guard.k",
      email: "",
      role: "staff",
      active: true,
      must_reset_password: true,
      receive_eos_email: false,
    };
    expect(userCreatedText(account)).toBe("guard.k created.");
    expect(userUpdatedText(account)).toBe("guard.k updated.");
    expect(passwordResetText("guard.k")).toBe("Password reset for guard.k.");
    const site: SiteOut = {
      id: 1,
      name: "Main Facility",
      latitude: null,
      longitude: null,
      geofence_radius_m: 500,
      active: true,
    };
    expect(siteCreatedText(site)).toBe("Main Facility created.");
    expect(siteSavedText(site)).toBe("Main Facility saved.");
  });
});

describe("site create body", () => {
  it.each([
    [{ latitude: "", longitude: "" }, null, null],
    [{ latitude: "40.7128", longitude: "-74.006" }, 40.7128, -74.006],
    [{ latitude: "0", longitude: " " }, 0, null],
  ])("coordinates %j go out as %j, %j", (typed, latitude, longitude) => {
    const body = siteCreateBody({ name: "North Gate", geofence_radius_m: "750", active: true, ...typed });
    expect(body).toEqual({ name: "North Gate", latitude, longitude, geofence_radius_m: 750, active: true });
  });

  it.each([
    ["", null],
    ["  ", null],
    ["12.5", 12.5],
    ["-0", -0],
  ])("a number box holding %j is %j", (text, value) => {
    expect(numberOrNull(text)).toBe(value);
  });
});
