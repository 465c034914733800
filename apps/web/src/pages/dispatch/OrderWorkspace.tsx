import { useLayoutEffect, useRef } from "react";
import { DefinitionList } from "../../components/DefinitionList";
import { SelectField, TextField, bindFields, onValue } from "../../components/form";
import { StatusBadge } from "../../components/StatusBadge";
import { localDateTimeText } from "../../lib/localTime";
import type { Answer } from "../../lib/notices";
import { bringIntoView } from "../../lib/reveal";
import type { DispatchAssignmentCheckOut, OfficerStatusOut, UserOut } from "../../lib/records";
import { AssignmentWarning } from "./AssignmentWarning";
import { acknowledgeable, assignableOfficers, isActive, levelClass, workspaceActions } from "./orders";
import { PriorityChip } from "./PriorityChip";
import { auditChangeText, placeText, reassignOfficerText } from "./texts";
import type { DispatchDetail } from "./types";

export interface WorkspaceInputs {
  note: string;
  reassignTo: string;
  overrideReason: string;
  acknowledgementNote: string;
}

interface OrderWorkspaceProps {
  detail: DispatchDetail;
  inputs: WorkspaceInputs;
  // Each new value (the user opened an order) brings the workspace into view with the focus.
  opened: Answer | null;
  onInput: (changes: Partial<WorkspaceInputs>) => void;
  command: boolean;
  busy: boolean;
  users: readonly UserOut[];
  statuses: ReadonlyMap<string, OfficerStatusOut>;
  lastCheck: DispatchAssignmentCheckOut | null;
  onClose: () => void;
  onStatus: (status: string) => void;
  onSaveNote: () => void;
  onAcknowledge: () => void;
  onChooseOfficer: (username: string) => void;
  onReassign: () => void;
}

