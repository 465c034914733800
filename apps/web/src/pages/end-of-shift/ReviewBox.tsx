import type { FormEvent } from "react";
import { useFollowingDraft } from "../../lib/draft";
import type { EndOfShiftOut } from "../../lib/records";
import { REVIEW_STATUSES } from "./messages";

interface ReviewBoxProps {
  report: EndOfShiftOut;
  busy: boolean;
  // Answers the summary as stored after the review, or null when the save failed.
  onSave: (status: string, notes: string) => Promise<EndOfShiftOut | null>;
}

interface ReviewFields {
  status: string;
  notes: string;
}

const reviewOf = (report: EndOfShiftOut): ReviewFields => ({ status: report.status, notes: report.review_notes });

/**
 * The reviewers' box for one summary (a new box for another, so nothing typed for one summary is
 * saved against another). Its fields start from the stored status and notes and follow them when
 * they change, except where the user has typed since.
 */
export function ReviewBox({ report, busy, onSave }: ReviewBoxProps) {
  const fields = useFollowingDraft(reviewOf(report));
  const { status, notes } = fields.values;
  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    const sent = fields.values;
    const saved = await onSave(sent.status, sent.notes);
    if (saved) fields.saved(sent, reviewOf(saved));
  };
  return (
    <form className="eos-review-box form" onSubmit={(event) => void save(event)}>
      <h3 className="section-title">Supervisor / manager review</h3>
      <label>
        Status
        <select value={status} onChange={(event) => fields.edit({ status: event.target.value })}>
          {REVIEW_STATUSES.map((choice) => (
            <option key={choice} value={choice}>
              {choice}
            </option>
          ))}
        </select>
      </label>
      <label>
        Review notes
        <textarea rows={4} value={notes} onChange={(event) => fields.edit({ notes: event.target.value })} />
      </label>
      <div className="buttonrow">
        <button type="submit" className="primary" disabled={busy}>
          Save review
        </button>
      </div>
    </form>
  );
}
