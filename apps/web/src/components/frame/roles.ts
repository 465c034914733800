// Role names of the service and the groups the frame shows its entries to.

import type { components } from "../../lib/api-schema";

export type Role = components["schemas"]["Role"];

export const ALL_ROLES: readonly Role[] = [
  "super-admin",
  "admin",
  "manager",
  "supervisor",
  "dispatcher",
  "client",
  "staff",
];
export const COMMAND_ROLES: readonly Role[] = ["super-admin", "admin", "manager", "supervisor", "dispatcher"];
export const ALL_BUT_STAFF: readonly Role[] = ALL_ROLES.filter((role) => role !== "staff");
export const ALL_BUT_CLIENT: readonly Role[] = ALL_ROLES.filter((role) => role !== "client");
export const USER_ADMINS: readonly Role[] = ["super-admin", "admin"];
export const SETTINGS_EDITORS: readonly Role[] = ["super-admin", "admin", "manager"];
// Managers and reviewers: who reviews end-of-shift summaries and manages the roster.
export const MANAGERS_AND_REVIEWERS: readonly Role[] = ["super-admin", "admin", "manager", "supervisor"];
// Roles that may hold field work (shifts, dispatch orders).
export const FIELD_ROLES: readonly Role[] = ["staff", "manager", "supervisor"];

/** Whether `role` (possibly still unknown) belongs to `roles`. */
export function roleIn(roles: readonly Role[], role: string | undefined): boolean {
  return role !== undefined && (roles as readonly string[]).includes(role);
}

/** The label under the user name: "Super Administrator", "Dispatcher", "Loading access". */
export function roleLabel(role: string | undefined): string {
  if (role === undefined) return "Loading access";
  if (role === "super-admin") return "Super Administrator";
  return role
    .replace(/-/g, " ")
    .split(" ")
    .map((word) => word.charAt(0).toUpperCase() + word.slice(1))
    .join(" ");
}
