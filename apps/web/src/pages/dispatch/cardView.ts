// What a dispatch card shows, as flat texts: the card draws only this, so two equal views
// draw the same card (a reload that changed nothing else on an order redraws nothing).
import type { DispatchOut, OfficerStatusOut } from "../../lib/records";
import { levelClass, quickAction } from "./orders";
import type { Level } from "./types";

export interface CardView {
  id: string;
  title: string;
  priority: string;
  status: string;
  level: string;
  levelClass: Level;
  site: string;
  area: string;
  instructions: string;
  officer: string;
  officerStatus: string;
  age: string;
  report: string;
  timer: string;
  reason: string;
  // Empty unless the escalation is acknowledged.
  acknowledgedBy: string;
  quickStatus: string;
  quickLabel: string;
}

/** The card of `order`, its officer's status row and its age text. */
export function cardView(order: DispatchOut, officer: OfficerStatusOut | undefined, age: string): CardView {
  const quick = quickAction(order);
  return {
    id: order.dispatch_id,
    title: order.title,
    priority: order.priority,
    status: order.status,
    level: order.escalation_level,
    levelClass: levelClass(order.escalation_level),
    site: order.site,
    area: order.location_area,
    instructions: order.instructions || "No additional instructions recorded.",
    officer: order.assigned_to,
    officerStatus: officer?.status ?? "",
    age,
    report: order.linked_report_id,
    timer: order.escalation_timer,
    reason: order.escalation_reason,
    acknowledgedBy: order.escalation_acknowledged_at ? order.escalation_acknowledged_by : "",
    quickStatus: quick?.status ?? "",
    quickLabel: quick?.label ?? "",
  };
}

/** Whether two views show the same card. */
export function sameView(a: CardView, b: CardView): boolean {
  return (Object.keys(a) as Array<keyof CardView>).every((key) => a[key] === b[key]);
}
