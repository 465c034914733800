import type { FormEvent } from "react";
import { CheckField, TextField, onValue } from "../../components/form";
import { Notice } from "../../components/Notice";
import { useFollowingDraft } from "../../lib/draft";
import { localDateTimeText } from "../../lib/localTime";
import type { DispatchEscalationSettingsUpdate } from "../../lib/records";
import { PriorityChip } from "./PriorityChip";
import { PRIORITIES } from "./orders";
import { settingsBody, STAGES, thresholdField, timerFields } from "./timerSettings";
import type { EscalationSettings } from "./types";

interface TimerSettingsEditorProps {
  settings: EscalationSettings;
  canEdit: boolean;
  busy: boolean;
  // Answers the stored settings, or null when the save failed.
  onSave: (body: DispatchEscalationSettingsUpdate) => Promise<EscalationSettings | null>;
}

/**
 * "Dispatch escalation settings". The browser's own checks of the fields' bounds and steps stop
 * a bad value before anything is sent. The fields follow the stored settings except where the
 * user has typed since; after a save they show what the service stored.
 */
export function TimerSettingsEditor({ settings, canEdit, busy, onSave }: TimerSettingsEditorProps) {
  const locked = !canEdit;
  const fields = useFollowingDraft(timerFields(settings));
  // A number field's value as typed, kept as text until the form is sent.
  const numberText = (name: string) => String(fields.values[name] ?? "");
  const editNumber = (name: string) => (typed: string) => fields.edit({ [name]: typed });
  const submit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const sent = fields.values;
    const saved = await onSave(settingsBody(sent));
    if (saved) fields.saved(sent, timerFields(saved));
  };
  return (
    <section className="panel" aria-labelledby="timer-settings-title">
      <h2 id="timer-settings-title">Dispatch escalation settings</h2>
      <p>All thresholds are minutes. Watch alerts begin at the configured percentage of each stage threshold.</p>
      <p className="muted">
        Updated by {settings.updated_by} · {localDateTimeText(settings.updated_at)}
      </p>
      <form className="form" onSubmit={(event) => void submit(event)}>
        <div className="settings-inline">
          <CheckField
            label="Enable escalation timers"
            name="enabled"
            disabled={locked}
            checked={fields.values.enabled === true}
            onChange={(enabled) => fields.edit({ enabled })}
          />
          <TextField
            label="Watch percentage"
            type="number"
            name="watch_percent"
            required
            disabled={locked}
            min={0}
            max={99}
            step={1}
            value={numberText("watch_percent")}
            onChange={editNumber("watch_percent")}
          />
          <TextField
            label="Critical multiplier"
            type="number"
            name="critical_multiplier"
            required
            disabled={locked}
            min={1.1}
            max={10}
            step={0.1}
            value={numberText("critical_multiplier")}
            onChange={editNumber("critical_multiplier")}
          />
        </div>
        <div className="table-wrap">
          <table className="data-table timer-settings-table">
            <thead>
              <tr>
                <th scope="col">Priority</th>
                {STAGES.map((stage) => (
                  <th key={stage.key} scope="col">
                    {stage.label}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {PRIORITIES.map((priority) => (
                <tr key={priority}>
                  <td>
                    <PriorityChip priority={priority} />
                  </td>
                  {STAGES.map((stage) => (
                    <td key={stage.key}>
                      <input
                        type="number"
                        name={thresholdField(priority, stage.key)}
                        aria-label={`${priority} ${stage.label}`}
                        required
                        disabled={locked}
                        min={1}
                        max={stage.max}
                        step={1}
                        value={numberText(thresholdField(priority, stage.key))}
                        onChange={onValue(editNumber(thresholdField(priority, stage.key)))}
                      />
                    </td>
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
        {canEdit ? (
          <div className="buttonrow">
            <button type="submit" className="primary" disabled={busy}>
              Save timer settings
            </button>
          </div>
        ) : (
          <Notice kind="info" text="Only Managers and Administrators can change timer thresholds." />
        )}
      </form>
    </section>
  );
}
