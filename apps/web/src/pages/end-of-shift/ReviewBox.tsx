import { useState, type FormEvent } from "react";
import type { EndOfShiftOut } from "../../lib/records";
import { REVIEW_STATUSES } from "./messages";

interface ReviewBoxProps {
  report: EndOfShiftOut;
  busy: boolean;
  onSave: (status: string, notes: string) => void;
}

/**
 * The reviewers' box. Its fields start from the opened summary's status and notes and go
 * back to them when another summary is opened or the stored values change, so nothing typed
 * for one summary is saved against another.
 */
export function ReviewBox({ report, busy, onSave }: ReviewBoxProps) {
  const stored = JSON.stringify([report.shift_report_id, report.status, report.review_notes]);
  const [shown, setShown] = useState(stored);
  const [status, setStatus] = useState(report.status);
  const [notes, setNotes] = useState(report.review_notes);
  if (shown !== stored) {
    setShown(stored);
    setStatus(report.status);
    setNotes(report.review_notes);
  }
  const save = (event: FormEvent) => {
    event.preventDefault();
    if (!busy) onSave(status, notes);
  };
  return (
    <form className="eos-review-box form" onSubmit={save}>
      <h3 className="section-title">Supervisor / manager review</h3>
      <label>
        Status
        <select value={status} onChange={(event) => setStatus(event.target.value)}>
          {REVIEW_STATUSES.map((choice) => (
            <option key={choice} value={choice}>
              {choice}
            </option>
          ))}
        </select>
      </label>
      <label>
        Review notes
        <textarea rows={4} value={notes} onChange={(event) => setNotes(event.target.value)} />
      </label>
      <div className="buttonrow">
        <button type="submit" className="primary" disabled={busy}>
          Save review
        </button>
      </div>
    </form>
  );
}
