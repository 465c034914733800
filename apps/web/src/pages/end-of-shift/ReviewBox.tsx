import { useLayoutEffect, useRef, type FormEvent } from "react";
import { SelectField, TextAreaField, bindFields } from "../../components/form";
import { useFollowingDraft } from "../../lib/draft";
import { bringIntoView } from "../../lib/reveal";
import type { EndOfShiftOut } from "../../lib/records";
import { REVIEW_STATUSES } from "./messages";

interface ReviewBoxProps {
  report: EndOfShiftOut;
  busy: boolean;
  // A new object each time the user opens the summary from the list: the box comes into view.
  reveal: object | null;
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
 * they change, except where the user has typed since. Each `reveal` brings it into view.
 */
export function ReviewBox({ report, busy, reveal, onSave }: ReviewBoxProps) {
  const box = useRef<HTMLFormElement>(null);
  // The box stands below the summary's record, far below the window's bottom.
  useLayoutEffect(() => {
    if (reveal) bringIntoView(box.current);
  }, [reveal]);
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
    <form ref={box} className="eos-review-box form" onSubmit={(event) => void save(event)}>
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
