import { useState, type FormEvent } from "react";
import type { ReportOut, UserOut } from "../../lib/records";
import { EVIDENCE_ACCEPT } from "./evidence";
import { REPORT_STATUSES } from "./reportLists";
import { chosenFilesText, workflowInputsOf, type WorkflowInputs } from "./reportDetail";

interface WorkflowFormProps {
  report: ReportOut;
  assigner: boolean;
  users: readonly UserOut[];
  busy: boolean;
  // Sends the update; a saved one closes the form (the full report tab opens).
  onSave: (inputs: WorkflowInputs, files: File[]) => void;
  onCancel: () => void;
}

/** The workflow form, starting from the report's stored values each time it is opened. */
export function WorkflowForm({ report, assigner, users, busy, onSave, onCancel }: WorkflowFormProps) {
  const [inputs, setInputs] = useState<WorkflowInputs>(() => workflowInputsOf(report));
  const [files, setFiles] = useState<File[]>([]);
  const set = (change: Partial<WorkflowInputs>) => setInputs((current) => ({ ...current, ...change }));
  // An assignee outside the loaded users is still the one the form holds, so it is shown too.
  const assigneeListed = inputs.assigned_to === "" || users.some((user) => user.username === inputs.assigned_to);

  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    onSave(inputs, files);
  };

  return (
    <form className="form form-grid workflow-form" onSubmit={submit}>
      <label>
        Status
        <select value={inputs.status} onChange={(event) => set({ status: event.target.value })} aria-describedby="workflow-status-hint">
          {REPORT_STATUSES.map((status) => (
            <option key={status}>{status}</option>
          ))}
        </select>
        <small id="workflow-status-hint">A report must be Resolved before it can be Closed.</small>
      </label>
      <label>
        Assigned to
        {assigner ? (
          <select value={inputs.assigned_to} onChange={(event) => set({ assigned_to: event.target.value })}>
            <option value="">Unassigned</option>
            {assigneeListed ? null : <option value={inputs.assigned_to}>{inputs.assigned_to}</option>}
            {users.map((user) => (
              <option key={user.username} value={user.username}>
                {user.username} · {user.role}
              </option>
            ))}
          </select>
        ) : (
          <input readOnly value={report.assigned_to || "Unassigned"} />
        )}
      </label>
      <label>
        Due date
        <input type="date" value={inputs.due_date} onChange={(event) => set({ due_date: event.target.value })} />
      </label>
      <label className="check-label">
        <input
          type="checkbox"
          checked={inputs.follow_up_required}
          onChange={(event) => set({ follow_up_required: event.target.checked })}
        />{" "}
        Follow-up required
      </label>
      <label className="full-width">
        Additional actions taken
        <textarea
          rows={5}
          placeholder="Document the new action. It will be appended with your username and timestamp."
          value={inputs.action_taken}
          onChange={(event) => set({ action_taken: event.target.value })}
        />
      </label>
      <label className="full-width">
        Review note
        <textarea
          rows={3}
          placeholder="Explain the review, assignment, status decision, or remaining work."
          value={inputs.note}
          onChange={(event) => set({ note: event.target.value })}
        />
      </label>
      <label className="full-width evidence-picker">
        Add follow-up evidence
        <input
          type="file"
          multiple
          accept={EVIDENCE_ACCEPT}
          aria-describedby="workflow-files-hint"
          onChange={(event) => setFiles(Array.from(event.target.files ?? []))}
        />
        <small id="workflow-files-hint">{chosenFilesText(files.length)}</small>
      </label>
      <div className="full-width buttonrow">
        <button type="submit" className="primary" disabled={busy}>
          {busy ? "Saving permanent update…" : "Save workflow update"}
        </button>
        <button type="button" className="secondary" onClick={onCancel}>
          Cancel
        </button>
      </div>
    </form>
  );
}
