// The frame's navigation and command palette, as data: what each role may open and where.

import type { InboxCounts } from "../../lib/records";
import {
  ALL_BUT_CLIENT,
  ALL_BUT_STAFF,
  ALL_ROLES,
  COMMAND_ROLES,
  SETTINGS_EDITORS,
  USER_ADMINS,
  roleIn,
  type Role,
} from "./roles";

export interface NavEntry {
  path: string;
  label: string;
  icon: string;
  roles: readonly Role[];
  badge?: keyof InboxCounts;
  // Exact entries are active only on their own path, the others below it too.
  exact?: boolean;
}

export interface NavGroup {
  label: string;
  entries: readonly NavEntry[];
}

export const NAVIGATION: readonly NavGroup[] = [
  {
    label: "Command center",
    entries: [
      { path: "/", label: "Dashboard", icon: "▦", roles: ALL_ROLES, exact: true },
      { path: "/inbox", label: "Operations Inbox", icon: "✦", roles: ALL_ROLES, badge: "total" },
      { path: "/dispatch", label: "Live Dispatch", icon: "⌁", roles: ALL_BUT_CLIENT, badge: "new_dispatch" },
      { path: "/sos", label: "Emergency SOS", icon: "!", roles: COMMAND_ROLES },
      { path: "/gps", label: "Live GPS", icon: "⌖", roles: ALL_BUT_CLIENT, badge: "gps_alerts" },
      { path: "/roster", label: "Shift Roster", icon: "▤", roles: ALL_BUT_CLIENT, badge: "roster_alerts" },
    ],
  },
  {
    label: "Reporting",
    entries: [
      { path: "/reports/new", label: "Make a Report", icon: "+", roles: ALL_ROLES },
      { path: "/follow-up", label: "Follow-Up Queue", icon: "↻", roles: ALL_BUT_CLIENT, badge: "overdue_reports" },
      { path: "/reports", label: "Reports", icon: "▧", roles: ALL_BUT_STAFF, exact: true },
      { path: "/end-of-shift", label: "End of Shift", icon: "◷", roles: COMMAND_ROLES },
    ],
  },
  {
    label: "Administration",
    entries: [
      { path: "/admin/users", label: "User Management", icon: "♙", roles: USER_ADMINS },
      { path: "/admin/sites", label: "Site Management", icon: "⌖", roles: SETTINGS_EDITORS },
      { path: "/admin/categories", label: "Categories", icon: "≡", roles: SETTINGS_EDITORS },
      { path: "/settings", label: "Settings", icon: "⚙", roles: ALL_ROLES },
    ],
  },
];

export interface QuickAction {
  path: string;
  label: string;
  icon: string;
}

// Shown to every role; the pages behind them answer for what a role may do.
export const QUICK_ACTIONS: readonly QuickAction[] = [
  { path: "/reports/new", label: "Create report", icon: "+" },
  { path: "/dispatch", label: "Dispatch", icon: "⌁" },
  { path: "/inbox", label: "Inbox", icon: "✦" },
  { path: "/roster", label: "Roster", icon: "▤" },
];

export interface PaletteAction {
  label: string;
  description: string;
  path: string;
  icon: string;
  roles: readonly Role[];
  words: string;
}

export const PALETTE_ACTIONS: readonly PaletteAction[] = [
  { label: "Create report", description: "Open a new incident report form", path: "/reports/new", icon: "+", roles: ALL_ROLES, words: "incident observation submit" },
  { label: "Operations Inbox", description: "Review priority items requiring action", path: "/inbox", icon: "✦", roles: ALL_ROLES, words: "alerts overdue attention" },
  { label: "Live Dispatch", description: "Issue and manage field assignments", path: "/dispatch", icon: "⌁", roles: ALL_BUT_CLIENT, words: "officer order respond" },
  { label: "Emergency SOS", description: "Review active officer emergency alerts", path: "/sos", icon: "!", roles: COMMAND_ROLES, words: "panic safety emergency" },
  { label: "Live GPS", description: "Open officer map, location sharing, and GPS health", path: "/gps", icon: "⌖", roles: ALL_BUT_CLIENT, words: "map satellite location geofence officer" },
  { label: "Shift Roster", description: "Review staffing and post assignments", path: "/roster", icon: "▤", roles: ALL_BUT_CLIENT, words: "schedule staffing post" },
  { label: "Follow-Up Queue", description: "Review assigned and overdue reports", path: "/follow-up", icon: "↻", roles: ALL_BUT_CLIENT, words: "case due assigned" },
  { label: "Report Directory", description: "Search operational records", path: "/reports", icon: "▧", roles: ALL_BUT_STAFF, words: "archive incidents" },
  { label: "Dashboard", description: "Return to the command overview", path: "/", icon: "▦", roles: ALL_ROLES, words: "" },
  { label: "End of Shift", description: "Create or review permanent shift summaries", path: "/end-of-shift", icon: "◷", roles: COMMAND_ROLES, words: "handoff pass down close shift" },
  { label: "User Management", description: "Create accounts and manage access", path: "/admin/users", icon: "♙", roles: USER_ADMINS, words: "account password role" },
  { label: "Site Management", description: "Maintain facilities and GPS boundaries", path: "/admin/sites", icon: "⌖", roles: SETTINGS_EDITORS, words: "facility campus geofence" },
  { label: "Categories", description: "Maintain report categories and SOP defaults", path: "/admin/categories", icon: "≡", roles: SETTINGS_EDITORS, words: "subcategory risk SOP" },
  { label: "Settings", description: "Preferences, email, backups, and system health", path: "/settings", icon: "⚙", roles: ALL_ROLES, words: "" },
];

/** The groups and entries `role` sees, groups without entries left out. */
export function visibleNavigation(role: string | undefined): NavGroup[] {
  return NAVIGATION.map((group) => ({
    label: group.label,
    entries: group.entries.filter((entry) => roleIn(entry.roles, role)),
  })).filter((group) => group.entries.length > 0);
}

/** Whether `entry` is the current page's entry at `pathname`. */
export function isActiveEntry(entry: NavEntry, pathname: string): boolean {
  if (pathname === entry.path) return true;
  return !entry.exact && pathname.startsWith(entry.path + "/");
}

/** A navigation badge's text: none at 0 or below, "99+" above 99. */
export function badgeText(count: number | undefined): string {
  if (!count || count <= 0) return "";
  return count > 99 ? "99+" : String(count);
}

/** The palette actions `role` may run whose texts contain `search` (any case). */
export function paletteMatches(role: string | undefined, search: string): PaletteAction[] {
  const wanted = search.trim().toLowerCase();
  return PALETTE_ACTIONS.filter(
    (action) =>
      roleIn(action.roles, role) &&
      (wanted === "" ||
        [action.label, action.description, action.words].join(" ").toLowerCase().includes(wanted)),
  );
}
