// The dispatch page's loads: the signed-in user once, then the orders with the support lists
// and, while an order is open, its detail. Every load goes through one queue, so an answer
// requested before a change never lands after the reload that follows the change.
import { useEffect, useRef, useState, type MutableRefObject } from "react";
import { COMMAND_ROLES, roleIn } from "../../components/frame/roles";
import { apiJson, apiPath, failureText } from "../../lib/api";
import { EVENT_RELOAD_SPACING_MS, useInterval, useReload, type Applier } from "../../lib/reload";
import { useRealtime } from "../../lib/realtime";
import type { DispatchEscalationSummary, DispatchOut, OfficerStatusOut, SiteOut, UserOut } from "../../lib/records";
import { isDispatchEvent } from "./requests";
import type { DispatchDetail, EscalationSettings } from "./types";

export const POLL_MS = 15_000;
const NO_SUMMARY: DispatchEscalationSummary = { watch: 0, overdue: 0, critical: 0, total: 0 };

type Settled<T> = { ok: true; value: T } | { ok: false; failure: unknown };

const settle = <T>(request: Promise<T>): Promise<Settled<T>> =>
  request.then(
    (value) => ({ ok: true as const, value }),
    (failure: unknown) => ({ ok: false as const, failure }),
  );

export interface DispatchData {
  user: UserOut | null;
  orders: DispatchOut[];
  officers: OfficerStatusOut[];
  sites: SiteOut[];
  users: UserOut[];
  summary: DispatchEscalationSummary;
  settings: EscalationSettings | null;
}

const EMPTY: DispatchData = {
  user: null,
  orders: [],
  officers: [],
  sites: [],
  users: [],
  summary: NO_SUMMARY,
  settings: null,
};

interface LoadHooks {
  // The order open in the workspace when a load starts, and where its fresh detail goes.
  openId: MutableRefObject<string | null>;
  onDetail: (detail: DispatchDetail) => void;
  setError: (text: string) => void;
}

/**
 * Holds what the page shows from the service and reloads it on "Refresh", every 15 s, on
 * dispatch and officer events, and after each change (`changed`). A failed support request
 * keeps its last value.
 */
export function useDispatchLoads({ openId, onDetail, setError }: LoadHooks) {
  const [data, setData] = useState<DispatchData>(EMPTY);
  const [loading, setLoading] = useState(true);
  const user = useRef<UserOut | null>(null);
  const first = useRef(true);

  const supportLoad = async (me: UserOut | null) => {
    const [officers, sites, summary, settings, users] = await Promise.all([
      settle(apiJson<OfficerStatusOut[]>("/officers/status")),
      settle(apiJson<SiteOut[]>("/sites")),
      settle(apiJson<DispatchEscalationSummary>("/dispatch/escalations/summary")),
      settle(apiJson<EscalationSettings>("/dispatch/escalations/settings")),
      roleIn(COMMAND_ROLES, me?.role) ? settle(apiJson<UserOut[]>("/users")) : null,
    ]);
    return (held: DispatchData): DispatchData => ({
      ...held,
      officers: officers.ok ? officers.value : held.officers,
      sites: sites.ok ? sites.value : held.sites,
      summary: summary.ok ? summary.value : held.summary,
      settings: settings.ok ? settings.value : held.settings,
      users: users?.ok ? users.value : held.users,
    });
  };

  const load = async (): Promise<Applier> => {
    const firstLoad = first.current;
    first.current = false;
    if (firstLoad) {
      const me = await settle(apiJson<UserOut>("/auth/me"));
      if (!me.ok) {
        return () => {
          setError(failureText(me.failure, "Unable to load dispatch workspace."));
          setLoading(false);
        };
      }
      user.current = me.value;
    } else {
      setError("");
    }
    const me = user.current;
    const dispatchId = openId.current;
    const [list, support] = await Promise.all([settle(apiJson<DispatchOut[]>("/dispatch?limit=500")), supportLoad(me)]);
    const detail =
      list.ok && dispatchId ? await settle(apiJson<DispatchDetail>(apiPath`/dispatch/${dispatchId}`)) : null;
    return () => {
      setData((held) => {
        const next = support({ ...held, user: me });
        return list.ok ? { ...next, orders: list.value } : next;
      });
      if (!list.ok) {
        const fallback = firstLoad ? "Unable to load dispatch workspace." : "Unable to refresh dispatch operations.";
        setError(failureText(list.failure, fallback));
      } else if (detail && openId.current === dispatchId) {
        if (detail.ok) onDetail(detail.value);
        else setError(failureText(detail.failure, "Unable to load dispatch details."));
      }
      setLoading(false);
    };
  };

  const { reload, changed } = useReload(load, { spacingMs: EVENT_RELOAD_SPACING_MS });
  useEffect(() => {
    void reload();
  }, [reload]);
  useInterval(() => void reload(), POLL_MS);
  useRealtime((message) => {
    if (isDispatchEvent(message)) void reload();
  });

  const setSettings = (settings: EscalationSettings) => setData((held) => ({ ...held, settings }));
  return { ...data, loading, reload, changed, setSettings };
}
