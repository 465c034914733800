import { StatusBadge } from "../../components/StatusBadge";
import type { DispatchOut, OfficerStatusOut } from "../../lib/records";
import { levelClass, quickAction } from "./orders";
import { PriorityChip } from "./PriorityChip";
import { ageText } from "./texts";

interface DispatchCardProps {
  order: DispatchOut;
  officer: OfficerStatusOut | undefined;
  busy: boolean;
  onOpen: (dispatchId: string) => void;
  // The quick button's status step; it never carries the response note.
  onStatus: (dispatchId: string, status: string) => void;
}

/** One order on the board and in the timer-alert list. */
export function DispatchCard({ order, officer, busy, onOpen, onStatus }: DispatchCardProps) {
  const level = levelClass(order.escalation_level);
  const quick = quickAction(order);
  const escalated = order.escalation_level !== "None";
  return (
    <article className={`dispatch-card ${level}`} aria-label={`${order.dispatch_id} · ${order.title}`}>
      <div className="dispatch-card-main">
        <div className="record-title-row">
          <h3>{order.title}</h3>
          <PriorityChip priority={order.priority} />
          <StatusBadge value={order.status} compact />
          {escalated ? <StatusBadge value={order.escalation_level} compact /> : null}
        </div>
        <p className="dispatch-location">
          <strong>{order.site}</strong>
          {order.location_area ? ` · ${order.location_area}` : null}
        </p>
        <p>{order.instructions || "No additional instructions recorded."}</p>
        <div className="dispatch-meta-row">
          <span>{order.dispatch_id}</span>
          <span>
            Officer: <strong>{order.assigned_to}</strong>
            {officer ? ` · ${officer.status}` : null}
          </span>
          <span>Age: {ageText(order.created_at)}</span>
          {order.linked_report_id ? <span>Report: {order.linked_report_id}</span> : null}
        </div>
        {escalated ? (
          <div className={`timer-strip ${level}`}>
            <strong>
              {order.escalation_level}: {order.escalation_timer}
            </strong>
            <span>{order.escalation_reason}</span>
            {order.escalation_acknowledged_at ? (
              <span>Acknowledged by {order.escalation_acknowledged_by}</span>
            ) : null}
          </div>
        ) : null}
      </div>
      <div className="dispatch-card-actions">
        <button type="button" className="secondary compact" onClick={() => onOpen(order.dispatch_id)}>
          Open order
        </button>
        {quick ? (
          <button
            type="button"
            className="primary compact"
            disabled={busy}
            onClick={() => onStatus(order.dispatch_id, quick.status)}
          >
            {quick.label}
          </button>
        ) : null}
      </div>
    </article>
  );
}
