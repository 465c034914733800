import { useEffect, useRef, useState } from "react";
import { PageNotices } from "../../components/Notice";
import { PageHeader } from "../../components/PageHeader";
import { TabRow } from "../../components/TabRow";
import { SETTINGS_EDITORS, roleIn } from "../../components/frame/roles";
import { apiJson, apiPath, downloadAndSave, failureText } from "../../lib/api";
import { isDesktopApp } from "../../lib/desktop";
import { useDraft } from "../../lib/draft";
import { usePageActions } from "../../lib/pageActions";
import { applyPreferences } from "../../lib/preferences";
import type {
  BackupOut,
  EmailSettingsOut,
  GenericEmailLogOut,
  SystemHealthOut,
  UserOut,
  UserPreferenceOut,
} from "../../lib/records";
import { useReload } from "../../lib/reload";
import { DesktopConnectionPanel } from "./DesktopConnectionPanel";
import { EmailTab } from "./EmailTab";
import { PreferencesTab } from "./PreferencesTab";
import { SystemTab } from "./SystemTab";
import {
  EMAIL_SAVED,
  FALLBACKS,
  PREFERENCES_RELOAD_MS,
  PREFERENCES_SAVED,
  backupCreatedText,
  emailFields,
  emailSettingsBody,
  preferenceBody,
  settingsTabs,
  testEmailText,
  unstoredPasswordReason,
  type EmailFields,
  type SettingsTab,
} from "./settingsView";

const json = (method: string, body?: unknown): RequestInit => ({
  method,
  body: body === undefined ? undefined : JSON.stringify(body),
});

