// One load of the roster workspace: the user first, then everything else at once, all or nothing.

import { apiJson } from "../../lib/api";
import type {
  PostOut,
  RosterAlertSummary,
  RosterCoverageOut,
  RosterSettingsOut,
  RosterSummary,
  ShiftOut,
  SiteOut,
  UserOut,
} from "../../lib/records";
import { isCommandRole, officersOf, type ListFilters } from "./rosterModel";
import { postsPath, rosterListPath } from "./rosterRequests";

export interface RosterWorkspace {
  user: UserOut;
  posts: PostOut[];
  shifts: ShiftOut[];
  coverage: RosterCoverageOut[];
  alerts: RosterAlertSummary;
  summary: RosterSummary;
  settings: RosterSettingsOut;
  sites: SiteOut[];
  officers: UserOut[];
}

/** Everything the page shows, read for `filters` at `now`; rejects with the first failure. */
export async function loadRosterWorkspace(filters: ListFilters, now: Date): Promise<RosterWorkspace> {
  const user = await apiJson<UserOut>("/auth/me");
  const command = isCommandRole(user.role);
  const [posts, shifts, coverage, alerts, summary, settings, sites, users] = await Promise.all([
    apiJson<PostOut[]>(postsPath(command)),
    apiJson<ShiftOut[]>(rosterListPath(now, filters, command)),
    apiJson<RosterCoverageOut[]>("/roster/coverage"),
    apiJson<RosterAlertSummary>("/roster/alerts"),
    apiJson<RosterSummary>("/roster/summary"),
    apiJson<RosterSettingsOut>("/roster/settings"),
    apiJson<SiteOut[]>("/sites"),
    command ? apiJson<UserOut[]>("/users") : Promise.resolve([]),
  ]);
  return { user, posts, shifts, coverage, alerts, summary, settings, sites, officers: officersOf(users) };
}
