// One load of the GPS page: GET /auth/me, then the page's
// requests together; all must succeed.

import { apiJson as realApiJson } from "../../lib/api";
import type { GPSOut, GPSSettingsOut, GPSSummary, OfficerBoardOut, SiteOut, UserOut } from "../../lib/records";
import { isCommand, ownSummary, readsOwnLocation } from "./gpsView";

export type ApiJson = typeof realApiJson;

export interface GpsData {
  user: UserOut;
  myLocation: GPSOut | null;
  positions: GPSOut[];
  board: OfficerBoardOut[];
  sites: SiteOut[];
  settings: GPSSettingsOut;
  summary: GPSSummary;
}

export async function fetchGps(apiJson: ApiJson = realApiJson): Promise<GpsData> {
  const user = await apiJson<UserOut>("/auth/me");
  const command = isCommand(user.role);
  const [mine, settings, sites, board, all, summary] = await Promise.all([
    readsOwnLocation(user.role) ? apiJson<GPSOut>("/gps/me") : Promise.resolve(null),
    apiJson<GPSSettingsOut>("/gps/settings"),
    apiJson<SiteOut[]>("/sites"),
    apiJson<OfficerBoardOut[]>("/officers/board"),
    command ? apiJson<GPSOut[]>("/gps") : Promise.resolve(null),
    command ? apiJson<GPSSummary>("/gps/summary") : Promise.resolve(null),
  ]);
  // Roles that never read /gps/me take their own entry of the list (none until they share).
  const myLocation = mine ?? all?.find((entry) => entry.username === user.username) ?? null;
  return {
    user,
    myLocation,
    positions: all ?? (myLocation ? [myLocation] : []),
    board,
    sites,
    settings,
    summary: summary ?? ownSummary(myLocation),
  };
}
