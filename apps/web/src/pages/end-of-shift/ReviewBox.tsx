import type { FormEvent } from "react";
import { SelectField, TextAreaField, bindFields } from "../../components/form";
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
  const field = bindFields(fields.values, fields.edit);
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
      <SelectField label="Status" choices={REVIEW_STATUSES} {...field.text("status")} />
      <TextAreaField label="Review notes" rows={4} {...field.text("notes")} />
      <div className="buttonrow">
        <button type="submit" className="primary" disabled={busy}>
          Save review
        </button>
      </div>
    </form>
  );
}
