import { useEffect, useMemo, useRef, useState } from "react";
import { useLocation, useNavigate } from "react-router-dom";
import { COMMAND_ROLES, roleIn } from "../../components/frame/roles";
import { Notice, revealOf } from "../../components/Notice";
import { PageHeader } from "../../components/PageHeader";
import { apiJson, failureText } from "../../lib/api";
import type { Answer } from "../../lib/notices";
import { useRealtime } from "../../lib/realtime";
import type { EmergencyOut, SiteOut, UserOut } from "../../lib/records";
import { EVENT_RELOAD_SPACING_MS, useInterval, useReload, type Applier } from "../../lib/reload";
import { SosQueue } from "./SosQueue";
import {
  ACTION_FALLBACK,
  actionKey,
  actionMessage,
  actionRequest,
  confirmedAll,
  dismissConfirmations,
  dismissMessage,
  queueAfter,
  resolveConfirmations,
  type SosAction,
} from "./sosActions";
import { SosStage } from "./SosStage";
import {
  applyRefresh,
  EMPTY_CENTER,
  fetchCommandData,
  LIST_FALLBACK,
  realtimeTrigger,
  type CenterState,
} from "./sosRefresh";
import { centerAddress, FOCUS_KEY, isClosed, officerLocation, requestedSosId, showsQueue } from "./sosView";

export const POLL_MS = 3_000;

const ask = (question: string) => window.confirm(question);

/**
 * The SOS command center at /sos: one emergency on the stage with its officer's position, the
 * other open ones in the queue. Every role follows it live (every 3 s, emergency and GPS events,
 * window focus); only command roles get the officer positions with it.
 */
