import type { FormEvent } from "react";
import { TextField, bindFields } from "../../components/form";
import type { SettingsForm } from "./rosterModel";

interface SettingsTabProps {
  busy: boolean;
  form: SettingsForm;
  onForm: (form: SettingsForm) => void;
  onSave: () => void;
}

const FIELDS: ReadonlyArray<[keyof SettingsForm, string, number, number]> = [
  ["earlyCheckInMinutes", "Early check-in window (minutes)", 0, 720],
  ["lateGraceMinutes", "Late grace period (minutes)", 0, 120],
  ["upcomingConfirmationHours", "Confirmation alert window (hours)", 1, 168],
];

/** The roster timing settings; the browser refuses values out of their bounds before sending. */
export function SettingsTab({ busy, form, onForm, onSave }: SettingsTabProps) {
  const field = bindFields(form, (edit) => onForm({ ...form, ...edit }));
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSave();
  };
  return (
    <section className="panel roster-settings-panel" aria-labelledby="roster-settings-heading">
      <h2 id="roster-settings-heading">Roster timing settings</h2>
      <p>Control check-in availability, late-arrival detection, and upcoming confirmation alerts.</p>
      <form className="form form-grid" onSubmit={submit}>
        {FIELDS.map(([key, label, min, max]) => (
          <TextField key={key} label={label} type="number" required min={min} max={max} {...field.text(key)} />
        ))}
        <button type="submit" className="primary full-width" disabled={busy}>
          Save roster settings
        </button>
      </form>
    </section>
  );
}
