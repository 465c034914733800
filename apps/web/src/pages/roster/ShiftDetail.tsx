import { Fragment } from "react";
import { EmptyState } from "../../components/EmptyState";
import { TextAreaField } from "../../components/form";
import { StatusBadge } from "../../components/StatusBadge";
import { localDateTimeText } from "../../lib/localTime";
import type { PostOut, ShiftDetailOut, SiteOut, UserOut } from "../../lib/records";
import { CommandUpdate } from "./CommandUpdate";
import type { CommandForm } from "./rosterModel";
import type { ShiftAction } from "./rosterRequests";
import { postNameOf } from "./rosterTexts";

interface ShiftDetailProps {
  detail: ShiftDetailOut | null;
  command: boolean;
  busy: boolean;
  actionNote: string;
  onActionNote: (note: string) => void;
  onAction: (action: ShiftAction) => void;
  commandForm: CommandForm | null;
  onCommandForm: (form: CommandForm) => void;
  onCommandSave: () => void;
  officers: readonly UserOut[];
  sites: readonly SiteOut[];
  posts: readonly PostOut[];
}

/** The selected shift: its record, the officer's actions, the command block and its history. */
export function ShiftDetail(props: ShiftDetailProps) {
  const { detail, command, busy, actionNote, onActionNote, onAction, commandForm } = props;
  if (!detail) {
    return (
      <section className="panel roster-detail-panel" aria-label="Shift detail">
        <EmptyState
          heading="h2"
          title="Select an assignment"
          text="Review shift details, actions, and permanent audit history."
        />
      </section>
    );
  }
  const { shift, audit } = detail;
  const facts: Array<[string, string]> = [
    ["Officer", shift.username],
    ["Site", shift.site],
    ["Start", localDateTimeText(shift.start_at)],
    ["End", localDateTimeText(shift.end_at)],
    ["Role", shift.shift_role],
    ["Confirmation", localDateTimeText(shift.confirmation_at)],
    ["Check-in", localDateTimeText(shift.check_in_at)],
    ["Checkout", localDateTimeText(shift.check_out_at)],
  ];
  return (
    <section className="panel roster-detail-panel" aria-label="Shift detail">
      <div className="toolbar">
        <div>
          <h2>{postNameOf(shift)}</h2>
          <p>{shift.shift_id}</p>
        </div>
        <StatusBadge value={shift.roster_state} />
      </div>
      <dl className="roster-detail-list">
        {facts.map(([term, value]) => (
          <Fragment key={term}>
            <dt>{term}</dt>
            <dd>{value || "—"}</dd>
          </Fragment>
        ))}
      </dl>
      {shift.note ? (
        <div className="info-notice roster-note">
          <strong>Shift note</strong>
          <br />
          {shift.note}
        </div>
      ) : null}
      {shift.call_off_reason ? (
        <div className="warning-notice roster-note">
          <strong>Call-off reason</strong>
          <br />
          {shift.call_off_reason}
        </div>
      ) : null}
      <TextAreaField
        label="Action note"
        className="standalone-label"
        rows={3}
        placeholder="Reason, notification, or command note"
        value={actionNote}
        onChange={onActionNote}
      />
      <div className="buttonrow roster-action-row">
        {shift.can_confirm ? (
          <button type="button" className="secondary" disabled={busy} onClick={() => onAction("confirm")}>
            Confirm
          </button>
        ) : null}
        {shift.can_check_in ? (
          <button type="button" className="primary" disabled={busy} onClick={() => onAction("check-in")}>
            Check in
          </button>
        ) : null}
        {shift.can_check_out ? (
          <button type="button" className="primary" disabled={busy} onClick={() => onAction("check-out")}>
            Check out
          </button>
        ) : null}
        {shift.can_call_off ? (
          <button
            type="button"
            className="danger-button"
            disabled={busy || actionNote.trim() === ""}
            onClick={() => onAction("call-off")}
          >
            Report call-off
          </button>
        ) : null}
      </div>
      {command && commandForm ? (
        <CommandUpdate
          form={commandForm}
          onChange={props.onCommandForm}
          onSave={props.onCommandSave}
          busy={busy}
          officers={props.officers}
          sites={props.sites}
          posts={props.posts}
        />
      ) : null}
      <section aria-labelledby="roster-audit-heading">
        <h3 className="section-title" id="roster-audit-heading">
          Audit history
        </h3>
        {audit.length ? (
          <ol className="timeline compact-timeline">
            {audit.map((event) => (
              <li key={event.id}>
                <div>
                  <strong>{event.action}</strong>
                  <br />
                  <small>
                    {event.actor} · {localDateTimeText(event.occurred_at)}
                  </small>
                  {event.note ? <p>{event.note}</p> : null}
                </div>
              </li>
            ))}
          </ol>
        ) : (
          <p>No audit events yet.</p>
        )}
      </section>
    </section>
  );
}
