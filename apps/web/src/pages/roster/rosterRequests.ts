// The requests of the roster page: paths with their query and the bodies its forms send.
// Shift times go out as UTC ISO-8601 from the local inputs; the service stores what it gets
// and answers in UTC, so local digits sent as they stand would be stored hours off.

import { apiPath } from "../../lib/api";
import { localInputToUtc } from "../../lib/localTime";
import type {
  PostCreate,
  PostOut,
  RosterAction,
  RosterCopyDay,
  RosterSettingsUpdate,
  ShiftBulkCreate,
  ShiftCommandUpdate,
  ShiftCreate,
} from "../../lib/records";
import {
  postsForSite,
  type BuildForm,
  type CommandForm,
  type CopyForm,
  type ListFilters,
  type PostForm,
  type SettingsForm,
} from "./rosterModel";
import { shiftStatusValues } from "../../lib/api-schema";
import { wordOrNothing } from "../../lib/vocabulary";

const DAY_MS = 86_400_000;

/** GET `/posts`: inactive posts too for command roles. */
export function postsPath(commandRole: boolean): string {
  return `/posts?include_inactive=${commandRole}`;
}

/** GET `/roster` for the list window around `now` (two days back, 45 ahead) and the filters held. */
export function rosterListPath(now: Date, filters: ListFilters, commandRole: boolean): string {
  const query = new URLSearchParams({
    start: new Date(now.getTime() - 2 * DAY_MS).toISOString(),
    end: new Date(now.getTime() + 45 * DAY_MS).toISOString(),
  });
  if (filters.site) query.set("site", filters.site);
  if (filters.status) query.set("status", filters.status);
  if (filters.username && commandRole) query.set("username", filters.username);
  return `/roster?${query}`;
}

/** A local input as UTC; text that is no date-time goes as it stands, for the service to refuse. */
const utcOrAsTyped = (text: string) => localInputToUtc(text) ?? text;

export interface JsonRequest {
  path: string;
  method: string;
  body?: unknown;
}

/**
 * The build form's request: one officer to POST `/roster` with `username`, more to
 * `/roster/bulk` with `usernames`. The post name is that of the chosen post among those offered
 * for the form's site.
 */
export function createShiftsRequest(form: BuildForm, posts: readonly PostOut[]): JsonRequest {
  const common = {
    start_at: utcOrAsTyped(form.start),
    end_at: utcOrAsTyped(form.end),
    site: form.site,
    post_id: form.postId,
    post_name: form.postId
      ? (postsForSite(posts, form.site).find((post) => post.post_id === form.postId)?.post_name ?? "")
      : "",
    shift_role: form.shiftRole,
    note: form.note,
    replacement_for: form.replacementFor,
  };
  if (form.usernames.length === 1) {
    const body: ShiftCreate = { ...common, username: form.usernames[0] };
    return { path: "/roster", method: "POST", body };
  }
  const body: ShiftBulkCreate = { ...common, usernames: form.usernames };
  return { path: "/roster/bulk", method: "POST", body };
}

/**
 * The command update's PATCH body. The note goes only when one is typed: a sent note replaces
 * the shift's instructions, and a blank one would erase them.
 */
export function commandUpdateBody(form: CommandForm, actionNote: string): ShiftCommandUpdate {
  return {
    username: form.username,
    site: form.site,
    post_id: form.postId,
    shift_role: form.shiftRole,
    start_at: utcOrAsTyped(form.start),
    end_at: utcOrAsTyped(form.end),
    replacement_for: form.replacementFor,
    status: wordOrNothing(shiftStatusValues, form.status),
    ...(actionNote.trim() ? { note: actionNote } : {}),
    override_active_dispatch: form.override,
  };
}

export type ShiftAction = "confirm" | "check-in" | "check-out" | "call-off";

/** A shift action's POST: "confirm" without a body, the others with the note and no override. */
export function shiftActionRequest(shiftId: string, action: ShiftAction, note: string): JsonRequest {
  const path = apiPath`/roster/${shiftId}/${action}`;
  if (action === "confirm") return { path, method: "POST" };
  const body: RosterAction = { note, override_active_dispatch: false };
  return { path, method: "POST", body };
}

export function copyDayBody(form: CopyForm): RosterCopyDay {
  return { source_date: form.sourceDate, target_date: form.targetDate, site: form.site };
}

export function postCreateBody(form: PostForm): PostCreate {
  return {
    site: form.site,
    post_name: form.postName,
    description: form.description,
    minimum_staff: Number(form.minimumStaff),
    critical_post: form.criticalPost,
    default_start: form.defaultStart,
    default_end: form.defaultEnd,
  };
}

export function settingsBody(form: SettingsForm): RosterSettingsUpdate {
  return {
    early_check_in_minutes: Number(form.earlyCheckInMinutes),
    late_grace_minutes: Number(form.lateGraceMinutes),
    upcoming_confirmation_hours: Number(form.upcomingConfirmationHours),
  };
}

/** A JSON request's options for `apiJson`. */
export function requestOptions({ method, body }: JsonRequest): RequestInit {
  return body === undefined ? { method } : { method, body: JSON.stringify(body) };
}
