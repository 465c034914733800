// The framed pages, once: the routes, the navigation and the command palette all read this
// table; the frame is handed it and never imports it. A page's screen is a lazily loaded chunk
// (`lazyScreen(() => import("./…"))` with the page as its module's default export); a page
// without one shows the frame with an empty workspace.

import {
  ALL_BUT_CLIENT,
  ALL_BUT_STAFF,
  ALL_ROLES,
  COMMAND_ROLES,
  SETTINGS_EDITORS,
  USER_ADMINS,
} from "../components/frame/roles";
import type { FramePage } from "../components/frame/navigation";
import { lazyScreen, type LazyScreen } from "../lib/lazyScreen";

export type Screen = LazyScreen;

/** A framed page: what the frame offers of it, and its screen. */
export interface FramedPage extends FramePage {
  screen: Screen | null;
}

// In navigation order; pages reached only from other pages come last.
export const FRAMED_PAGES: readonly FramedPage[] = [
  {
    path: "/",
    title: "Dashboard",
    screen: lazyScreen(() => import("./dashboard/DashboardPage")),
    icon: "▦",
    roles: ALL_ROLES,
    nav: { group: "Command center", exact: true },
    palette: { rank: 9, label: "Dashboard", description: "Return to the command overview", words: "" },
  },
  {
    path: "/inbox",
    title: "Operations Inbox",
    screen: lazyScreen(() => import("./inbox/InboxPage")),
    icon: "✦",
    roles: ALL_ROLES,
    nav: { group: "Command center", badge: "total" },
    palette: {
      rank: 2,
      label: "Operations Inbox",
      description: "Review priority items requiring action",
      words: "alerts overdue attention",
    },
  },
  {
    path: "/dispatch",
    title: "Live Dispatch",
    screen: lazyScreen(() => import("./dispatch/DispatchPage")),
    icon: "⌁",
    roles: ALL_BUT_CLIENT,
    nav: { group: "Command center", badge: "new_dispatch" },
    palette: {
      rank: 3,
      label: "Live Dispatch",
      description: "Issue and manage field assignments",
      words: "officer order respond",
    },
  },
  {
    path: "/sos",
    title: "Emergency SOS",
    screen: lazyScreen(() => import("./sos/SosPage")),
    icon: "!",
    roles: COMMAND_ROLES,
    nav: { group: "Command center" },
    palette: {
      rank: 4,
      label: "Emergency SOS",
      description: "Review active officer emergency alerts",
      words: "panic safety emergency",
    },
  },
  {
    path: "/gps",
    title: "Live GPS",
    screen: lazyScreen(() => import("./gps/GpsPage")),
    icon: "⊕",
    roles: ALL_BUT_CLIENT,
    nav: { group: "Command center", badge: "gps_alerts" },
    palette: {
      rank: 5,
      label: "Live GPS",
      description: "Open officer map, location sharing, and GPS health",
      words: "map satellite location geofence officer",
    },
  },
  {
    path: "/roster",
    title: "Shift Roster",
    screen: lazyScreen(() => import("./roster/RosterPage")),
    icon: "▤",
    roles: ALL_BUT_CLIENT,
    nav: { group: "Command center", badge: "roster_alerts" },
    palette: {
      rank: 6,
      label: "Shift Roster",
      description: "Review staffing and post assignments",
      words: "schedule staffing post",
    },
  },
  {
    path: "/reports/new",
    title: "Make a Report",
    screen: lazyScreen(() => import("./reports/ReportFormPage")),
    icon: "+",
    roles: ALL_ROLES,
    nav: { group: "Reporting" },
    palette: {
      rank: 1,
      label: "Create report",
      description: "Open a new incident report form",
      words: "incident observation submit",
    },
  },
  {
    path: "/follow-up",
    title: "Follow-Up Queue",
    screen: lazyScreen(() => import("./reports/FollowUpQueuePage")),
    icon: "↻",
    roles: ALL_BUT_CLIENT,
    nav: { group: "Reporting", badge: "overdue_reports" },
    palette: {
      rank: 7,
      label: "Follow-Up Queue",
      description: "Review assigned and overdue reports",
      words: "case due assigned",
    },
  },
  {
    path: "/reports",
    title: "Reports",
    screen: lazyScreen(() => import("./reports/ReportsPage")),
    icon: "▧",
    roles: ALL_BUT_STAFF,
    nav: { group: "Reporting", exact: true },
    palette: {
      rank: 8,
      label: "Report Directory",
      description: "Search operational records",
      words: "archive incidents",
    },
  },
  {
    path: "/end-of-shift",
    title: "End of Shift",
    screen: lazyScreen(() => import("./end-of-shift/EndOfShiftPage")),
    icon: "◷",
    roles: COMMAND_ROLES,
    nav: { group: "Reporting" },
    palette: {
      rank: 10,
      label: "End of Shift",
      description: "Create or review permanent shift summaries",
      words: "handoff pass down close shift",
    },
  },
  {
    path: "/admin/users",
    title: "User Management",
    screen: lazyScreen(() => import("./admin/UserManagementPage")),
    icon: "♙",
    roles: USER_ADMINS,
    nav: { group: "Administration" },
    palette: {
      rank: 11,
      label: "User Management",
      description: "Create accounts and manage access",
      words: "account password role",
    },
  },
  {
    path: "/admin/sites",
    title: "Site Management",
    screen: lazyScreen(() => import("./admin/SiteManagementPage")),
    icon: "⊕",
    roles: SETTINGS_EDITORS,
    nav: { group: "Administration" },
    palette: {
      rank: 12,
      label: "Site Management",
      description: "Maintain facilities and GPS boundaries",
      words: "facility campus geofence",
    },
  },
  {
    path: "/admin/categories",
    title: "Categories",
    screen: lazyScreen(() => import("./admin/CategoryManagementPage")),
    icon: "≡",
    roles: SETTINGS_EDITORS,
    nav: { group: "Administration" },
    palette: {
      rank: 13,
      label: "Categories",
      description: "Maintain report categories and SOP defaults",
      words: "subcategory risk SOP",
    },
  },
  {
    path: "/settings",
    title: "Settings",
    screen: lazyScreen(() => import("./settings/SettingsPage")),
    icon: "⚙",
    roles: ALL_ROLES,
    nav: { group: "Administration" },
    palette: {
      rank: 14,
      label: "Settings",
      description: "Preferences, email, backups, and system health",
      words: "",
    },
  },
  {
    path: "/report-detail",
    title: "Report detail",
    screen: lazyScreen(() => import("./reports/ReportDetailPage")),
    icon: "▧",
    roles: ALL_ROLES,
  },
];
