import type { FormEvent } from "react";
import { EmptyState } from "../../components/EmptyState";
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
  const change = props.onFields;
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
          {record && fields ? (
            <div className="form-grid grid">
              <label className="check-label full-width">
                <input
                  type="checkbox"
                  checked={fields.enabled}
                  onChange={(event) => change({ enabled: event.target.checked })}
                />
                Enable automatic email delivery
              </label>
              <label>
                SMTP host
                <input
                  placeholder="smtp.example.com"
                  value={fields.smtp_host}
                  onChange={(event) => change({ smtp_host: event.target.value })}
                />
              </label>
              <label>
                SMTP port
                <input
                  type="number"
                  min={1}
                  max={65535}
                  value={fields.port}
                  onChange={(event) => change({ port: event.target.value })}
                />
              </label>
              <label>
                Security
                <select value={fields.security} onChange={(event) => change({ security: event.target.value })}>
                  {SECURITY_CHOICES.map((choice) => (
                    <option key={choice} value={choice}>
                      {choice}
                    </option>
                  ))}
                </select>
              </label>
              <label>
                SMTP username
                <input
                  autoComplete="off"
                  value={fields.smtp_username}
                  onChange={(event) => change({ smtp_username: event.target.value })}
                />
              </label>
              <label>
                Sender name
                <input value={fields.sender_name} onChange={(event) => change({ sender_name: event.target.value })} />
              </label>
              <label>
                Sender email
                <input
                  type="email"
                  value={fields.sender_email}
                  onChange={(event) => change({ sender_email: event.target.value })}
                />
              </label>
              <label>
                New SMTP password
                <input
                  type="password"
                  autoComplete="new-password"
                  placeholder="Leave blank to keep current credential"
                  value={password}
                  onChange={(event) => props.onPassword(event.target.value)}
                />
              </label>
              <label className="check-label">
                <input
                  type="checkbox"
                  checked={clearPassword}
                  onChange={(event) => props.onClearPassword(event.target.checked)}
                />
                Clear the stored SMTP credential
              </label>
              <p className="credential-state full-width">
                Credential source <strong>{record.password_source}</strong>
              </p>
              {RECIPIENT_FIELDS.map(([key, label]) => (
                <label key={key} className="full-width">
                  {label}
                  <textarea
                    rows={2}
                    value={fields[key]}
                    onChange={(event) => change({ [key]: event.target.value })}
                  />
                </label>
              ))}
              <label className="check-label full-width">
                <input
                  type="checkbox"
                  checked={fields.send_eos_on_submit}
                  onChange={(event) => change({ send_eos_on_submit: event.target.checked })}
                />
                Send end-of-shift summaries automatically on submission
              </label>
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
            <label>
              Recipient
              <input type="email" value={recipient} onChange={(event) => props.onRecipient(event.target.value)} />
            </label>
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
