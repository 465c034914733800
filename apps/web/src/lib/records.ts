// Names for the service's records, taken from the generated description of its routes.

import type { components } from "./api-schema";

type Schemas = components["schemas"];

// The service's record `Name` once its route is described; until then the narrow shape the
// interface reads from it, so pages compile before the route exists and follow it after.
type Described<Name extends string, Reading> = Name extends keyof Schemas ? Schemas[Name] : Reading;

export type LoginRequest = Schemas["LoginRequest"];
export type TokenResponse = Schemas["TokenResponse"];
export type UserOut = Schemas["UserOut"];
export type UserPreferenceOut = Schemas["UserPreferenceOut"];
export type UserPreferenceUpdate = Schemas["UserPreferenceUpdate"];

export type InboxCounts = Described<
  "InboxCounts",
  {
    total: number;
    new_dispatch: number;
    active_dispatch: number;
    escalated_dispatch: number;
    active_follow_up: number;
    overdue_reports: number;
    roster_alerts: number;
    gps_alerts: number;
  }
>;

export type OperationsInboxOut = Described<"OperationsInboxOut", { counts: InboxCounts }>;

export type OfficerStatusOut = Described<
  "OfficerStatusOut",
  { username: string; status: string; site: string; post_assignment: string }
>;
