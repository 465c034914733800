import { useEffect, useRef, useState, type FormEvent } from "react";
import { useNavigate } from "react-router-dom";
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
import { apiJson, failureText } from "../../lib/api";
import { usePageActions } from "../../lib/pageActions";
import type { CategoryOut, ReportOut, SiteOut, UserOut } from "../../lib/records";
import { EVIDENCE_ACCEPT, uploadEvidence } from "./evidence";
import {
  EMPTY_CLASSIFICATION,
  RISK_LEVELS,
  categoryNames,
  chooseCategory,
  chooseType,
  createRequest,
  createdButText,
  definitionsOf,
  evidenceRefusal,
  initialClassification,
  selectionText,
  sizeText,
  type Classification,
  type ReportInputs,
} from "./reportForm";
import { reportDetailPath } from "./reportLists";

export const RECIPIENTS_PLACEHOLDER = "supervisor@example.com, manager@example.com";
const SUBMIT_FALLBACK = "Unable to submit report.";

/** A lookup on its own: its answer, or an empty list when it fails. */
function useLookup<T>(path: string, onAnswer?: (list: T[]) => void): T[] {
  const [list, setList] = useState<T[]>([]);
  const answered = useRef(onAnswer);
  useEffect(() => {
    let live = true;
    apiJson<T[]>(path).then(
      (answer) => {
        if (!live) return;
        setList(answer);
        answered.current?.(answer);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, [path]);
  return list;
}

function readInputs(form: HTMLFormElement): ReportInputs {
  const data = new FormData(form);
  const text = (name: string) => String(data.get(name) ?? "");
  return {
    site: text("site"),
    location_area: text("location_area"),
    comments: text("comments"),
    actions_taken: text("actions_taken"),
    people_involved: text("people_involved"),
    notifications: text("notifications"),
    external_reference: text("external_reference"),
    follow_up_required: data.get("follow_up_required") !== null,
    assigned_to: text("assigned_to"),
    due_date: text("due_date"),
    occurred_at: text("occurred_at"),
    email_recipients: text("email_recipients"),
  };
}

function SectionTitle({ title, text }: { title: string; text: string }) {
  return (
    <div className="form-section-title full-width">
      <h3>{title}</h3>
      <p>{text}</p>
    </div>
  );
}

/**
 * The new-report form: creates the report, then uploads its evidence in one request, then opens
 * it. A report whose evidence was refused is kept: the next submit only sends files to it.
 */
export function ReportForm() {
  const navigate = useNavigate();
  const [classification, setClassification] = useState<Classification>(EMPTY_CLASSIFICATION);
  const sites = useLookup<SiteOut>("/sites");
  const users = useLookup<UserOut>("/users");
  const definitions = useLookup<CategoryOut>("/categories", (list) => setClassification(initialClassification(list)));
  const [files, setFiles] = useState<File[]>([]);
  const { error, busy, answerError, run } = usePageActions();
  // The report made by a submit whose evidence upload failed.
  const [createdId, setCreatedId] = useState<string | null>(null);

  const types = definitionsOf(definitions, classification.category);
  const field = bindFields(classification, editing(setClassification));

  // The report of the form's fields; answers its identifier.
  const createReport = async (form: HTMLFormElement) => {
    const body = createRequest(readInputs(form), classification);
    const created = await apiJson<ReportOut>("/reports", { method: "POST", body: JSON.stringify(body) });
    return created.report_id;
  };

  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const form = event.currentTarget;
    const refusal = evidenceRefusal(files);
    if (refusal !== "") return answerError(refusal);
    void run(async () => {
      const reportId = createdId ?? (await createReport(form));
      if (files.length > 0) {
        try {
          await uploadEvidence(reportId, files);
        } catch (failure) {
          setCreatedId(reportId);
          throw new Error(createdButText(reportId, failureText(failure, SUBMIT_FALLBACK)), { cause: failure });
        }
      }
      form.reset();
      setFiles([]);
      setCreatedId(null);
      setClassification(initialClassification(definitions));
      navigate(`${reportDetailPath(reportId)}&created=1`);
    }, SUBMIT_FALLBACK);
  };

  return (
    <form className="form form-grid report-create-form" onSubmit={submit}>
      {error ? (
        <p className="error full-width" role="alert">
          {error}
        </p>
      ) : null}

      <SectionTitle title="Site and classification" text="Record where and when the event occurred." />
      {sites.length > 0 ? (
        <SelectField
          label="Site"
          name="site"
          required
          defaultValue={sites[0].name}
          choices={sites.map((site) => site.name)}
        />
      ) : (
        <TextField label="Site" name="site" required defaultValue="Main Facility" />
      )}
      <TextField
        label="Specific location / area"
        name="location_area"
        placeholder="Main entrance, gallery, loading dock…"
      />
      {definitions.length > 0 ? (
        <SelectField
          label="Category"
          required
          choices={categoryNames(definitions)}
          value={classification.category}
          onChange={(category) => setClassification(chooseCategory(definitions, category))}
        />
      ) : (
        <TextField
          label="Category"
          required
          placeholder="Guest conduct, medical, property…"
          {...field.text("category")}
        />
      )}
      {types.length > 0 ? (
        <SelectField
          label="Incident / observation type"
          choices={types.map((type) => [type.subcategory, type.subcategory || "General"] as const)}
          value={classification.subcategory}
          onChange={(type) => setClassification(chooseType(definitions, classification, type))}
        >
          <option value="">General</option>
        </SelectField>
      ) : (
        <TextField
          label="Incident / observation type"
          placeholder="General, injury, smoking, damage…"
          {...field.text("subcategory")}
        />
      )}
      <TextField label="Applicable SOP / procedure" placeholder="Optional procedure reference" {...field.text("sop")} />
      <DateTimeField label="Observed date and time" name="occurred_at" />
      <TextField
        label="External reference"
        name="external_reference"
        placeholder="Police report, work order, event number…"
      />
      <SelectField label="Risk level" choices={RISK_LEVELS} {...field.number("risk")} />

      <SectionTitle title="Observation details" text="Use objective facts and identify unknown information clearly." />
      <TextAreaField
        label="Observation / incident narrative"
        className="full-width"
        name="comments"
        required
        rows={7}
        placeholder="Describe who, what, when, where, and the objective facts."
      />
      <TextAreaField
        label="People involved / witnesses"
        className="full-width"
        name="people_involved"
        rows={4}
        placeholder="Names, descriptions, contact information, or unknown."
      />
      <TextAreaField
        label="Notifications and escalation"
        className="full-width"
        name="notifications"
        rows={4}
        placeholder="Supervisor, client, police, EMS, maintenance…"
      />
      <TextAreaField
        label="Actions taken"
        className="full-width"
        name="actions_taken"
        rows={5}
        placeholder="Document assistance, instructions, warnings, area security, corrective actions, and escalation."
      />

      <SectionTitle title="Workflow and delivery" text="New reports enter the permanent workflow as Open." />
      {users.length > 0 ? (
        <SelectField
          label="Assign follow-up to"
          name="assigned_to"
          defaultValue=""
          choices={users.map((user) => [user.username, `${user.username} · ${user.role}`] as const)}
        >
          <option value="">Unassigned</option>
        </SelectField>
      ) : (
        <TextField
          label="Assign follow-up to"
          name="assigned_to"
          placeholder="Username (authorized command users only)"
        />
      )}
      <DateTimeField label="Follow-up due date" kind="date" name="due_date" />
      <CheckField label="Follow-up required" className="check-label full-width" name="follow_up_required" />
      <TextAreaField
        label="Completion email recipients"
        className="full-width"
        name="email_recipients"
        rows={2}
        placeholder={RECIPIENTS_PLACEHOLDER}
        hint={
          <>
            When SMTP delivery is enabled, these recipients receive the completed PDF after the report moves from
            Resolved to Closed.
          </>
        }
      />

      <SectionTitle
        title="Photo and file evidence"
        text="Attach up to five files now. Additional evidence can be added later."
      />
      <label className="full-width evidence-picker">
        <input type="file" multiple accept={EVIDENCE_ACCEPT} onChange={onFiles(setFiles)} />
        <span>{selectionText(files)}</span>
      </label>
      {files.length > 0 ? (
        <div className="evidence-selection full-width">
          {files.map((file, index) => (
            <span key={`${index}-${file.name}`}>
              {file.name} · {sizeText(file.size)}
            </span>
          ))}
        </div>
      ) : null}

      <div className="full-width buttonrow">
        <button type="submit" className="primary" disabled={busy}>
          {busy ? "Creating permanent report…" : "Submit operational report"}
        </button>
        <button type="button" className="secondary" onClick={() => navigate(-1)}>
          Cancel
        </button>
      </div>
    </form>
  );
}
