import type { FormEvent } from "react";
import { PanelToolbar } from "../../components/PanelToolbar";
import { StatusBadge } from "../../components/StatusBadge";
import { getApiBase } from "../../lib/api";
import { localDateTimeText } from "../../lib/localTime";
import type { UserOut, UserPreferenceOut } from "../../lib/records";
import { LANGUAGE_CHOICES, THEME_CHOICES, TIMEZONE_CHOICES, type Choice } from "./settingsView";

interface PreferencesTabProps {
  user: UserOut | null;
  preferences: UserPreferenceOut | null;
  busy: boolean;
  onChange: (preferences: UserPreferenceOut) => void;
  onSave: () => void;
}

function Options({ choices }: { choices: readonly Choice[] }) {
  return choices.map(([value, label]) => (
    <option key={value} value={value}>
      {label}
    </option>
  ));
}

/** The user's own workspace preferences and the signed-in account. */
export function PreferencesTab({ user, preferences, busy, onChange, onSave }: PreferencesTabProps) {
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSave();
  };
  const change = (edit: Partial<UserPreferenceOut>) => {
    if (preferences) onChange({ ...preferences, ...edit });
  };
  return (
    <section className="grid settings-management-grid">
      <form className="panel form" onSubmit={submit}>
        <PanelToolbar
          title="Workspace preferences"
          text="These settings follow your account across browsers and future desktop or mobile clients."
        />
        {preferences ? (
          <>
            <label>
              Appearance
              <select value={preferences.theme} onChange={(event) => change({ theme: event.target.value })}>
                <Options choices={THEME_CHOICES} />
              </select>
            </label>
            <label>
              Language
              <select value={preferences.language} onChange={(event) => change({ language: event.target.value })}>
                <Options choices={LANGUAGE_CHOICES} />
              </select>
            </label>
            <label>
              Timezone
              <select value={preferences.timezone} onChange={(event) => change({ timezone: event.target.value })}>
                <Options choices={TIMEZONE_CHOICES} />
              </select>
            </label>
            <label className="check-label">
              <input
                type="checkbox"
                checked={preferences.compact_mode}
                onChange={(event) => change({ compact_mode: event.target.checked })}
              />
              Use compact operations spacing
            </label>
            <label className="check-label">
              <input
                type="checkbox"
                checked={preferences.receive_eos_email}
                onChange={(event) => change({ receive_eos_email: event.target.checked })}
              />
              Receive automatic end-of-shift summaries
            </label>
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
