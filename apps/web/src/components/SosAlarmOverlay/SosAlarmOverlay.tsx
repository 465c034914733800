import { useEffect, useMemo, useRef, useState } from "react";
import { Link, useLocation } from "react-router-dom";
import { apiJson, apiPath, failureText } from "../../lib/api";
import type { EmergencyOut } from "../../lib/records";
import { useRealtime } from "../../lib/realtime";
import { eventArea, realtimeEvent } from "../../lib/realtimeEvents";
import { EVENT_RELOAD_SPACING_MS, useInterval, useReload } from "../../lib/reload";
import { COMMAND_ROLES, roleIn } from "../frame/roles";
import { EmergencyAlarmCard, PendingAlarmCard } from "./AlarmCards";
import {
  ACTION_FAILED,
  ACTION_NOTES,
  FOCUS_KEY,
  POLL_FAILED,
  centerFocusId,
  countsText,
  isCenterPath,
  openEmergencies,
  pendingCardFromEvent,
  resolveQuestions,
  type AlarmAction,
  type PendingCard,
} from "./alarmTexts";
import { useAlarmDocument } from "./useAlarmDocument";
import { useDialogFocus } from "./useDialogFocus";
import { useSiren } from "./useSiren";

export const POLL_MS = 5_000;
export const CLOCK_MS = 1_000;
export const LEAVING_MS = 2_500;

/**
 * The emergency alarm over every framed page for the command roles: a modal dialog of the open
 * emergencies, the siren while any is unacknowledged and the flashing title. On the command
 * center only the dialog is hidden. Other roles get nothing.
 */
