import { memo } from "react";
import { EmptyState } from "../../components/EmptyState";
import { StatusBadge } from "../../components/StatusBadge";
import { WindowedList } from "../../components/WindowedRows";
import type { EndOfShiftDetailOut, EndOfShiftOut } from "../../lib/records";
import { ReviewBox } from "./ReviewBox";
import {
  auditText,
  deliveryLines,
  detailFigures,
  noteSections,
  orderLines,
  ordersOf,
  rosterLines,
  rosterOf,
  windowText,
} from "./shiftView";

interface ShiftSummaryDetailProps {
  detail: EndOfShiftDetailOut | null;
  busy: boolean;
  reviewer: boolean;
  // The user's opening of the summary from the list, for the review box to come into view.
  reviewReveal: object | null;
  onDownloadPdf: () => void;
  onSendEmail: () => void;
  // Answers the reviewed summary, or null when the review was not saved.
  onSaveReview: (status: string, notes: string) => Promise<EndOfShiftOut | null>;
}

function Lines({ lines }: { lines: [string, string] }) {
  return (
    <div>
      <strong>{lines[0]}</strong>
      <br />
      <small>{lines[1]}</small>
    </div>
  );
}

// A snapshot line's two lines of text and the gap below them, in px.
const SNAPSHOT_PITCH = 40;

/**
 * The frozen rows of a summary, those in view drawn; memoised, as a summary can hold thousands
 * and the page redraws on every keystroke.
 */
const Snapshots = memo(function Snapshots({ report }: { report: EndOfShiftOut }) {
  const orders = ordersOf(report);
  const roster = rosterOf(report);
  return (
    <>
      <details open>
        <summary className="section-title">Dispatch snapshot ({orders.length})</summary>
        <WindowedList
          className="snapshot-list"
          rows={orders}
          pitch={SNAPSHOT_PITCH}
          row={(row, index) => <Lines key={index} lines={orderLines(row)} />}
        />
      </details>
      <details>
        <summary className="section-title">Roster snapshot ({roster.length})</summary>
        <WindowedList
          className="snapshot-list"
          rows={roster}
          pitch={SNAPSHOT_PITCH}
          row={(row, index) => <Lines key={index} lines={rosterLines(row)} />}
        />
      </details>
    </>
  );
});

/** One opened summary: its frozen record, the review box for reviewers, audit and deliveries. */
export function ShiftSummaryDetail({
  detail,
  busy,
  reviewer,
  reviewReveal,
  onDownloadPdf,
  onSendEmail,
  onSaveReview,
}: ShiftSummaryDetailProps) {
  if (!detail) {
    return (
      <section className="panel eos-detail-panel">
        <EmptyState
          title="Select a summary"
          text="Open a submitted end-of-shift record to review its preserved activity and delivery history."
        />
      </section>
    );
  }
  const { report, audit, email_deliveries: deliveries } = detail;
  return (
    <section className="panel eos-detail-panel" aria-label={`Shift summary ${report.shift_report_id}`}>
      <div className="grid">
        <div className="toolbar">
          <div>
            <p className="eyebrow">PERMANENT SHIFT RECORD</p>
            <h2>{report.shift_report_id}</h2>
            <p>{windowText(report)}</p>
          </div>
          <div className="badge-stack">
            <StatusBadge value={report.status} />
            <StatusBadge value={report.email_status} />
          </div>
        </div>
        <div className="buttonrow">
          <button type="button" className="secondary" onClick={onDownloadPdf}>
            Download PDF
          </button>
          <button type="button" className="primary" disabled={busy} onClick={onSendEmail}>
            Send / resend email
          </button>
        </div>
        {report.email_error ? <div className="warning-notice">{report.email_error}</div> : null}
        <div className="grid eos-detail-metrics">
          {detailFigures(report).map(([label, value]) => (
            <div key={label}>
              <small>{label}</small>
              <strong>{value}</strong>
            </div>
          ))}
        </div>
        <div className="eos-notes">
          {noteSections(report).map(([label, text]) => (
            <div key={label}>
              <h3 className="section-title">{label}</h3>
              {text}
            </div>
          ))}
        </div>
        <Snapshots report={report} />
        {reviewer ? (
          <ReviewBox
            key={report.shift_report_id}
            report={report}
            busy={busy}
            reveal={reviewReveal}
            onSave={onSaveReview}
          />
        ) : null}
        <h3 className="section-title">Audit history</h3>
        <ul className="compact-timeline">
          {audit.map((event) => (
            <li key={event.id}>
              <span>
                <strong>{event.action}</strong> {auditText(event)}
                {event.note ? (
                  <>
                    <br />
                    <small>{event.note}</small>
                  </>
                ) : null}
              </span>
            </li>
          ))}
        </ul>
        <h3 className="section-title">Email delivery</h3>
        {deliveries.length === 0 ? (
          <p>No email attempts recorded.</p>
        ) : (
          <div className="snapshot-list">
            {deliveries.map((delivery) => {
              const [head, sub] = deliveryLines(delivery);
              return (
                <div key={delivery.id}>
                  <strong>{head}</strong>
                  <br />
                  <small>{sub}</small>
                  {delivery.error ? (
                    <>
                      <br />
                      <small>{delivery.error}</small>
                    </>
                  ) : null}
                </div>
              );
            })}
          </div>
        )}
      </div>
    </section>
  );
}
