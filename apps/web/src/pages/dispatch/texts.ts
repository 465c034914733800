// The dispatch page's texts built from records: ages, counts, officer choices, audit changes.
import { parseMoment } from "../../lib/localTime";
import type { AuditEventOut, OfficerStatusOut, UserOut } from "../../lib/records";

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** How long ago `createdAt` was at `now`: "just now" for a future or unreadable time. */
export function ageText(createdAt: string | null | undefined, now: number = Date.now()): string {
  const created = parseMoment(createdAt);
  if (!created) return "just now";
  const age = now - created.getTime();
  if (age < 0) return "just now";
  if (age < MINUTE) return "under a minute";
  if (age < HOUR) return `${Math.floor(age / MINUTE)} min`;
  if (age < DAY) return `${Math.floor(age / HOUR)} hr ${Math.floor((age % HOUR) / MINUTE)} min`;
  const days = Math.floor(age / DAY);
  return days === 1 ? "1 day" : `${days} days`;
}

/** The board's count line under "Dispatch board". */
export function matchingLine(count: number): string {
  return `${count} matching order${count === 1 ? "" : "s"}. Live data refreshes every 15 seconds.`;
}

/** "{site}" or "{site} · {location_area}". */
export function placeText(site: string, area: string): string {
  return area ? `${site} · ${area}` : site;
}

/** The create form's officer choice: "{username} · {role}", then " · {status}" with a status row. */
export function createOfficerText(user: UserOut, status: OfficerStatusOut | undefined): string {
  return `${user.username} · ${user.role}${status ? ` · ${status.status}` : ""}`;
}

/** The workspace's officer choice: "{username} · {status}", the role without a status row. */
export function reassignOfficerText(user: UserOut, status: OfficerStatusOut | undefined): string {
  return `${user.username} · ${status ? status.status : user.role}`;
}

/** An audit entry's field change, "—" for an empty side; "" when the entry names no field. */
export function auditChangeText(entry: AuditEventOut): string {
  if (!entry.field) return "";
  return `${entry.field}: ${entry.old_value || "—"} → ${entry.new_value || "—"}`;
}
