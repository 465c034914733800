import { describe, expect, it } from "vitest";
import { FRAME_KEYS, LANGUAGES, translate } from "./languages";
import { FRAMED_PAGES } from "../../pages/registry";
import { badgeText, frameMenus, isActiveEntry, paletteMatches, visibleNavigation } from "./navigation";
import { roleLabel } from "./roles";

const MENUS = frameMenus(FRAMED_PAGES);
const NAVIGATION = MENUS.navigation;

const labelsFor = (role: string | undefined) =>
  visibleNavigation(NAVIGATION, role).flatMap((group) => group.entries.map((entry) => entry.label));
const groupsFor = (role: string) => visibleNavigation(NAVIGATION, role).map((group) => group.label);

describe("navigation by role", () => {
  it.each([
    [
      "super-admin",
      [
        "Dashboard",
        "Operations Inbox",
        "Live Dispatch",
        "Emergency SOS",
        "Live GPS",
        "Shift Roster",
        "Make a Report",
        "Follow-Up Queue",
        "Reports",
        "End of Shift",
        "User Management",
        "Site Management",
        "Categories",
        "Settings",
      ],
    ],
    [
      "admin",
      [
        "Dashboard",
        "Operations Inbox",
        "Live Dispatch",
        "Emergency SOS",
        "Live GPS",
        "Shift Roster",
        "Make a Report",
        "Follow-Up Queue",
        "Reports",
        "End of Shift",
        "User Management",
        "Site Management",
        "Categories",
        "Settings",
      ],
    ],
    [
      "manager",
      [
        "Dashboard",
        "Operations Inbox",
        "Live Dispatch",
        "Emergency SOS",
        "Live GPS",
        "Shift Roster",
        "Make a Report",
        "Follow-Up Queue",
        "Reports",
        "End of Shift",
        "Site Management",
        "Categories",
        "Settings",
      ],
    ],
    [
      "supervisor",
      [
        "Dashboard",
        "Operations Inbox",
        "Live Dispatch",
        "Emergency SOS",
        "Live GPS",
        "Shift Roster",
        "Make a Report",
        "Follow-Up Queue",
        "Reports",
        "End of Shift",
        "Settings",
      ],
    ],
    [
      "dispatcher",
      [
        "Dashboard",
        "Operations Inbox",
        "Live Dispatch",
        "Emergency SOS",
        "Live GPS",
        "Shift Roster",
        "Make a Report",
        "Follow-Up Queue",
        "Reports",
        "End of Shift",
        "Settings",
      ],
    ],
    [
      "staff",
      [
        "Dashboard",
        "Operations Inbox",
        "Live Dispatch",
        "Live GPS",
        "Shift Roster",
        "Make a Report",
        "Follow-Up Queue",
        "Settings",
      ],
    ],
    ["client", ["Dashboard", "Operations Inbox", "Make a Report", "Reports", "Settings"]],
  ])("%s sees exactly its entries", (role, labels) => {
    expect(labelsFor(role)).toEqual(labels);
    expect(groupsFor(role)).toEqual(["Command center", "Reporting", "Administration"]);
  });

  it("leaves out every group while the role is unknown or not one it knows", () => {
    expect(visibleNavigation(NAVIGATION, undefined)).toEqual([]);
    expect(visibleNavigation(NAVIGATION, "auditor")).toEqual([]);
  });
});

describe("active entry", () => {
  const entry = (label: string) => NAVIGATION.flatMap((group) => group.entries).find((e) => e.label === label)!;

  it.each([
    ["Dashboard", "/", true],
    ["Dashboard", "/inbox", false],
    ["Operations Inbox", "/inbox", true],
    ["Operations Inbox", "/inbox/item", true],
    ["Operations Inbox", "/inboxes", false],
    ["Make a Report", "/reports/new", true],
    ["Reports", "/reports/new", false],
    ["Reports", "/reports", true],
    ["User Management", "/admin/users/jdoe", true],
    ["Site Management", "/admin/users", false],
  ])("%s on %s: %s", (label, path, active) => {
    expect(isActiveEntry(entry(label), path)).toBe(active);
  });
});

describe("badges", () => {
  it.each([
    [undefined, ""],
    [0, ""],
    [-2, ""],
    [1, "1"],
    [99, "99"],
    [100, "99+"],
    [150, "99+"],
  ])("%s reads %j", (count, text) => {
    expect(badgeText(count)).toBe(text);
  });

  it("counts from the inbox answer's fields", () => {
    const badges = Object.fromEntries(
      NAVIGATION.flatMap((group) => group.entries)
        .filter((e) => e.badge)
        .map((e) => [e.label, e.badge]),
    );
    expect(badges).toEqual({
      "Operations Inbox": "total",
      "Live Dispatch": "new_dispatch",
      "Live GPS": "gps_alerts",
      "Shift Roster": "roster_alerts",
      "Follow-Up Queue": "overdue_reports",
    });
  });
});

describe("role labels", () => {
  it.each([
    [undefined, "Loading access"],
    ["super-admin", "Super Administrator"],
    ["admin", "Admin"],
    ["dispatcher", "Dispatcher"],
    ["site-lead-officer", "Site Lead Officer"],
  ])("%s reads %j", (role, label) => {
    expect(roleLabel(role)).toBe(label);
  });
});

describe("translation", () => {
  it("has the same 28 keys in every language, English being the key", () => {
    expect(FRAME_KEYS).toHaveLength(28);
    for (const table of Object.values(LANGUAGES)) expect(Object.keys(table)).toEqual([...FRAME_KEYS]);
    for (const key of FRAME_KEYS) expect(LANGUAGES.en[key]).toBe(key);
  });

  it.each([
    ["de", "Log out", "Abmelden"],
    ["fr", "Officer status", "Statut de l'agent"],
    ["it", "Switch to day mode", "Passa alla modalità giorno"],
    ["es", "Operations Inbox", "Bandeja operativa"],
    ["pt", "Log out", "Log out"],
    ["", "Reporting", "Reporting"],
    ["toString", "Dispatch", "Dispatch"],
    ["de", "Emergency SOS", "Emergency SOS"],
  ])("%j: %s reads %j", (language, key, text) => {
    expect(translate(language, key)).toBe(text);
  });

  it("falls back to English for a key the language lacks", () => {
    const partial = { ...LANGUAGES, es: { Inbox: "Bandeja" } };
    expect(translate("es", "Inbox", partial)).toBe("Bandeja");
    expect(translate("es", "Roster", partial)).toBe("Roster");
  });
});

describe("palette search", () => {
  const labels = (role: string | undefined, search: string) =>
    paletteMatches(MENUS.palette, role, search).map((a) => a.label);

  it.each([
    ["admin", "geofence", ["Live GPS", "Site Management"]],
    ["manager", "  GEOFENCE ", ["Live GPS", "Site Management"]],
    ["staff", "geofence", ["Live GPS"]],
    ["client", "geofence", []],
    ["dispatcher", "handoff", ["End of Shift"]],
    ["admin", "review", ["Operations Inbox", "Emergency SOS", "Shift Roster", "Follow-Up Queue", "End of Shift"]],
    ["admin", "zzz", []],
    [undefined, "", []],
  ])("%s searching %j finds %j", (role, search, found) => {
    expect(labels(role, search)).toEqual(found);
  });

  it("lists every allowed action in order for an empty search", () => {
    expect(labels("client", "")).toEqual([
      "Create report",
      "Operations Inbox",
      "Report Directory",
      "Dashboard",
      "Settings",
    ]);
    expect(labels("super-admin", " ")).toHaveLength(14);
  });
});
