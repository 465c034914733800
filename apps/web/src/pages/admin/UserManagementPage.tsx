import { useState } from "react";
import { CheckField, SelectField, TextField, bindFields, editing, type FieldBinding } from "../../components/form";
import { PanelToolbar } from "../../components/PanelToolbar";
import { StatusBadge } from "../../components/StatusBadge";
import { ALL_ROLES } from "../../components/frame/roles";
import { apiJson, apiPath } from "../../lib/api";
import type { UserOut } from "../../lib/records";
import { AdminLayout } from "./AdminLayout";
import { CreatePanel, EditorPanel } from "./AdminPanels";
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

interface PasswordReset {
  password: string;
  onPassword: (password: string) => void;
  requireChange: boolean;
  onRequireChange: (requireChange: boolean) => void;
}

/** The selected account's fields, and below them its administrative password reset. */
function AccountEditor(props: {
  account: FieldBinding<UserOut>;
  busy: boolean;
  onSave: () => void;
  reset: PasswordReset;
  onReset: () => void;
}) {
  const { account, busy, reset } = props;
  return (
    <>
      <div className="form form-grid">
        <TextField label="Email" {...account.text("email")} />
        <SelectField label="Role" choices={ALL_ROLES} {...account.text("role")} />
        <CheckField label="Active account" className="check-label full-width" {...account.check("active")} />
        <CheckField
          label="Require password change"
          className="check-label full-width"
          {...account.check("must_reset_password")}
        />
        <CheckField
          label="Receive automatic end-of-shift summaries"
          className="check-label full-width"
          {...account.check("receive_eos_email")}
        />
        <div className="full-width">
          <button type="button" className="primary" disabled={busy} onClick={props.onSave}>
            Save account
          </button>
        </div>
      </div>
      <hr className="section-divider" />
      <h3>Administrative password reset</h3>
      <div className="form form-grid">
        <TextField
          label="Temporary password"
          className="full-width"
          type="password"
          autoComplete="new-password"
          placeholder="At least 8 characters"
          value={reset.password}
          onChange={reset.onPassword}
        />
        <CheckField
          label="Require change at next login"
          className="check-label full-width"
          checked={reset.requireChange}
          onChange={reset.onRequireChange}
        />
        <div className="full-width">
          <button
            type="button"
            className="secondary"
            disabled={busy || reset.password.length < MIN_PASSWORD_LENGTH}
            onClick={props.onReset}
          >
            Reset password
          </button>
        </div>
      </div>
    </>
  );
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

  const create = () =>
    void change(async () => {
      const created = await apiJson<UserOut>("/users", { method: "POST", body: JSON.stringify(form) });
      answerSuccess(userCreatedText(created));
      setForm(NEW_USER);
      select(created);
    }, FALLBACKS.createUser);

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
    <EditorPanel
      title={selected ? `Edit ${selected.username}` : "Select an account"}
      empty={{ title: "No account selected", text: "Choose an account from the directory to manage it." }}
    >
      {selected ? (
        <AccountEditor
          account={bindFields(selected, edit)}
          busy={busy}
          onSave={save}
          reset={{
            password: resetPassword,
            onPassword: setResetPassword,
            requireChange,
            onRequireChange: setRequireChange,
          }}
          onReset={reset}
        />
      ) : null}
    </EditorPanel>
  );

  const field = bindFields(form, editing(setForm));
  const createPanel = (
    <CreatePanel
      title="Create account"
      text="New users receive role-based access immediately. Temporary-password reset can be required."
      onSubmit={create}
    >
      <TextField label="Username" required minLength={3} autoComplete="off" {...field.text("username")} />
      <TextField label="Email" type="email" {...field.text("email")} />
      <SelectField label="Role" choices={ALL_ROLES} {...field.text("role")} />
      <TextField
        label="Temporary password"
        type="password"
        required
        minLength={MIN_PASSWORD_LENGTH}
        autoComplete="new-password"
        {...field.text("password")}
      />
      <CheckField label="Active account" {...field.check("active")} />
      <CheckField label="Require password change" {...field.check("must_reset_password")} />
      <CheckField label="Receive end-of-shift summaries" {...field.check("receive_eos_email")} />
      <div className="full-width">
        <button type="submit" className="primary" disabled={busy}>
          Create account
        </button>
      </div>
    </CreatePanel>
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
