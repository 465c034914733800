import { useCallback, useEffect, useState, type ReactNode } from "react";
import { CheckField, TextField, onValue } from "../../components/form";
import { PageNotices } from "../../components/Notice";
import { PanelToolbar } from "../../components/PanelToolbar";
import { StatusBadge } from "../../components/StatusBadge";
import { failureText, setApiEndpoints, signOut } from "../../lib/api";
import { usePageActions } from "../../lib/pageActions";
import {
  CONFIRMATION_WORD,
  desktopContext,
  updateDesktopConnectionConfig,
  type DesktopContext,
} from "../../lib/desktop";
import {
  PANEL_FALLBACKS,
  RETURN_TO_LOGIN_MS,
  SAVED_SAME_ENDPOINT,
  chosenMode,
  connectionModeLabel,
  editingAllowed,
  endpointChangedText,
  testSiteServer,
  type ConnectionMode,
  type TestState,
} from "./desktopConnection";

const yesNo = (flag: boolean) => (flag ? "Yes" : "No");

interface ModeCardProps {
  mode: ConnectionMode;
  chosen: ConnectionMode;
  onChoose: (mode: ConnectionMode) => void;
  title: string;
  // What the mode does.
  children: ReactNode;
}

/** One connection mode as a card to choose with its radio button. */
function ModeCard({ mode, chosen, onChoose, title, children }: ModeCardProps) {
  return (
    <label className="connection-mode-card">
      <input
        type="radio"
        name="connection-mode"
        value={mode}
        checked={mode === chosen}
        onChange={() => onChoose(mode)}
      />
      <span>
        <strong>{title}</strong>
        <small>{children}</small>
      </span>
    </label>
  );
}

/**
 * The workstation's connection: standalone or a site server, tested and saved through the
 * desktop program. Everything it holds is its own and goes when the tab closes.
 */
