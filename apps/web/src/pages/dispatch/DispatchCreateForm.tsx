import { useState, type FormEvent } from "react";
import { SelectField, TextAreaField, TextField, bindFields, editing } from "../../components/form";
import type { DispatchAssignmentCheckOut, OfficerStatusOut, SiteOut, UserOut } from "../../lib/records";
import { AssignmentWarning } from "./AssignmentWarning";
import { assignableOfficers, PRIORITIES } from "./orders";
import { EMPTY_CREATE, type CreateInputs } from "./requests";
import { createOfficerText } from "./texts";

export const RECIPIENTS_PLACEHOLDER = "dispatch@example.com; supervisor@example.com";
const DEFAULT_SITE = "Main Facility";

interface DispatchCreateFormProps {
  sites: readonly SiteOut[];
  users: readonly UserOut[];
  statuses: ReadonlyMap<string, OfficerStatusOut>;
  lastCheck: DispatchAssignmentCheckOut | null;
  busy: boolean;
  onChooseOfficer: (username: string) => void;
  // The page closes the form once the order is issued; a refusal leaves the inputs as typed.
  onSubmit: (inputs: CreateInputs) => void;
  onCancel: () => void;
}

// A field's label marked as one that may stay empty.
function Optional({ children }: { children: string }) {
  return (
    <span>
      {children} <span className="muted">(optional)</span>
    </span>
  );
}

/** "Issue dispatch order": the create form with its assignment check. */
export function DispatchCreateForm(props: DispatchCreateFormProps) {
  const { sites, users, statuses, lastCheck, busy, onChooseOfficer, onSubmit, onCancel } = props;
  const [inputs, setInputs] = useState<CreateInputs>(EMPTY_CREATE);
  // The site box starts on the first loaded site (or the default name) until one is chosen.
  const [siteTouched, setSiteTouched] = useState(false);
  const edit = editing(setInputs);
  const field = bindFields(inputs, edit);
  const site = siteTouched ? inputs.site : (sites[0]?.name ?? DEFAULT_SITE);
  const chooseSite = (value: string) => {
    setSiteTouched(true);
    edit({ site: value });
  };
  const chooseOfficer = (officer: string) => {
    edit({ officer });
    onChooseOfficer(officer);
  };
  const flagged = lastCheck !== null && lastCheck.username === inputs.officer && !lastCheck.available_without_override;

  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSubmit({ ...inputs, site });
  };

  return (
    <section className="panel dispatch-create-panel" aria-labelledby="dispatch-create-title">
      <h2 id="dispatch-create-title">Issue dispatch order</h2>
      <p>Unavailable or busy officers require a documented command override.</p>
      <form className="form form-grid" onSubmit={submit}>
        <SelectField label="Priority" choices={PRIORITIES} {...field.text("priority")} />
        {sites.length > 0 ? (
          <SelectField label="Site" choices={sites.map(({ name }) => name)} value={site} onChange={chooseSite} />
        ) : (
          <TextField label="Site" required value={site} onChange={chooseSite} />
        )}
        <TextField label="Location" placeholder="Main entrance, Gallery 2, loading dock…" {...field.text("location")} />
        <SelectField
          label="Assigned officer"
          required
          choices={assignableOfficers(users).map(
            (user) => [user.username, createOfficerText(user, statuses.get(user.username))] as const,
          )}
          value={inputs.officer}
          onChange={chooseOfficer}
        >
          <option value="" disabled>
            Select an officer
          </option>
        </SelectField>
        <TextField
          label="Dispatch title"
          className="full-width"
          required
          placeholder="Respond to reported disturbance"
          {...field.text("title")}
        />
        <TextAreaField
          label="Instructions"
          className="full-width"
          rows={4}
          placeholder="State the assignment, hazards, contact information, and response expectations."
          {...field.text("instructions")}
        />
        <TextField label={<Optional>Linked report ID</Optional>} placeholder="RPT-…" {...field.text("linkedReport")} />
        <TextField
          label={<Optional>Completion email recipients</Optional>}
          placeholder={RECIPIENTS_PLACEHOLDER}
          {...field.text("recipients")}
        />
        {flagged ? <AssignmentWarning title="Assignment override required" issues={lastCheck.issues} /> : null}
        <TextAreaField
          label="Assignment override reason"
          className="full-width"
          rows={2}
          required={flagged}
          placeholder="Required only when assigning an unavailable, off-duty, or already committed officer."
          {...field.text("overrideReason")}
        />
        <div className="buttonrow full-width">
          <button type="submit" className="primary" disabled={busy}>
            {busy ? "Issuing…" : "Issue dispatch order"}
          </button>
          <button type="button" className="secondary" onClick={onCancel}>
            Cancel
          </button>
        </div>
      </form>
    </section>
  );
}
