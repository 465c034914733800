// The frame's navigation and command palette, as data made from the pages it is given: what each
// role may open and where. The frame knows pages only through this shape; the page registry,
// above the frame, hands its table in.

import type { InboxCounts } from "../../lib/records";
import { roleIn, type Role } from "./roles";

export const NAV_GROUPS = ["Command center", "Reporting", "Administration"] as const;
export type NavGroupLabel = (typeof NAV_GROUPS)[number];

export interface NavPlacement {
  group: NavGroupLabel;
  badge?: keyof InboxCounts;
  // Exact entries are active only on their own path, the others below it too.
  exact?: boolean;
}

export interface PalettePlacement {
  // Position in the palette's list, which has its own order.
  rank: number;
  label: string;
  description: string;
  words: string;
}

/** A page as the frame offers it. */
export interface FramePage {
  path: string;
  // The page's name: its navigation label, and its heading while it has no screen.
  title: string;
  icon: string;
  // Who the navigation and the palette offer the page to; pages never refuse a role themselves.
  roles: readonly Role[];
  nav?: NavPlacement;
  palette?: PalettePlacement;
}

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

export interface QuickAction {
  path: string;
  label: string;
  icon: string;
}

export interface PaletteAction {
  label: string;
  description: string;
  path: string;
  icon: string;
  roles: readonly Role[];
  words: string;
}

/** What the frame offers: the navigation groups, the quick actions and the palette's actions. */
export interface FrameMenus {
  navigation: readonly NavGroup[];
  quickActions: readonly QuickAction[];
  palette: readonly PaletteAction[];
}

// Shown to every role; the pages behind them answer for what a role may do.
const QUICK_ACTIONS = [
  { path: "/reports/new", label: "Create report" },
  { path: "/dispatch", label: "Dispatch" },
  { path: "/inbox", label: "Inbox" },
  { path: "/roster", label: "Roster" },
] as const;

/** The menus of `pages` (in navigation order); throws when a quick action's page is missing. */
export function frameMenus(pages: readonly FramePage[]): FrameMenus {
  const pageAt = (path: string) => {
    const page = pages.find((candidate) => candidate.path === path);
    if (!page) throw new Error(`no framed page at ${path}`);
    return page;
  };
  const navigation = NAV_GROUPS.map((label) => ({
    label,
    entries: pages.flatMap(({ path, title, icon, roles, nav }) =>
      nav?.group === label ? [{ path, label: title, icon, roles, badge: nav.badge, exact: nav.exact }] : [],
    ),
  }));
  const quickActions = QUICK_ACTIONS.map((action) => ({ ...action, icon: pageAt(action.path).icon }));
  const palette = pages
    .flatMap(({ path, icon, roles, palette: placed }) => (placed ? [{ ...placed, path, icon, roles }] : []))
    .sort((a, b) => a.rank - b.rank)
    .map(({ rank: _rank, ...action }) => action);
  return { navigation, quickActions, palette };
}

/** The groups and entries `role` sees, groups without entries left out. */
export function visibleNavigation(navigation: readonly NavGroup[], role: string | undefined): NavGroup[] {
  return navigation
    .map((group) => ({
      label: group.label,
      entries: group.entries.filter((entry) => roleIn(entry.roles, role)),
    }))
    .filter((group) => group.entries.length > 0);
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
export function paletteMatches(
  palette: readonly PaletteAction[],
  role: string | undefined,
  search: string,
): PaletteAction[] {
  const wanted = search.trim().toLowerCase();
  return palette.filter(
    (action) =>
      roleIn(action.roles, role) &&
      (wanted === "" || [action.label, action.description, action.words].join(" ").toLowerCase().includes(wanted)),
  );
}
