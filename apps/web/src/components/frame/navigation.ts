// The frame's navigation and command palette, as data: what each role may open and where.

import { FRAMED_PAGES, NAV_GROUPS, framedPage, type NavGroupLabel } from "../../pages/registry";
import type { InboxCounts } from "../../lib/records";
import { roleIn, type Role } from "./roles";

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
  label: NavGroupLabel;
  entries: readonly NavEntry[];
}

export const NAVIGATION: readonly NavGroup[] = NAV_GROUPS.map((label) => ({
  label,
  entries: FRAMED_PAGES.flatMap(({ path, title, icon, roles, nav }) =>
    nav?.group === label ? [{ path, label: title, icon, roles, badge: nav.badge, exact: nav.exact }] : [],
  ),
}));

export interface QuickAction {
  path: string;
  label: string;
  icon: string;
}

// Shown to every role; the pages behind them answer for what a role may do.
export const QUICK_ACTIONS: readonly QuickAction[] = [
  { path: "/reports/new", label: "Create report" },
  { path: "/dispatch", label: "Dispatch" },
  { path: "/inbox", label: "Inbox" },
  { path: "/roster", label: "Roster" },
].map((action) => ({ ...action, icon: framedPage(action.path).icon }));

export interface PaletteAction {
  label: string;
  description: string;
  path: string;
  icon: string;
  roles: readonly Role[];
  words: string;
}

export const PALETTE_ACTIONS: readonly PaletteAction[] = FRAMED_PAGES.flatMap(({ path, icon, roles, palette }) =>
  palette ? [{ rank: palette.rank, label: palette.label, description: palette.description, path, icon, roles, words: palette.words }] : [],
)
  .sort((a, b) => a.rank - b.rank)
  .map(({ rank: _rank, ...action }) => action);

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
