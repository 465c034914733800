// What the roster page holds: its tabs by role, its forms and their starting values.

import {
  COMMAND_ROLES,
  FIELD_ROLES,
  MANAGERS_AND_REVIEWERS,
  SETTINGS_EDITORS,
  roleIn,
} from "../../components/frame/roles";
import type { Tab } from "../../components/TabRow";
import { roundUpToQuarterHour, toLocalInput, utcDateInput } from "../../lib/localTime";
import type { PostOut, RosterSettingsOut, ShiftOut, UserOut } from "../../lib/records";
import { shiftStatusValues } from "../../lib/api-schema";

export const SHIFT_STATUSES = shiftStatusValues;

export type RosterTab = "schedule" | "coverage" | "posts" | "build" | "settings";

/** The tabs `role` is offered, the first one first. */
export function rosterTabs(role: string | undefined): Tab<RosterTab>[] {
  const tabs: Tab<RosterTab>[] = [
    { key: "schedule", label: role === "staff" ? "My schedule" : "Roster" },
    { key: "coverage", label: "Current coverage" },
  ];
  if (roleIn(MANAGERS_AND_REVIEWERS, role)) tabs.push({ key: "posts", label: "Posts" });
  if (roleIn(COMMAND_ROLES, role)) tabs.push({ key: "build", label: "Build roster" });
  if (roleIn(SETTINGS_EDITORS, role)) tabs.push({ key: "settings", label: "Settings" });
  return tabs;
}

export const isCommandRole = (role: string | undefined) => roleIn(COMMAND_ROLES, role);

/** The users who may hold a shift, in the service's order. */
export function officersOf(users: readonly UserOut[]): UserOut[] {
  return users.filter((user) => roleIn(FIELD_ROLES, user.role));
}

/** The posts a shift at `site` may take: its active posts, or every active post while no site is named. */
export function postsForSite(posts: readonly PostOut[], site: string): PostOut[] {
  return posts.filter((post) => post.active && (site === "" || post.site === site));
}

export interface ListFilters {
  site: string;
  status: string;
  username: string;
}

export const NO_FILTERS: ListFilters = { site: "", status: "", username: "" };

export interface BuildForm {
  start: string;
  end: string;
  usernames: string[];
  site: string;
  postId: string;
  shiftRole: string;
  note: string;
  replacementFor: string;
}

/** The build form when the page opens at `now`: the next quarter hour for eight hours. */
export function buildFormDefaults(now: Date): BuildForm {
  const start = roundUpToQuarterHour(now);
  const end = new Date(start.getTime() + 8 * 3_600_000);
  return {
    start: toLocalInput(start),
    end: toLocalInput(end),
    usernames: ["staff"],
    site: "Main Facility",
    postId: "",
    shiftRole: "Security Officer",
    note: "",
    replacementFor: "",
  };
}

export interface PostForm {
  site: string;
  postName: string;
  description: string;
  minimumStaff: string;
  criticalPost: boolean;
  defaultStart: string;
  defaultEnd: string;
}

export const POST_FORM_DEFAULTS: PostForm = {
  site: "Main Facility",
  postName: "",
  description: "",
  minimumStaff: "1",
  criticalPost: false,
  defaultStart: "08:00",
  defaultEnd: "16:00",
};

export interface CopyForm {
  sourceDate: string;
  targetDate: string;
  site: string;
}

/** The copy form at `now`: today's UTC date on both sides, all sites. */
export function copyFormDefaults(now: Date): CopyForm {
  const today = utcDateInput(now);
  return { sourceDate: today, targetDate: today, site: "" };
}

export interface CommandForm {
  username: string;
  site: string;
  postId: string;
  shiftRole: string;
  start: string;
  end: string;
  replacementFor: string;
  status: string;
  override: boolean;
}

/** The command block for a freshly selected shift: its values, times as local wall-clock text, no override. */
export function commandFormFrom(shift: ShiftOut): CommandForm {
  return {
    username: shift.username,
    site: shift.site,
    postId: shift.post_id,
    shiftRole: shift.shift_role,
    start: toLocalInput(shift.start_at),
    end: toLocalInput(shift.end_at),
    replacementFor: shift.replacement_for,
    status: shift.status,
    override: false,
  };
}

export interface SettingsForm {
  earlyCheckInMinutes: string;
  lateGraceMinutes: string;
  upcomingConfirmationHours: string;
}

export function settingsFormFrom(settings: RosterSettingsOut): SettingsForm {
  return {
    earlyCheckInMinutes: String(settings.early_check_in_minutes),
    lateGraceMinutes: String(settings.late_grace_minutes),
    upcomingConfirmationHours: String(settings.upcoming_confirmation_hours),
  };
}
