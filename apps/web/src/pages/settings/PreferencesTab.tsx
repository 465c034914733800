import type { FormEvent } from "react";
import { CheckField, SelectField, bindFields } from "../../components/form";
import { PanelToolbar } from "../../components/PanelToolbar";
import { StatusBadge } from "../../components/StatusBadge";
import { getApiBase } from "../../lib/api";
import { localDateTimeText } from "../../lib/localTime";
import type { UserOut, UserPreferenceOut } from "../../lib/records";
import { LANGUAGE_CHOICES, THEME_CHOICES, TIMEZONE_CHOICES } from "./settingsView";

interface PreferencesTabProps {
  user: UserOut | null;
  preferences: UserPreferenceOut | null;
  busy: boolean;
  onChange: (preferences: UserPreferenceOut) => void;
  onSave: () => void;
}

/** The user's own workspace preferences and the signed-in account. */
export function PreferencesTab({ user, preferences, busy, onChange, onSave }: PreferencesTabProps) {
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSave();
  };
  const field = preferences ? bindFields(preferences, (edit) => onChange({ ...preferences, ...edit })) : null;
  return (
    <section className="grid settings-management-grid">
      <form className="panel form" onSubmit={submit}>
        <PanelToolbar
          title="Workspace preferences"
          text="These settings follow your account across browsers and future desktop or mobile clients."
        />
        {field ? (
          <>
            <SelectField label="Appearance" choices={THEME_CHOICES} {...field.text("theme")} />
            <SelectField label="Language" choices={LANGUAGE_CHOICES} {...field.text("language")} />
            <SelectField label="Timezone" choices={TIMEZONE_CHOICES} {...field.text("timezone")} />
            <CheckField label="Use compact operations spacing" {...field.check("compact_mode")} />
            <CheckField label="Receive automatic end-of-shift summaries" {...field.check("receive_eos_email")} />
            <div>
              <button type="submit" className="primary" disabled={busy}>
                Save preferences
              </button>
            </div>
          </>
        ) : (
          <p>Loading preferences…</p>
        )}
      </form>

      <div className="panel">
        <PanelToolbar title="Signed-in account" text="Identity and permission level active in this browser." />
        <div className="record">
          <div>
            <h3>{user?.username ?? "Loading"}</h3>
            <p>{user?.email || "No email configured"}</p>
            <small>{user?.role}</small>
          </div>
          {user ? (
            <div className="badge-stack">
              <StatusBadge value={user.active ? "Active" : "Inactive"} />
              {user.must_reset_password ? <StatusBadge value="Reset required" /> : null}
            </div>
          ) : null}
        </div>
        <div className="info-notice">
          <strong>API endpoint</strong>
          <p className="break-value">{getApiBase()}</p>
        </div>
        <div className="info-notice">
          <strong>Preference last updated</strong>
          <p>{localDateTimeText(preferences?.updated_at)}</p>
        </div>
      </div>
    </section>
  );
}