export default function SettingsPage() {
  const [tab, setTab] = useState<SettingsTab>("preferences");
  const [desktop] = useState(isDesktopApp);
  const [user, setUser] = useState<UserOut | null>(null);
  // The preference fields: Refresh fills only those the user has not changed.
  const preferenceForm = useDraft<UserPreferenceOut>();
  const { values: preferences, fill: fillPreferences } = preferenceForm;
  // The e-mail record as last answered, and the form's fields over it.
  const [emailRecord, setEmailRecord] = useState<EmailSettingsOut | null>(null);
  const emailForm = useDraft<EmailFields>();
  const fillEmailForm = emailForm.fill;
  const [log, setLog] = useState<GenericEmailLogOut[]>([]);
  const [health, setHealth] = useState<SystemHealthOut | null>(null);
  const [backups, setBackups] = useState<BackupOut[]>([]);
  const [password, setPassword] = useState("");
  const [clearPassword, setClearPassword] = useState(false);
  const [recipient, setRecipient] = useState("");
  const { error, success, answered, busy, setError, setSuccess, answerError, answerSuccess, run, attempt } =
    usePageActions();

  const account = useReload(async () => {
    setError("");
    try {
      const [me, mine] = await Promise.all([
        apiJson<UserOut>("/auth/me"),
        apiJson<UserPreferenceOut>("/preferences/me"),
      ]);
      return () => {
        setUser(me);
        fillPreferences(mine);
        if (me.email) setRecipient((typed) => (typed === "" ? me.email : typed));
      };
    } catch (failure) {
      return () => setError(failureText(failure, FALLBACKS.loadAccount));
    }
  });

  const administration = useReload(async () => {
    try {
      const [settings, entries, report, list] = await Promise.all([
        apiJson<EmailSettingsOut>("/email/settings"),
        apiJson<GenericEmailLogOut[]>("/email/log?limit=250"),
        apiJson<SystemHealthOut>("/system/health"),
        apiJson<BackupOut[]>("/system/backups"),
      ]);
      return () => {
        setEmailRecord(settings);
        fillEmailForm(emailFields(settings));
        setLog(entries);
        setHealth(report);
        setBackups(list);
      };
    } catch (failure) {
      return () => setError(failureText(failure, FALLBACKS.loadAdministration));
    }
  });

  const editor = roleIn(SETTINGS_EDITORS, user?.role);
  const loadAccount = account.reload;
  const loadAdministration = administration.reload;
  useEffect(() => {
    void loadAccount();
  }, [loadAccount]);

  const administrationStarted = useRef(false);
  useEffect(() => {
    if (!editor || administrationStarted.current) return;
    administrationStarted.current = true;
    void loadAdministration();
  }, [editor, loadAdministration]);

  const refresh = () => {
    void loadAccount();
    if (editor) void loadAdministration();
  };

  const savePreferences = () => {
    if (!preferences) return;
    void run(async () => {
      const sent = preferenceBody(preferences);
      const saved = await apiJson<UserPreferenceOut>("/preferences/me", json("PUT", sent));
      preferenceForm.saved(sent, saved);
      applyPreferences(saved);
      answerSuccess(PREFERENCES_SAVED);
      window.setTimeout(() => window.location.reload(), PREFERENCES_RELOAD_MS);
    }, FALLBACKS.savePreferences);
  };

  const saveEmail = () => {
    const sent = emailForm.values;
    if (!emailRecord || !sent) return;
    const body = emailSettingsBody(emailRecord, sent, password, clearPassword);
    void run(async () => {
      const saved = await apiJson<EmailSettingsOut>("/email/settings", json("PUT", body));
      setEmailRecord(saved);
      emailForm.saved(sent, emailFields(saved));
      setPassword("");
      setClearPassword(false);
      // The settings are stored either way; a password the vault refused is this save's failure.
      const unstored = body.smtp_password ? unstoredPasswordReason(saved.updated_by, user?.username ?? "") : null;
      if (unstored === null) answerSuccess(EMAIL_SAVED);
      else {
        setSuccess("");
        answerError(unstored);
      }
      void administration.changed();
    }, FALLBACKS.saveEmail);
  };

  const testEmail = () => {
    if (recipient.trim() === "") return;
    void run(async () => {
      const answer = await apiJson<{ status?: string; error?: string }>("/email/test", json("POST", { recipient }));
      answerSuccess(testEmailText(answer));
      void administration.reload();
    }, FALLBACKS.testEmail);
  };

  const createBackup = () => {
    void run(async () => {
      const created = await apiJson<BackupOut>("/system/backups", { method: "POST" });
      answerSuccess(backupCreatedText(created.filename));
      void administration.reload();
    }, FALLBACKS.createBackup);
  };

  const download = (filename: string) =>
    attempt(() => downloadAndSave(apiPath`/system/backups/${filename}`), FALLBACKS.downloadBackup);

  return (
    <>
      <PageHeader
        eyebrow="APPLICATION SETTINGS"
        title="Settings and System Tools"
        description="Persistent appearance, language, email delivery, backups, account details, and platform health."
        actions={
          <button type="button" className="secondary" onClick={refresh}>
            Refresh
          </button>
        }
      />
      <PageNotices error={error} success={success} answered={answered} />
      <TabRow
        className="tab-row settings-tabs"
        label="Settings sections"
        tabs={settingsTabs(user?.role, desktop)}
        active={tab}
        onChoose={setTab}
      />
      {tab === "preferences" ? (
        <PreferencesTab
          user={user}
          preferences={preferences}
          busy={busy}
          onChange={preferenceForm.edit}
          onSave={savePreferences}
        />
      ) : null}
      {tab === "connection" ? <DesktopConnectionPanel /> : null}
      {tab === "email" ? (
        <EmailTab
          record={emailRecord}
          fields={emailForm.values}
          log={log}
          password={password}
          clearPassword={clearPassword}
          recipient={recipient}
          busy={busy}
          onFields={emailForm.edit}
          onPassword={setPassword}
          onClearPassword={setClearPassword}
          onRecipient={setRecipient}
          onSave={saveEmail}
          onTest={testEmail}
        />
      ) : null}
      {tab === "system" ? (
        <SystemTab
          health={health}
          backups={backups}
          busy={busy}
          onCreateBackup={createBackup}
          onDownload={(filename) => void download(filename)}
        />
      ) : null}
    </>
  );
}