export default function SosAlarmOverlay({ role }: { role: string | undefined }) {
  const command = roleIn(COMMAND_ROLES, role);
  const { pathname } = useLocation();
  const [emergencies, setEmergencies] = useState<EmergencyOut[]>([]);
  const [pending, setPending] = useState<PendingCard | null>(null);
  const [error, setError] = useState("");
  const [running, setRunning] = useState("");
  const [leaving, setLeaving] = useState(false);
  const [now, setNow] = useState(() => new Date());
  const dialog = useRef<HTMLDivElement>(null);
  const leavingTimer = useRef<number | undefined>(undefined);

  const { reload: poll, changed } = useReload(
    async () => {
      if (!command) return;
      try {
        const answer = await apiJson<EmergencyOut[]>("/mobile/sos/active");
        return () => {
          setEmergencies(answer);
          setPending(null);
          setError("");
        };
      } catch (failure) {
        return () => setError(failureText(failure, POLL_FAILED));
      }
    },
    { spacingMs: EVENT_RELOAD_SPACING_MS },
  );

  useEffect(() => {
    if (!command) {
      setEmergencies([]);
      setPending(null);
      return;
    }
    void poll();
    const pollIfShown = () => {
      if (document.visibilityState === "visible") void poll();
    };
    const pollNow = () => void poll();
    window.addEventListener("focus", pollNow);
    document.addEventListener("visibilitychange", pollIfShown);
    return () => {
      window.removeEventListener("focus", pollNow);
      document.removeEventListener("visibilitychange", pollIfShown);
    };
  }, [command, poll]);

  useInterval(() => void poll(), POLL_MS, command);

  useRealtime((message) => {
    const event = realtimeEvent(message);
    if (event?.type === "sos.activated") {
      setPending(pendingCardFromEvent(event, new Date()));
      // A poll already on its way may have been answered before this emergency existed.
      void changed();
    } else if (event !== null && eventArea(event) === "sos") {
      void poll();
    }
  }, command);

  const open = useMemo(() => openEmergencies(emergencies), [emergencies]);
  const alerting = command && (open.length > 0 || pending !== null);
  const sounding = command && (pending !== null || open.some((emergency) => emergency.status === "Active"));
  const onCenter = isCenterPath(pathname);
  const shown = alerting && !onCenter;

  useAlarmDocument(alerting, alerting && !onCenter && !leaving);
  const { blocked, playOnce } = useSiren(sounding, command);
  useDialogFocus(dialog, shown);

  useEffect(() => {
    if (!alerting) return;
    setNow(new Date());
    const timer = window.setInterval(() => setNow(new Date()), CLOCK_MS);
    return () => window.clearInterval(timer);
  }, [alerting]);

  // Once the center is reached it hides the marks itself; a flag left set would keep the body
  // scrolling behind the dialog on the next page.
  useEffect(() => {
    if (onCenter) setLeaving(false);
  }, [onCenter]);
  useEffect(() => () => window.clearTimeout(leavingTimer.current), []);

  const openCenter = () => {
    const focusId = centerFocusId(open, pending);
    if (focusId !== "") window.sessionStorage.setItem(FOCUS_KEY, focusId);
    setLeaving(true);
    window.clearTimeout(leavingTimer.current);
    leavingTimer.current = window.setTimeout(() => {
      if (!isCenterPath(window.location.pathname)) setLeaving(false);
    }, LEAVING_MS);
  };

  const act = async (emergency: EmergencyOut, action: AlarmAction) => {
    if (action === "resolve" && !resolveQuestions(emergency).every((question) => window.confirm(question))) return;
    const id = emergency.sos_id;
    setRunning(`${id}:${action}`);
    setError("");
    try {
      const answer = await apiJson<EmergencyOut>(apiPath`/mobile/sos/${id}/${action}`, {
        method: "POST",
        body: JSON.stringify({ note: ACTION_NOTES[action] }),
      });
      setEmergencies((list) =>
        action === "resolve"
          ? list.filter((entry) => entry.sos_id !== id)
          : list.map((entry) => (entry.sos_id === id ? answer : entry)),
      );
      // A poll sent before the change would put the old state back.
      void changed();
    } catch (failure) {
      setError(failureText(failure, ACTION_FAILED));
    } finally {
      setRunning("");
    }
  };

  if (!shown) return null;
  return (
    <div
      ref={dialog}
      className="sos-alarm-overlay"
      role="alertdialog"
      aria-modal="true"
      aria-labelledby="sos-alarm-title"
      tabIndex={-1}
    >
      <div className="sos-alarm-shell">
        <div className="sos-alarm-header">
          <span className="sos-alarm-siren" aria-hidden="true">
            !
          </span>
          <div className="sos-alarm-heading">
            <small>OFFICER EMERGENCY</small>
            <h2 id="sos-alarm-title">SOS ACTIVATED</h2>
            <p>{countsText(open, pending !== null)}</p>
          </div>
          <Link
            to="/sos"
            className="sos-open-center"
            aria-label="Open SOS Command Center for the active officer emergency"
            onClick={openCenter}
          >
            Open SOS command center
          </Link>
        </div>

        {blocked && sounding ? (
          <div className="sos-audio-blocked" role="alert">
            <div>
              <strong>Emergency sound is blocked by the desktop audio engine.</strong>
              <small>Click once to enable the repeating alarm.</small>
            </div>
            <button type="button" onClick={playOnce}>
              Enable alarm sound
            </button>
          </div>
        ) : null}

        {error ? (
          <p className="sos-alarm-error">
            <strong>Connection warning:</strong> {error} Active alert details remain displayed until the server confirms
            a change.
          </p>
        ) : null}

        <div className="sos-alarm-grid">
          {pending ? <PendingAlarmCard card={pending} now={now} /> : null}
          {open.map((emergency) => (
            <EmergencyAlarmCard
              key={emergency.sos_id}
              emergency={emergency}
              now={now}
              running={running}
              onAction={(chosen, action) => void act(chosen, action)}
            />
          ))}
        </div>

        <p className="sos-alarm-footer">
          Acknowledgement silences the audible alarm but does not clear the emergency. The alert remains active until
          command confirms the officer’s safety and resolves it.
        </p>
      </div>
    </div>
  );
}
