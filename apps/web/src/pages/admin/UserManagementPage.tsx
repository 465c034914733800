import { useState, type FormEvent } from "react";
import { EmptyState } from "../../components/EmptyState";
import { PanelToolbar } from "../../components/PanelToolbar";
import { StatusBadge } from "../../components/StatusBadge";
import { ALL_ROLES } from "../../components/frame/roles";
import { apiJson, apiPath } from "../../lib/api";
import type { UserOut } from "../../lib/records";
import { AdminLayout } from "./AdminLayout";
import {
  FALLBACKS,
  MIN_PASSWORD_LENGTH,
  NEW_USER,
  passwordResetText,
  userCreatedText,
  userRoleLine,
  userUpdateBody,
  userUpdatedText,
  type UserForm,
} from "./adminView";
import { useAdminDirectory } from "./useAdminDirectory";

function RoleOptions() {
  return ALL_ROLES.map((role) => (
    <option key={role} value={role}>
      {role}
    </option>
  ));
}

export default function UserManagementPage() {
  const directory = useAdminDirectory<UserOut>({
    path: "/users?include_inactive=true",
    loadFallback: FALLBACKS.loadUsers,
    clearErrorOnLoad: false,
    sameRecord: (a, b) => a.username === b.username,
    followLoads: false,
  });
  const { records, selected, select, edit, stored, busy, change, answerSuccess } = directory;
  const [form, setForm] = useState<UserForm>(NEW_USER);
  const [resetPassword, setResetPassword] = useState("");
  const [requireChange, setRequireChange] = useState(true);

  const create = (event: FormEvent) => {
    event.preventDefault();
    void change(async () => {
      const created = await apiJson<UserOut>("/users", { method: "POST", body: JSON.stringify(form) });
      answerSuccess(userCreatedText(created));
      setForm(NEW_USER);
      select(created);
    }, FALLBACKS.createUser);
  };

  const save = () => {
    if (!selected) return;
    void change(async () => {
      const sent = userUpdateBody(selected);
      const saved = await apiJson<UserOut>(apiPath`/users/${selected.username}`, {
        method: "PATCH",
        body: JSON.stringify(sent),
      });
      stored(sent, saved);
      answerSuccess(userUpdatedText(saved));
    }, FALLBACKS.updateUser);
  };

  const reset = () => {
    if (!selected || resetPassword.length < MIN_PASSWORD_LENGTH) return;
    const { username } = selected;
    void change(async () => {
      await apiJson<UserOut>(apiPath`/users/${username}/reset-password`, {
        method: "POST",
        body: JSON.stringify({ password: resetPassword, require_change: requireChange }),
      });
      setResetPassword("");
      answerSuccess(passwordResetText(username));
    }, FALLBACKS.resetPassword);
  };

  const directoryPanel = (
    <div className="panel">
      <PanelToolbar title="Account directory" text={`${records.length} accounts, including inactive records.`} />
      <div className="records admin-records">
        {records.map((user) => (
          <button
            key={user.username}
            type="button"
            className={`record admin-select-record${selected?.username === user.username ? " selected" : ""}`}
            aria-pressed={selected?.username === user.username}
            onClick={() => select({ ...user })}
          >
            <span>
              <strong>{user.username}</strong>
              <br />
              <small>{user.email || "No email configured"}</small>
              <br />
              <small>{userRoleLine(user)}</small>
            </span>
            <span className="badge-stack">
              <StatusBadge value={user.active ? "Active" : "Inactive"} />
              {user.must_reset_password ? <StatusBadge value="Reset required" /> : null}
            </span>
          </button>
        ))}
      </div>
    </div>
  );

  const editor = (
    <div className="panel admin-editor">
      <PanelToolbar title={selected ? `Edit ${selected.username}` : "Select an account"} />
      {selected ? (
        <>
          <div className="form form-grid">
            <label>
              Email
              <input value={selected.email} onChange={(event) => edit({ email: event.target.value })} />
            </label>
            <label>
              Role
              <select value={selected.role} onChange={(event) => edit({ role: event.target.value })}>
                <RoleOptions />
              </select>
            </label>
            <label className="check-label full-width">
              <input
                type="checkbox"
                checked={selected.active}
                onChange={(event) => edit({ active: event.target.checked })}
              />
              Active account
            </label>
            <label className="check-label full-width">
              <input
                type="checkbox"
                checked={selected.must_reset_password}
                onChange={(event) => edit({ must_reset_password: event.target.checked })}
              />
              Require password change
            </label>
            <label className="check-label full-width">
              <input
                type="checkbox"
                checked={selected.receive_eos_email}
                onChange={(event) => edit({ receive_eos_email: event.target.checked })}
              />
              Receive automatic end-of-shift summaries
            </label>
            <div className="full-width">
              <button type="button" className="primary" disabled={busy} onClick={save}>
                Save account
              </button>
            </div>
          </div>
          <hr className="section-divider" />
          <h3>Administrative password reset</h3>
          <div className="form form-grid">
            <label className="full-width">
              Temporary password
              <input
                type="password"
                autoComplete="new-password"
                placeholder="At least 8 characters"
                value={resetPassword}
                onChange={(event) => setResetPassword(event.target.value)}
              />
            </label>
            <label className="check-label full-width">
              <input
                type="checkbox"
                checked={requireChange}
                onChange={(event) => setRequireChange(event.target.checked)}
              />
              Require change at next login
            </label>
            <div className="full-width">
              <button
                type="button"
                className="secondary"
                disabled={busy || resetPassword.length < MIN_PASSWORD_LENGTH}
                onClick={reset}
              >
                Reset password
              </button>
            </div>
          </div>
        </>
      ) : (
        <EmptyState title="No account selected" text="Choose an account from the directory to manage it." />
      )}
    </div>
  );

  const createPanel = (
    <section className="panel create-admin-panel">
      <PanelToolbar
        title="Create account"
        text="New users receive role-based access immediately. Temporary-password reset can be required."
      />
      <form className="form form-grid" onSubmit={create}>
        <label>
          Username
          <input
            required
            minLength={3}
            autoComplete="off"
            value={form.username}
            onChange={(event) => setForm({ ...form, username: event.target.value })}
          />
        </label>
        <label>
          Email
          <input type="email" value={form.email} onChange={(event) => setForm({ ...form, email: event.target.value })} />
        </label>
        <label>
          Role
          <select value={form.role} onChange={(event) => setForm({ ...form, role: event.target.value })}>
            <RoleOptions />
          </select>
        </label>
        <label>
          Temporary password
          <input
            type="password"
            required
            minLength={MIN_PASSWORD_LENGTH}
            autoComplete="new-password"
            value={form.password}
            onChange={(event) => setForm({ ...form, password: event.target.value })}
          />
        </label>
        <label className="check-label">
          <input
            type="checkbox"
            checked={form.active}
            onChange={(event) => setForm({ ...form, active: event.target.checked })}
          />
          Active account
        </label>
        <label className="check-label">
          <input
            type="checkbox"
            checked={form.must_reset_password}
            onChange={(event) => setForm({ ...form, must_reset_password: event.target.checked })}
          />
          Require password change
        </label>
        <label className="check-label">
          <input
            type="checkbox"
            checked={form.receive_eos_email}
            onChange={(event) => setForm({ ...form, receive_eos_email: event.target.checked })}
          />
          Receive end-of-shift summaries
        </label>
        <div className="full-width">
          <button type="submit" className="primary" disabled={busy}>
            Create account
          </button>
        </div>
      </form>
    </section>
  );

  return (
    <AdminLayout
      title="User Management"
      description="Create accounts, assign roles, control access, manage end-of-shift subscriptions, and issue password resets."
      notices={directory}
      onRefresh={() => void directory.reload()}
      directory={directoryPanel}
      editor={editor}
      create={createPanel}
    />
  );
}
