// What the board derives from the loaded orders: the active and finished groups, the timer
// alerts, the four board filters, and the buttons an order offers.
import type { DispatchOut, OfficerStatusOut } from "../../lib/records";
import type { Level } from "./types";
import { dispatchPriorityValues } from "../../lib/api-schema";

export const PRIORITIES: readonly string[] = dispatchPriorityValues;
export const ACTIVE_STATUSES: readonly string[] = ["New", "Acknowledged", "En Route", "On Scene"];
export const ESCALATED_LEVELS: readonly string[] = ["Watch", "Overdue", "Critical"];
export const STATUS_CHOICES: readonly string[] = [
  "Active",
  "Escalated",
  "All",
  ...ACTIVE_STATUSES,
  "Completed",
  "Cancelled",
];
export const ALL = "All";

export const isActive = (order: DispatchOut) => ACTIVE_STATUSES.includes(order.status);
export const isEscalated = (order: DispatchOut) => ESCALATED_LEVELS.includes(order.escalation_level);

export function activeOrders(orders: readonly DispatchOut[]): DispatchOut[] {
  return orders.filter(isActive);
}

export function finishedOrders(orders: readonly DispatchOut[]): DispatchOut[] {
  return orders.filter((order) => !isActive(order));
}

/** Active orders at Watch, Overdue or Critical: Critical first, then Overdue, then Watch, list order within. */
export function timerAlerts(orders: readonly DispatchOut[]): DispatchOut[] {
  const rank = (order: DispatchOut) => ["Critical", "Overdue", "Watch"].indexOf(order.escalation_level);
  // Array.prototype.sort is stable, so list order holds within a level.
  return activeOrders(orders)
    .filter(isEscalated)
    .sort((a, b) => rank(a) - rank(b));
}

/** The colour family of an escalation level. */
export function levelClass(level: string | null | undefined): Level {
  if (level === "Critical") return "critical";
  if (level === "Overdue") return "overdue";
  if (level === "Watch") return "watch";
  return "clear";
}

export interface BoardFilters {
  search: string;
  status: string;
  site: string;
  officer: string;
}

export const NO_FILTERS: BoardFilters = { search: "", status: "Active", site: ALL, officer: ALL };

const SEARCHED_FIELDS = [
  "dispatch_id",
  "title",
  "site",
  "location_area",
  "instructions",
  "assigned_to",
  "linked_report_id",
  "response_note",
] as const;

function passesStatus(order: DispatchOut, choice: string): boolean {
  if (choice === "Active") return isActive(order);
  if (choice === "Escalated") return isEscalated(order);
  if (choice === ALL) return true;
  return order.status === choice;
}

/** The orders that pass all four board filters, in list order. */
export function boardView(orders: readonly DispatchOut[], filters: BoardFilters): DispatchOut[] {
  const needle = filters.search.trim().toLowerCase();
  return orders.filter(
    (order) =>
      passesStatus(order, filters.status) &&
      (filters.site === ALL || order.site === filters.site) &&
      (filters.officer === ALL || order.assigned_to === filters.officer) &&
      (needle === "" ||
        SEARCHED_FIELDS.map((field) => order[field] ?? "")
          .join(" ")
          .toLowerCase()
          .includes(needle)),
  );
}

/** The officer filter's choices after "All": the distinct assignees of the loaded orders, sorted. */
export function assigneeChoices(orders: readonly DispatchOut[]): string[] {
  return [...new Set(orders.map((order) => order.assigned_to))].sort((a, b) => a.localeCompare(b));
}

export function statusByUser(statuses: readonly OfficerStatusOut[]): Map<string, OfficerStatusOut> {
  return new Map(statuses.map((row) => [row.username, row]));
}

export interface StatusAction {
  status: string;
  label: string;
}

/** A card's quick button: the first allowed next status ("Complete" for Completed), or none. */
export function quickAction(order: DispatchOut): StatusAction | null {
  const status = order.allowed_next_statuses[0];
  if (status === undefined) return null;
  return { status, label: status === "Completed" ? "Complete" : status };
}

/** The workspace's status buttons: every allowed next status but Cancelled, which has its own button. */
export function workspaceActions(order: DispatchOut): StatusAction[] {
  return order.allowed_next_statuses
    .filter((status) => status !== "Cancelled")
    .map((status) => ({ status, label: status === "Completed" ? "Complete order" : `Mark ${status}` }));
}

/** Whether the workspace offers acknowledging the order's escalation (command roles aside). */
export function acknowledgeable(order: DispatchOut): boolean {
  return (
    !order.escalation_acknowledged_at && (order.escalation_level === "Overdue" || order.escalation_level === "Critical")
  );
}

const ASSIGNABLE_ROLES: readonly string[] = ["staff", "supervisor", "manager"];

/** The users an order can be assigned to, in the order received. */
export function assignableOfficers<User extends { role: string }>(users: readonly User[]): User[] {
  return users.filter((user) => ASSIGNABLE_ROLES.includes(user.role));
}