/** "ORDER WORKSPACE": one order moved through its statuses, annotated, reassigned, acknowledged. */
export function OrderWorkspace(props: OrderWorkspaceProps) {
  const { detail, inputs, opened, onInput, command, busy, users, statuses, lastCheck } = props;
  const field = bindFields(inputs, onInput);
  const chooseOfficer = (reassignTo: string) => {
    onInput({ reassignTo });
    props.onChooseOfficer(reassignTo);
  };
  const panel = useRef<HTMLElement>(null);
  // The workspace opens above the board, often far above the card whose "Open order" was
  // pressed: the view and the focus follow it there.
  useLayoutEffect(() => {
    if (!opened || !panel.current) return;
    bringIntoView(panel.current);
    panel.current.focus({ preventScroll: true });
  }, [opened]);
  const { order, assigned_officer: officer } = detail;
  const level = levelClass(order.escalation_level);
  const escalated = order.escalation_level !== "None";
  const canCancel = command && order.allowed_next_statuses.includes("Cancelled");
  const checkFlags =
    lastCheck !== null && lastCheck.username === inputs.reassignTo && !lastCheck.available_without_override;
  const titleId = `workspace-${order.dispatch_id}`;

  return (
    <section ref={panel} tabIndex={-1} className={`panel dispatch-detail ${level}`} aria-labelledby={titleId}>
      <div className="toolbar">
        <div>
          <p className="eyebrow">ORDER WORKSPACE</p>
          <h2 id={titleId}>
            {order.dispatch_id} · {order.title}
          </h2>
          <p>{placeText(order.site, order.location_area)}</p>
        </div>
        <button type="button" className="secondary compact" onClick={props.onClose}>
          Close
        </button>
      </div>
      <div className="dispatch-detail-grid">
        <div className="dispatch-detail-main">
          <div className="detail-status-row">
            <PriorityChip priority={order.priority} />
            <StatusBadge value={order.status} />
            {escalated ? <StatusBadge value={order.escalation_level} /> : null}
          </div>
          <section className="detail-section">
            <h3>Instructions</h3>
            <p className="preserve-lines">{order.instructions || "No instructions recorded."}</p>
          </section>
          <section className="detail-section">
            <h3 id={`${titleId}-note`}>Response note</h3>
            <textarea
              rows={5}
              aria-labelledby={`${titleId}-note`}
              value={inputs.note}
              placeholder="Document radio traffic, observations, actions, disposition, and report linkage."
              onChange={onValue((note) => onInput({ note }))}
            />
            <div className="buttonrow">
              <button type="button" className="secondary compact" disabled={busy} onClick={props.onSaveNote}>
                Save note
              </button>
              {workspaceActions(order).map(({ status, label }) => (
                <button
                  key={status}
                  type="button"
                  className="primary compact"
                  disabled={busy}
                  onClick={() => props.onStatus(status)}
                >
                  {label}
                </button>
              ))}
              {canCancel ? (
                <button type="button" className="danger-button compact" onClick={() => props.onStatus("Cancelled")}>
                  Cancel order
                </button>
              ) : null}
            </div>
          </section>
          {escalated ? (
            <section className={`detail-section escalation-box ${level}`}>
              <h3>
                {order.escalation_level} timer · {order.escalation_timer}
              </h3>
              <p>{order.escalation_reason}</p>
              <p>
                Elapsed: {order.elapsed_minutes} minutes · Threshold: {order.threshold_minutes} minutes
              </p>
              {order.escalation_acknowledged_at ? (
                <p>
                  Acknowledged by <strong>{order.escalation_acknowledged_by}</strong> at{" "}
                  {localDateTimeText(order.escalation_acknowledged_at)}
                  {order.escalation_acknowledgement_note ? ` · ${order.escalation_acknowledgement_note}` : null}
                </p>
              ) : command && acknowledgeable(order) ? (
                <>
                  <textarea
                    rows={2}
                    aria-label="Command acknowledgement note"
                    placeholder="Command acknowledgement note"
                    value={inputs.acknowledgementNote}
                    onChange={onValue((acknowledgementNote) => onInput({ acknowledgementNote }))}
                  />
                  <div className="buttonrow">
                    <button type="button" className="secondary compact" disabled={busy} onClick={props.onAcknowledge}>
                      Acknowledge escalation
                    </button>
                  </div>
                </>
              ) : null}
            </section>
          ) : null}
          {command && isActive(order) ? (
            <section className="detail-section">
              <h3>Reassign order</h3>
              <div className="compact-form">
                <SelectField
                  label="Officer"
                  choices={assignableOfficers(users).map(
                    (user) => [user.username, reassignOfficerText(user, statuses.get(user.username))] as const,
                  )}
                  value={inputs.reassignTo}
                  onChange={chooseOfficer}
                />
                <TextField
                  label="Override reason"
                  placeholder="Required when availability check flags the officer"
                  {...field.text("overrideReason")}
                />
                {checkFlags ? <AssignmentWarning issues={lastCheck.issues} /> : null}
              </div>
              <div className="buttonrow">
                <button
                  type="button"
                  className="secondary compact"
                  disabled={busy || inputs.reassignTo === order.assigned_to}
                  onClick={props.onReassign}
                >
                  Reassign
                </button>
              </div>
            </section>
          ) : null}
        </div>
        <div className="dispatch-detail-side">
          <section className="detail-section">
            <h3>Assignment</h3>
            <DefinitionList
              rows={[
                ["Officer", order.assigned_to],
                ["Officer status", officer?.status ?? "Not available"],
                ["Post / assignment", officer?.post_assignment || "—"],
                ["Created by", order.created_by],
                ["Last updated by", order.updated_by],
                ["Linked report", order.linked_report_id || "—"],
              ]}
            />
          </section>
          <section className="detail-section">
            <h3>Timeline</h3>
            <DefinitionList
              rows={[
                ["Created", localDateTimeText(order.created_at)],
                ["Acknowledged", localDateTimeText(order.acknowledged_at)],
                ["En route", localDateTimeText(order.en_route_at)],
                ["On scene", localDateTimeText(order.on_scene_at)],
                ["Completed", localDateTimeText(order.completed_at)],
                ["Cancelled", localDateTimeText(order.cancelled_at)],
              ]}
            />
          </section>
          {order.assignment_override_reason ? (
            <section className="detail-section">
              <h3>Assignment override</h3>
              <p className="preserve-lines">{order.assignment_override_reason}</p>
            </section>
          ) : null}
        </div>
      </div>
      <div className="detail-lower-grid">
        <section className="detail-section">
          <h3>Dispatch audit trail</h3>
          {detail.audit.length === 0 ? (
            <p>No audit entries recorded.</p>
          ) : (
            <ul className="timeline-list">
              {detail.audit.map((entry) => (
                <li key={entry.id}>
                  <strong>{entry.action}</strong>
                  <br />
                  <small>
                    {localDateTimeText(entry.occurred_at)} · {entry.actor}
                  </small>
                  {entry.field ? (
                    <>
                      <br />
                      <small>{auditChangeText(entry)}</small>
                    </>
                  ) : null}
                  {entry.note ? <p>{entry.note}</p> : null}
                </li>
              ))}
            </ul>
          )}
        </section>
        <section className="detail-section">
          <h3>Completion delivery</h3>
          {detail.email_deliveries.length === 0 ? (
            <p>No completion delivery attempt recorded.</p>
          ) : (
            <ul className="timeline-list">
              {detail.email_deliveries.map((delivery) => (
                <li key={delivery.id}>
                  <strong>
                    {delivery.status} · {delivery.subject}
                  </strong>
                  <br />
                  <small>
                    {localDateTimeText(delivery.created_at)} · {delivery.initiated_by}
                  </small>
                  <br />
                  <small>{delivery.recipients.length > 0 ? delivery.recipients.join(", ") : "No recipients"}</small>
                  {delivery.error ? <p>{delivery.error}</p> : null}
                </li>
              ))}
            </ul>
          )}
        </section>
      </div>
    </section>
  );
}