export function DesktopConnectionPanel() {
  const [context, setContext] = useState<DesktopContext | null>(null);
  const [answered, setAnswered] = useState(false);
  const [mode, setMode] = useState<ConnectionMode>("standalone");
  const [address, setAddress] = useState("");
  const [lockAfterSave, setLockAfterSave] = useState(true);
  const [confirmation, setConfirmation] = useState("");
  const { error, success, busy, setError, setSuccess, run } = usePageActions();
  const [testState, setTestState] = useState<TestState>("idle");

  const takeContext = useCallback((next: DesktopContext) => {
    setContext(next);
    setMode(chosenMode(next));
    setAddress(next.site_server_url);
    setLockAfterSave(next.configuration_locked);
  }, []);

  const readProfile = useCallback(async () => {
    setError("");
    try {
      const next = await desktopContext();
      takeContext(next);
      setApiEndpoints(next.api_url, next.ws_url);
    } catch (failure) {
      setError(failureText(failure, PANEL_FALLBACKS.read));
    } finally {
      setAnswered(true);
    }
  }, [takeContext, setError]);

  useEffect(() => {
    void readProfile();
  }, [readProfile]);

  const allowed = editingAllowed(context, confirmation);

  const changeAddress = (typed: string) => {
    setAddress(typed);
    setTestState("idle");
  };

  const testConnection = () =>
    run(
      async () => {
        setTestState("idle");
        try {
          setSuccess(await testSiteServer(address));
          setTestState("passed");
        } catch (failure) {
          setTestState("failed");
          throw failure;
        }
      },
      PANEL_FALLBACKS.test,
      "both",
    );

  const save = () => {
    if (!context) return;
    const previousApi = context.api_url;
    void run(
      async () => {
        const next = await updateDesktopConnectionConfig({
          connectionMode: mode,
          siteServerUrl: address,
          configurationLocked: lockAfterSave,
          administratorConfirmed: allowed,
        });
        takeContext(next);
        setConfirmation("");
        setApiEndpoints(next.api_url, next.ws_url);
        if (next.api_url !== previousApi) {
          // Signed out at once; the sign-in page of the new service follows once the text is read.
          signOut((loginPath) => window.setTimeout(() => window.location.assign(loginPath), RETURN_TO_LOGIN_MS));
          setSuccess(endpointChangedText(next.connection_mode));
        } else {
          setSuccess(SAVED_SAME_ENDPOINT);
        }
      },
      PANEL_FALLBACKS.save,
      "both",
    );
  };

  if (!answered) return <p>Loading desktop connection profile…</p>;

  const shown = (value: string | undefined) => value || "—";

  return (
    <section className="grid desktop-connection-grid">
      <div className="panel form">
        <PanelToolbar
          title="Desktop connection mode"
          text="Administrators control whether this workstation uses its embedded demonstration service or the dedicated site server."
        >
          <StatusBadge value={context ? connectionModeLabel(context.connection_mode) : "Unavailable"} />
        </PanelToolbar>
        <PageNotices error={error} success={success} />

        {context?.configuration_locked ? (
          <div className="warning-notice">
            <strong>Configuration locked</strong>
            <p>
              Type <code>{CONFIRMATION_WORD}</code> to unlock editing for this administrator session.
            </p>
            <input
              aria-label="Administrative confirmation"
              placeholder="Administrative confirmation"
              autoComplete="off"
              value={confirmation}
              onChange={onValue(setConfirmation)}
            />
          </div>
        ) : null}

        <fieldset className="connection-mode-options" disabled={!allowed || busy}>
          <legend className="visually-hidden">Connection mode</legend>
          <ModeCard mode="standalone" chosen={mode} onChoose={setMode} title="Standalone/Demo Mode">
            Starts the encrypted API embedded with this Windows application. Intended for demonstrations, isolated
            testing, and emergency standalone use.
          </ModeCard>
          <ModeCard mode="site_server" chosen={mode} onChoose={setMode} title="Site Server Mode">
            Connects this workstation to the dedicated on-premise TESKAR server over trusted HTTPS.
          </ModeCard>
          {mode === "site_server" ? (
            <TextField
              label="Approved site-server API address"
              placeholder="https://teskar.example.com/api/v1"
              autoCapitalize="off"
              value={address}
              onChange={changeAddress}
              hint={
                <>
                  HTTPS is required. The address must end with <code>/api/v1</code>; it will be added automatically when
                  omitted.
                </>
              }
            />
          ) : null}
          <CheckField
            label="Lock connection settings after saving"
            checked={lockAfterSave}
            onChange={setLockAfterSave}
          />
        </fieldset>

        <div className="button-row">
          {mode === "site_server" ? (
            <button
              type="button"
              className="secondary"
              disabled={!allowed || busy || address.trim() === ""}
              onClick={() => void testConnection()}
            >
              {busy ? "Checking…" : "Test HTTPS connection"}
            </button>
          ) : null}
          <button type="button" className="primary" disabled={!allowed || busy} onClick={save}>
            Save desktop connection
          </button>
        </div>

        {testState === "passed" ? (
          <div className="success notice" role="status">
            The site-server health check passed.
          </div>
        ) : null}
        {testState === "failed" ? (
          <div className="warning-notice" role="status">
            The endpoint was not saved. Check network access, hostname resolution, and certificate trust.
          </div>
        ) : null}
      </div>

      <div className="panel">
        <PanelToolbar
          title="Current workstation profile"
          text="Runtime values reported by the installed Windows application."
        />
        <dl className="health-list">
          <dt>Mode</dt>
          <dd>{context ? connectionModeLabel(context.connection_mode) : "—"}</dd>
          <dt>API endpoint</dt>
          <dd className="break-value">{shown(context?.api_url)}</dd>
          <dt>Real-time endpoint</dt>
          <dd className="break-value">{shown(context?.ws_url)}</dd>
          <dt>Embedded API running</dt>
          <dd>{context ? yesNo(context.api_running) : "—"}</dd>
          <dt>Configuration locked</dt>
          <dd>{context ? yesNo(context.configuration_locked) : "—"}</dd>
          <dt>Configuration file</dt>
          <dd className="break-value">{shown(context?.config_path)}</dd>
          <dt>Desktop version</dt>
          <dd>{shown(context?.version)}</dd>
        </dl>
        <div className="info-notice">
          <strong>Operational behavior</strong>
          <p>
            Changing servers clears the workstation sign-in token. Site Server Mode does not expose the embedded API and
            requires a trusted HTTPS certificate.
          </p>
        </div>
        <button type="button" className="secondary" disabled={busy} onClick={() => void readProfile()}>
          Refresh profile
        </button>
      </div>
    </section>
  );
}
