import type { FormEvent } from "react";
import { CheckField, TextAreaField, bindFields } from "../../components/form";
import type { WindowForm } from "./shiftRequest";

export const RECIPIENTS_PLACEHOLDER = "supervisor@example.com; operations@example.com";

interface PassDownFormProps {
  form: WindowForm;
  onChange: (changes: Partial<WindowForm>) => void;
  busy: boolean;
  // Submitting needs a preview on screen.
  canSubmit: boolean;
  onSubmit: () => void;
  onPreview: () => void;
}

type NoteKey = "narrative" | "handoff_notes" | "staffing_issues" | "follow_up_items" | "email_recipients";

const NOTES: ReadonlyArray<{ key: NoteKey; label: string; rows: number; placeholder?: string; wide?: boolean }> = [
  {
    key: "narrative",
    label: "Shift narrative",
    rows: 5,
    placeholder: "Summarize significant calls, coordination, decisions, and overall shift activity.",
    wide: true,
  },
  { key: "handoff_notes", label: "Outstanding orders and handoff", rows: 5 },
  { key: "staffing_issues", label: "Staffing, equipment, or communications issues", rows: 5 },
  { key: "follow_up_items", label: "Items requiring follow-up", rows: 4 },
  { key: "email_recipients", label: "Additional email recipients", rows: 2, placeholder: RECIPIENTS_PLACEHOLDER },
];

/** The pass-down notes, the e-mail choice and the submit of the summary. */
export function PassDownForm({ form, onChange, busy, canSubmit, onSubmit, onPreview }: PassDownFormProps) {
  const field = bindFields(form, onChange);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (canSubmit && !busy) onSubmit();
  };
  return (
    <section className="panel">
      <h2>Pass-down and review notes</h2>
      <p>Document decisions, unresolved work, staffing concerns, and information required by the next shift.</p>
      <form className="form form-grid" onSubmit={submit}>
        {NOTES.map(({ key, label, rows, placeholder, wide }) => (
          <TextAreaField
            key={key}
            label={label}
            className={wide ? "full-width" : undefined}
            rows={rows}
            placeholder={placeholder}
            {...field.text(key)}
          />
        ))}
        <CheckField
          label="Attempt email delivery immediately after submission"
          className="check-label full-width"
          {...field.check("send_email")}
        />
        <div className="full-width buttonrow">
          <button type="submit" className="primary" disabled={busy || !canSubmit}>
            {busy ? "Submitting…" : "Submit end-of-shift summary"}
          </button>
          <button type="button" className="secondary" disabled={busy} onClick={onPreview}>
            Refresh preview
          </button>
        </div>
      </form>
    </section>
  );
}
