import { useState, type FormEvent } from "react";
import {
  CheckField,
  DateTimeField,
  SelectField,
  TextAreaField,
  TextField,
  bindFields,
  editing,
  onFiles,
} from "../../components/form";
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
  const field = bindFields(inputs, editing(setInputs));
  // An assignee outside the loaded users is still the one the form holds, so it is shown too.
  const assigneeListed = inputs.assigned_to === "" || users.some((user) => user.username === inputs.assigned_to);

  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    onSave(inputs, files);
  };

  return (
    <form className="form form-grid workflow-form" onSubmit={submit}>
      <SelectField
        label="Status"
        hint="A report must be Resolved before it can be Closed."
        choices={REPORT_STATUSES}
        {...field.text("status")}
      />
      {assigner ? (
        <SelectField
          label="Assigned to"
          choices={users.map((user) => [user.username, `${user.username} · ${user.role}`] as const)}
          {...field.text("assigned_to")}
        >
          <option value="">Unassigned</option>
          {assigneeListed ? null : <option value={inputs.assigned_to}>{inputs.assigned_to}</option>}
        </SelectField>
      ) : (
        <TextField label="Assigned to" readOnly value={report.assigned_to || "Unassigned"} />
      )}
      <DateTimeField label="Due date" kind="date" {...field.text("due_date")} />
      <CheckField label="Follow-up required" {...field.check("follow_up_required")} />
      <TextAreaField
        label="Additional actions taken"
        className="full-width"
        rows={5}
        placeholder="Document the new action. It will be appended with your username and timestamp."
        {...field.text("action_taken")}
      />
      <TextAreaField
        label="Review note"
        className="full-width"
        rows={3}
        placeholder="Explain the review, assignment, status decision, or remaining work."
        {...field.text("note")}
      />
      <label className="full-width evidence-picker">
        Add follow-up evidence
        <input
          type="file"
          multiple
          accept={EVIDENCE_ACCEPT}
          aria-describedby="workflow-files-hint"
          onChange={onFiles(setFiles)}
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
