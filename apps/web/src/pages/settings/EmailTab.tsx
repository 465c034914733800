import type { FormEvent } from "react";
import { EmptyState } from "../../components/EmptyState";
import { CheckField, SelectField, TextAreaField, TextField, bindFields } from "../../components/form";
import { PanelToolbar } from "../../components/PanelToolbar";
import { StatusBadge } from "../../components/StatusBadge";
import { localDateTimeText } from "../../lib/localTime";
import type { EmailSettingsOut, GenericEmailLogOut } from "../../lib/records";
import { RECIPIENT_FIELDS, SECURITY_CHOICES, recipientsText, type EmailFields } from "./settingsView";

interface EmailTabProps {
  // The record as last answered and the form's fields; both null until loaded.
  record: EmailSettingsOut | null;
  fields: EmailFields | null;
  log: readonly GenericEmailLogOut[];
  password: string;
  clearPassword: boolean;
  recipient: string;
  busy: boolean;
  onFields: (edit: Partial<EmailFields>) => void;
  onPassword: (password: string) => void;
  onClearPassword: (clear: boolean) => void;
  onRecipient: (recipient: string) => void;
  onSave: () => void;
  onTest: () => void;
}

/** The shared SMTP settings, a test e-mail and the log of every delivery attempt. */
export function EmailTab(props: EmailTabProps) {
  const { record, fields, log, password, clearPassword, recipient, busy } = props;
  const submit = (event: FormEvent) => {
    event.preventDefault();
    props.onSave();
  };
  const field = fields ? bindFields(fields, props.onFields) : null;
  return (
    <>
      <section className="grid email-settings-layout">
        <form className="panel form" onSubmit={submit}>
          <PanelToolbar
            title="SMTP and delivery settings"
            text="Passwords are never stored in the platform database or backup ZIP."
          >
            {fields ? <StatusBadge value={fields.enabled ? "Enabled" : "Disabled"} /> : null}
          </PanelToolbar>
          {record && field ? (
            <div className="form-grid grid">
              <CheckField
                label="Enable automatic email delivery"
                className="check-label full-width"
                {...field.check("enabled")}
              />
              <TextField label="SMTP host" placeholder="smtp.example.com" {...field.text("smtp_host")} />
              <TextField label="SMTP port" type="number" min={1} max={65535} {...field.text("port")} />
              <SelectField label="Security" choices={SECURITY_CHOICES} {...field.text("security")} />
              <TextField label="SMTP username" autoComplete="off" {...field.text("smtp_username")} />
              <TextField label="Sender name" {...field.text("sender_name")} />
              <TextField label="Sender email" type="email" {...field.text("sender_email")} />
              <TextField
                label="New SMTP password"
                type="password"
                autoComplete="new-password"
                placeholder="Leave blank to keep current credential"
                value={password}
                onChange={props.onPassword}
              />
              <CheckField
                label="Clear the stored SMTP credential"
                checked={clearPassword}
                onChange={props.onClearPassword}
              />
              <p className="credential-state full-width">
                Credential source <strong>{record.password_source}</strong>
              </p>
              {RECIPIENT_FIELDS.map(([key, label]) => (
                <TextAreaField key={key} label={label} className="full-width" rows={2} {...field.text(key)} />
              ))}
              <CheckField
                label="Send end-of-shift summaries automatically on submission"
                className="check-label full-width"
                {...field.check("send_eos_on_submit")}
              />
              <div className="full-width">
                <button type="submit" className="primary" disabled={busy}>
                  Save email settings
                </button>
              </div>
            </div>
          ) : (
            <p>Loading email settings…</p>
          )}
        </form>

        <div className="panel">
          <PanelToolbar
            title="Test delivery"
            text="Uses the saved server configuration and the current password source."
          />
          <div className="form">
            <TextField label="Recipient" type="email" value={recipient} onChange={props.onRecipient} />
            <div>
              <button
                type="button"
                className="secondary"
                disabled={busy || recipient.trim() === ""}
                onClick={props.onTest}
              >
                Send test email
              </button>
            </div>
          </div>
          <hr className="section-divider" />
          <h3>Delivery behavior</h3>
          <p className="muted-copy">
            When email is disabled or incomplete, operational workflows continue and the delivery log records{" "}
            <strong>Skipped</strong> rather than blocking reports, dispatch completion, or end-of-shift submission.
          </p>
        </div>
      </section>

      <section className="panel">
        <PanelToolbar title="Unified delivery log" text="Report, dispatch, and end-of-shift delivery attempts.">
          <StatusBadge value={`${log.length} records`} />
        </PanelToolbar>
        <div className="table-wrap">
          <table className="data-table">
            <thead>
              <tr>
                <th>Time</th>
                <th>Record</th>
                <th>Trigger / subject</th>
                <th>Recipients</th>
                <th>Status</th>
              </tr>
            </thead>
            <tbody>
              {log.map((entry, index) => (
                <tr key={`${entry.record_type}-${entry.record_id}-${entry.created_at}-${index}`}>
                  <td>{localDateTimeText(entry.created_at)}</td>
                  <td>
                    {entry.record_type}
                    <br />
                    <small>{entry.record_id}</small>
                  </td>
                  <td>
                    {entry.trigger_type}
                    <br />
                    <small>{entry.subject}</small>
                    {entry.error ? <div className="critical-text">{entry.error}</div> : null}
                  </td>
                  <td>{recipientsText(entry.recipients)}</td>
                  <td>
                    <StatusBadge value={entry.status} />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
        {log.length === 0 ? (
          <EmptyState
            title="No delivery attempts"
            text="The log will populate when report, dispatch, end-of-shift, or test emails are attempted."
          />
        ) : null}
      </section>
    </>
  );
}