export default function SosPage() {
  const { search } = useLocation();
  const navigate = useNavigate();
  const requested = useRef<string | null>(null);
  if (requested.current === null) requested.current = requestedSosId(search, window.sessionStorage);
  const user = useRef<UserOut | null>(null);
  // Kept beside the state so that a load started right after a change reads the change.
  const centerNow = useRef<CenterState>(EMPTY_CENTER);
  const [center, setCenter] = useState<CenterState>(EMPTY_CENTER);
  const [decided, setDecided] = useState(false);
  const [sites, setSites] = useState<SiteOut[]>([]);
  const [message, setMessage] = useState("");
  // The last action's outcome, brought into view above the stage.
  const [answered, setAnswered] = useState<Answer | null>(null);
  const [runningAction, setRunningAction] = useState("");
  const [refreshing, setRefreshing] = useState(false);

  const update = (change: (held: CenterState) => CenterState) => {
    centerNow.current = change(centerNow.current);
    setCenter(centerNow.current);
  };

  const load = async (): Promise<Applier> => {
    if (!user.current) {
      try {
        user.current = await apiJson<UserOut>("/auth/me");
      } catch (failure) {
        return () => update((held) => ({ ...held, error: failureText(failure, LIST_FALLBACK) }));
      }
    }
    const me = user.current;
    const outcome = await fetchCommandData(apiJson, {
      focused: centerNow.current.focused,
      requestedId: requested.current ?? "",
      withPositions: roleIn(COMMAND_ROLES, me.role),
    });
    return () => {
      update((held) => applyRefresh(held, outcome));
      if (outcome.ok) setDecided(true);
    };
  };

  const { reload, changed, loading } = useReload(load, { spacingMs: EVENT_RELOAD_SPACING_MS });
  useEffect(() => {
    void reload();
  }, [reload]);
  useEffect(() => {
    apiJson<SiteOut[]>("/sites").then(setSites, () => {});
  }, []);
  useInterval(() => void reload(), POLL_MS);
  useRealtime((event) => {
    const trigger = realtimeTrigger(event);
    if (trigger === "change") void changed();
    else if (trigger === "refresh") void reload();
  });
  useEffect(() => {
    const onFocus = () => void reload();
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, [reload]);

  const focused = center.focused;
  const focusedId = focused?.sos_id;
  // The overlay and a reopened center find the emergency last shown in this tab.
  useEffect(() => {
    if (!decided) return;
    if (focusedId) window.sessionStorage.setItem(FOCUS_KEY, focusedId);
    else window.sessionStorage.removeItem(FOCUS_KEY);
  }, [decided, focusedId]);

  const location = useMemo(
    () => (focused ? officerLocation(focused, center.positions, Date.now()) : null),
    [focused, center.positions],
  );

  const refreshNow = async () => {
    setRefreshing(true);
    await reload();
    setRefreshing(false);
  };

  const runAction = async (emergency: EmergencyOut, action: SosAction) => {
    if (action === "resolve" && !confirmedAll(resolveConfirmations(emergency), ask)) return;
    setRunningAction(actionKey(emergency, action));
    update((held) => ({ ...held, error: "" }));
    setMessage("");
    try {
      const { path, init } = actionRequest(emergency, action);
      const answer = await apiJson<EmergencyOut>(path, init);
      update((held) => ({ ...held, focused: answer, queue: queueAfter(held.queue, answer, action) }));
      setMessage(actionMessage(answer, action));
      setAnswered({ kind: "success" });
      void changed();
    } catch (failure) {
      update((held) => ({ ...held, error: failureText(failure, ACTION_FALLBACK) }));
      setAnswered({ kind: "error" });
    } finally {
      setRunningAction("");
    }
  };

  // Choosing and dismissing are changes too: a refresh already running would put back the old focus.
  const choose = (emergency: EmergencyOut) => {
    update((held) => ({ ...held, focused: emergency, error: "" }));
    setMessage("");
    navigate(centerAddress(emergency.sos_id), { replace: true });
    void changed();
  };

  const dismiss = (emergency: EmergencyOut) => {
    if (!confirmedAll(dismissConfirmations(emergency), ask)) return;
    const next = centerNow.current.queue[0];
    requested.current = next?.sos_id ?? "";
    update((held) => ({ ...held, focused: next ?? null }));
    setMessage(dismissMessage(next));
    setAnswered({ kind: "success" });
    navigate(centerAddress(next?.sos_id), { replace: true });
    void changed();
  };

  const closed = focused !== null && isClosed(focused);

  return (
    <>
      <PageHeader
        eyebrow="OFFICER SAFETY · COMMAND MODE"
        title="SOS Command Center"
        description="Dedicated emergency response view with synchronized SOS status and the officer's latest available GPS position. Acknowledgement silences the alarm; resolution clears the active emergency."
        actions={
          <button type="button" className="secondary" disabled={refreshing} onClick={() => void refreshNow()}>
            {refreshing ? "Refreshing…" : "Refresh command data"}
          </button>
        }
      />
      <Notice
        kind="error"
        reveal={revealOf(answered, "error")}
        text={
          center.error
            ? `${center.error}. Previously loaded SOS and GPS details remain visible until the server confirms a change.`
            : ""
        }
      />
      <Notice kind="warning" text={center.gpsWarning}>
        <strong>GPS connection warning:</strong> {center.gpsWarning}. SOS controls and previously loaded location
        details remain available.
      </Notice>
      <Notice kind={closed ? "success" : "warning"} text={message} reveal={revealOf(answered, "success")} />
      <div className="sos-command-center" aria-busy={loading}>
        {showsQueue(center.queue, focused) ? (
          <SosQueue queue={center.queue} focusedId={focusedId} onChoose={choose} />
        ) : null}
        {focused && location ? (
          <SosStage
            emergency={focused}
            location={location}
            sites={sites}
            runningAction={runningAction}
            onAcknowledge={() => void runAction(focused, "acknowledge")}
            onResolve={() => void runAction(focused, "resolve")}
            onDismiss={() => dismiss(focused)}
          />
        ) : decided ? (
          <section className="sos-command-clear-state" aria-label="SOS queue clear">
            <span aria-hidden="true">✓</span>
            <h2>No active SOS alerts</h2>
            <p>The officer emergency queue is clear.</p>
          </section>
        ) : null}
      </div>
    </>
  );
}
