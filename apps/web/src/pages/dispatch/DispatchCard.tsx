import { memo } from "react";
import { StatusBadge } from "../../components/StatusBadge";
import { sameView, type CardView } from "./cardView";
import { PriorityChip } from "./PriorityChip";

interface DispatchCardProps {
  view: CardView;
  busy: boolean;
  onOpen: (dispatchId: string) => void;
  // The quick button's status step; it never carries the response note.
  onStatus: (dispatchId: string, status: string) => void;
}

function Card({ view, busy, onOpen, onStatus }: DispatchCardProps) {
  const escalated = view.level !== "None";
  return (
    <article className={`dispatch-card ${view.levelClass}`} aria-label={`${view.id} · ${view.title}`}>
      <div className="dispatch-card-main">
        <div className="record-title-row">
          <h3>{view.title}</h3>
          <PriorityChip priority={view.priority} />
          <StatusBadge value={view.status} compact />
          {escalated ? <StatusBadge value={view.level} compact /> : null}
        </div>
        <p className="dispatch-location">
          <strong>{view.site}</strong>
          {view.area ? ` · ${view.area}` : null}
        </p>
        <p>{view.instructions}</p>
        <div className="dispatch-meta-row">
          <span>{view.id}</span>
          <span>
            Officer: <strong>{view.officer}</strong>
            {view.officerStatus ? ` · ${view.officerStatus}` : null}
          </span>
          <span>Age: {view.age}</span>
          {view.report ? <span>Report: {view.report}</span> : null}
        </div>
        {escalated ? (
          <div className={`timer-strip ${view.levelClass}`}>
            <strong>
              {view.level}: {view.timer}
            </strong>
            <span>{view.reason}</span>
            {view.acknowledgedBy ? <span>Acknowledged by {view.acknowledgedBy}</span> : null}
          </div>
        ) : null}
      </div>
      <div className="dispatch-card-actions">
        <button type="button" className="secondary compact" onClick={() => onOpen(view.id)}>
          Open order
        </button>
        {view.quickStatus ? (
          <button
            type="button"
            className="primary compact"
            disabled={busy}
            onClick={() => onStatus(view.id, view.quickStatus)}
          >
            {view.quickLabel}
          </button>
        ) : null}
      </div>
    </article>
  );
}

/**
 * One order on the board and in the timer-alert list, drawn again only when what it shows, the
 * busy flag or a callback changes: a search keystroke or a reload redraws the changed cards alone.
 */
export const DispatchCard = memo(
  Card,
  (before, after) =>
    before.busy === after.busy &&
    before.onOpen === after.onOpen &&
    before.onStatus === after.onStatus &&
    sameView(before.view, after.view),
);
