import { useEffect, useState, type ReactNode } from "react";
import { onValue } from "./form";
import { failureText, healthUrl, setApiEndpoints, signOut } from "../lib/api";
import {
  confirmationMatches,
  desktopContext,
  isDesktopApp,
  modeLabel,
  updateDesktopConnectionConfig,
  type DesktopContext,
} from "../lib/desktop";

type Phase = "checking" | "ready" | "failed";

export const GATE_TEXTS = {
  readingProfile: "Reading the desktop connection profile…",
  profileFallback: "Unable to read the desktop connection profile.",
  unreachable: "The operations service could not be reached.",
  unhealthy: "The local hub did not report a healthy status.",
  siteServerHint:
    " Confirm the site server is running, this computer is on the approved network, and its HTTPS certificate is trusted.",
  restoreFallback: "Unable to restore Standalone Mode.",
} as const;

interface CheckPlan {
  tries: number;
  pauseMs: number;
}

export function checkPlan(context: DesktopContext): CheckPlan {
  return context.connection_mode === "site_server" ? { tries: 10, pauseMs: 1000 } : { tries: 40, pauseMs: 500 };
}

// One health try: resolves when the service reports "ok", else rejects with the reason.
async function checkHealth(address: string): Promise<void> {
  const answer = await fetch(address, { cache: "no-store" });
  if (!answer.ok) throw new Error(`Health check returned ${answer.status}`);
  const body: unknown = await answer.json().catch(() => null);
  if ((body as { status?: unknown } | null)?.status !== "ok") throw new Error(GATE_TEXTS.unhealthy);
}

/**
 * Holds every page back until the service the desktop profile names answers its health check;
 * in a plain browser it shows the page at once.
 */
export function StartupGate({ children }: { children: ReactNode }) {
  const [phase, setPhase] = useState<Phase>("checking");
  const [attempt, setAttempt] = useState(0);
  const [message, setMessage] = useState<string>(GATE_TEXTS.readingProfile);
  const [profile, setProfile] = useState<DesktopContext | null>(null);
  const [confirmation, setConfirmation] = useState("");
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    // A newer check (retry, recovery) cancels this one: its pause and its results.
    let cancelled = false;
    let pause: number | undefined;
    const wait = (ms: number) =>
      new Promise<void>((resume) => {
        pause = window.setTimeout(resume, ms);
      });

    const run = async () => {
      if (!isDesktopApp()) {
        setPhase("ready");
        return;
      }
      let context: DesktopContext;
      try {
        context = await desktopContext();
        if (cancelled) return;
        if (typeof context !== "object" || context === null) throw new Error("");
        setProfile(context);
        setApiEndpoints(String(context.api_url ?? ""), context.ws_url);
      } catch (failure) {
        if (cancelled) return;
        setMessage(failureText(failure, GATE_TEXTS.profileFallback));
        setPhase("failed");
        return;
      }

      const label = modeLabel(context);
      const { tries, pauseMs } = checkPlan(context);
      const address = healthUrl(context.api_url);
      setMessage(`${label} — checking ${context.api_url}`);
      for (let n = 0; n < tries; n += 1) {
        try {
          await checkHealth(address);
          if (cancelled) return;
          setPhase("ready");
          return;
        } catch (failure) {
          if (cancelled) return;
          if (n < tries - 1) {
            setMessage(`${label} — connecting to ${context.api_url} · attempt ${n + 1} of ${tries}`);
            await wait(pauseMs);
            if (cancelled) return;
            continue;
          }
          const hint = context.connection_mode === "site_server" ? GATE_TEXTS.siteServerHint : "";
          setMessage(failureText(failure, GATE_TEXTS.unreachable) + hint);
          setPhase("failed");
        }
      }
    };
    void run();
    return () => {
      cancelled = true;
      window.clearTimeout(pause);
    };
  }, [attempt]);

  const retry = () => {
    setPhase("checking");
    setAttempt((count) => count + 1);
  };

  const restoreStandalone = async () => {
    if (!confirmationMatches(confirmation) || busy) return;
    setBusy(true);
    try {
      const context = await updateDesktopConnectionConfig({
        connectionMode: "standalone",
        siteServerUrl: "",
        configurationLocked: true,
        administratorConfirmed: true,
      });
      // The workstation signs in again against the embedded service: the frame sends it to the
      // sign-in page once the gate opens.
      signOut(() => {});
      setApiEndpoints(context.api_url, context.ws_url);
      setProfile(context);
      setConfirmation("");
      setPhase("checking");
      setAttempt((count) => count + 1);
    } catch (failure) {
      setMessage(failureText(failure, GATE_TEXTS.restoreFallback));
    } finally {
      setBusy(false);
    }
  };

  if (phase === "ready") return <>{children}</>;

  const failed = phase === "failed";
  return (
    <main className="desktop-startup-screen">
      <section className="desktop-startup-card" aria-labelledby="desktop-startup-heading">
        <div className="desktop-startup-mark" aria-hidden="true">
          YF
        </div>
        <div>
          <p className="eyebrow">Y.M.I.R. FOLM WINDOWS DESKTOP</p>
          <h1 id="desktop-startup-heading">
            {failed ? "Operations server needs attention" : "Preparing FOLM Local Operations"}
          </h1>
          <p role="status">{message}</p>
          {profile ? (
            <p className="desktop-connection-summary">
              <strong>{modeLabel(profile)}</strong>
              <br />
              <small>{profile.api_url}</small>
            </p>
          ) : null}
          {failed ? (
            <>
              <p className="desktop-help">
                Retry after checking the local service, network, hostname, and certificate.
              </p>
              <div className="desktop-startup-actions">
                <button type="button" className="primary" onClick={retry}>
                  Retry connection
                </button>
              </div>
              {profile ? (
                <div className="desktop-recovery-box">
                  <strong>Administrative local recovery</strong>
                  <p>
                    Type UNLATCHED, then restore the embedded standalone service. This clears the current workstation
                    sign-in token.
                  </p>
                  <input
                    type="text"
                    value={confirmation}
                    onChange={onValue(setConfirmation)}
                    placeholder="Administrative confirmation"
                    aria-label="Administrative confirmation"
                    autoComplete="off"
                    spellCheck={false}
                  />
                  <button
                    type="button"
                    className="secondary"
                    disabled={!confirmationMatches(confirmation) || busy}
                    onClick={() => void restoreStandalone()}
                  >
                    {busy ? "Restoring…" : "Restore Standalone Mode"}
                  </button>
                </div>
              ) : null}
            </>
          ) : (
            <div className="desktop-progress" role="progressbar" aria-label="Checking the operations service">
              <span />
            </div>
          )}
        </div>
      </section>
    </main>
  );
}
