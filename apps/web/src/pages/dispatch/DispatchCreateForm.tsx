import { useState, type FormEvent } from "react";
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

/** "Issue dispatch order": the create form with its assignment check. */
export function DispatchCreateForm(props: DispatchCreateFormProps) {
  const { sites, users, statuses, lastCheck, busy, onChooseOfficer, onSubmit, onCancel } = props;
  const [inputs, setInputs] = useState<CreateInputs>(EMPTY_CREATE);
  // The site box starts on the first loaded site (or the default name) until one is chosen.
  const [siteTouched, setSiteTouched] = useState(false);
  const set = (field: keyof CreateInputs) => (value: string) => setInputs((held) => ({ ...held, [field]: value }));
  const site = siteTouched ? inputs.site : (sites[0]?.name ?? DEFAULT_SITE);
  const chooseSite = (value: string) => {
    setSiteTouched(true);
    set("site")(value);
  };
  const flagged =
    lastCheck !== null && lastCheck.username === inputs.officer && !lastCheck.available_without_override;

  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSubmit({ ...inputs, site });
  };

  return (
    <section className="panel dispatch-create-panel" aria-labelledby="dispatch-create-title">
      <h2 id="dispatch-create-title">Issue dispatch order</h2>
      <p>Unavailable or busy officers require a documented command override.</p>
      <form className="form form-grid" onSubmit={submit}>
        <label>
          Priority
          <select value={inputs.priority} onChange={(event) => set("priority")(event.target.value)}>
            {PRIORITIES.map((priority) => (
              <option key={priority} value={priority}>
                {priority}
              </option>
            ))}
          </select>
        </label>
        <label>
          Site
          {sites.length > 0 ? (
            <select value={site} onChange={(event) => chooseSite(event.target.value)}>
              {sites.map(({ id, name }) => (
                <option key={id} value={name}>
                  {name}
                </option>
              ))}
            </select>
          ) : (
            <input required value={site} onChange={(event) => chooseSite(event.target.value)} />
          )}
        </label>
        <label>
          Location
          <input
            value={inputs.location}
            placeholder="Main entrance, Gallery 2, loading dock…"
            onChange={(event) => set("location")(event.target.value)}
          />
        </label>
        <label>
          Assigned officer
          <select
            required
            value={inputs.officer}
            onChange={(event) => {
              set("officer")(event.target.value);
              onChooseOfficer(event.target.value);
            }}
          >
            <option value="" disabled>
              Select an officer
            </option>
            {assignableOfficers(users).map((user) => (
              <option key={user.username} value={user.username}>
                {createOfficerText(user, statuses.get(user.username))}
              </option>
            ))}
          </select>
        </label>
        <label className="full-width">
          Dispatch title
          <input
            required
            value={inputs.title}
            placeholder="Respond to reported disturbance"
            onChange={(event) => set("title")(event.target.value)}
          />
        </label>
        <label className="full-width">
          Instructions
          <textarea
            rows={4}
            value={inputs.instructions}
            placeholder="State the assignment, hazards, contact information, and response expectations."
            onChange={(event) => set("instructions")(event.target.value)}
          />
        </label>
        <label>
          <span>
            Linked report ID <span className="muted">(optional)</span>
          </span>
          <input
            value={inputs.linkedReport}
            placeholder="RPT-…"
            onChange={(event) => set("linkedReport")(event.target.value)}
          />
        </label>
        <label>
          <span>
            Completion email recipients <span className="muted">(optional)</span>
          </span>
          <input
            value={inputs.recipients}
            placeholder={RECIPIENTS_PLACEHOLDER}
            onChange={(event) => set("recipients")(event.target.value)}
          />
        </label>
        {flagged ? <AssignmentWarning title="Assignment override required" issues={lastCheck.issues} /> : null}
        <label className="full-width">
          Assignment override reason
          <textarea
            rows={2}
            required={flagged}
            value={inputs.overrideReason}
            placeholder="Required only when assigning an unavailable, off-duty, or already committed officer."
            onChange={(event) => set("overrideReason")(event.target.value)}
          />
        </label>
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
