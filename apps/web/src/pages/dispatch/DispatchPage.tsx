import { useMemo, useRef, useState } from "react";
import { Link } from "react-router-dom";
import { COMMAND_ROLES, roleIn, SETTINGS_EDITORS } from "../../components/frame/roles";
import { PageNotices } from "../../components/Notice";
import { PageHeader } from "../../components/PageHeader";
import { TabRow } from "../../components/TabRow";
import { apiJson, apiPath, downloadAndSave, failureText } from "../../lib/api";
import { useDraft } from "../../lib/draft";
import type { Answer } from "../../lib/notices";
import { usePageActions } from "../../lib/pageActions";
import type {
  DispatchAssignmentCheckOut,
  DispatchEscalationSettingsUpdate,
  DispatchOut,
  DispatchUpdate,
} from "../../lib/records";
import { ActiveBoard } from "./ActiveBoard";
import type { CardActions } from "./CardList";
import { DispatchCreateForm } from "./DispatchCreateForm";
import { DispatchHistory } from "./DispatchHistory";
import { DispatchMetrics } from "./DispatchMetrics";
import { OfficerStatusBoard } from "./OfficerStatusBoard";
import { OrderWorkspace, type WorkspaceInputs } from "./OrderWorkspace";
import { activeOrders, finishedOrders, NO_FILTERS, statusByUser, timerAlerts, type BoardFilters } from "./orders";
import { assignmentCheckPath, createBody, reassignBody, statusBody, type CreateInputs } from "./requests";
import { TimerAlerts } from "./TimerAlerts";
import { TimerSettingsEditor } from "./TimerSettingsEditor";
import type { DispatchDetail, EscalationSettings } from "./types";
import { useDispatchLoads } from "./useDispatchLoads";
import { dispatchStatusValues } from "../../lib/api-schema";
import { word } from "../../lib/vocabulary";

type TabKey = "active" | "officers" | "alerts" | "history" | "settings";

const moved = (answer: DispatchOut) => `${answer.dispatch_id} moved to ${answer.status}.`;

const NO_INPUTS: WorkspaceInputs = { note: "", reassignTo: "", overrideReason: "", acknowledgementNote: "" };

// The workspace inputs as an order fills them when it is opened.
const inputsOf = (order: DispatchOut): WorkspaceInputs => ({
  ...NO_INPUTS,
  note: order.response_note,
  reassignTo: order.assigned_to,
});

// Opening an order after a change of it: the change's body carried `sent`.
interface Refill {
  sent: Partial<WorkspaceInputs>;
}

/** The dispatch board at /dispatch, with the create form, the order workspace and the timer settings. */
export default function DispatchPage() {
  const { error, success, answered, busy, setError, answerError, answerSuccess, run, attempt } = usePageActions();
  const [tab, setTab] = useState<TabKey>("active");
  const [filters, setFilters] = useState<BoardFilters>(NO_FILTERS);
  const [createOpen, setCreateOpen] = useState(false);
  const [detail, setDetail] = useState<DispatchDetail | null>(null);
  const workspaceInputs = useDraft(NO_INPUTS);
  const inputs = workspaceInputs.values ?? NO_INPUTS;
  // A new object each time the user opens an order: the workspace then comes into view.
  const [opened, setOpened] = useState<Answer | null>(null);
  const [lastCheck, setLastCheck] = useState<DispatchAssignmentCheckOut | null>(null);
  const openId = useRef<string | null>(null);
  const openingId = useRef<string | null>(null);

  const data = useDispatchLoads({ openId, onDetail: setDetail, setError });
  const { user, orders, officers, sites, users, summary, settings } = data;
  const command = roleIn(COMMAND_ROLES, user?.role);
  const statuses = useMemo(() => statusByUser(officers), [officers]);
  const active = activeOrders(orders);
  const alerts = timerAlerts(orders);

  /**
   * Shows an order in the workspace: one the user opens comes into view with every input filled
   * from it; after a change of the open order (`refill`) the inputs typed since are kept.
   */
  const openOrder = async (dispatchId: string, refill?: Refill) => {
    setError("");
    openingId.current = dispatchId;
    try {
      const answer = await apiJson<DispatchDetail>(apiPath`/dispatch/${dispatchId}`);
      if (openingId.current !== dispatchId) return;
      openId.current = dispatchId;
      setDetail(answer);
      if (refill) workspaceInputs.saved(refill.sent, inputsOf(answer.order));
      else {
        workspaceInputs.reset(inputsOf(answer.order));
        setOpened({ kind: "success" });
      }
      setLastCheck(null);
    } catch (failure) {
      if (openingId.current === dispatchId) answerError(failureText(failure, "Unable to load dispatch details."));
    }
  };

  const closeOrder = () => {
    openId.current = null;
    openingId.current = null;
    setDetail(null);
  };

  const checkAssignment = async (username: string, excludingDispatchId = "") => {
    if (!username || !command) {
      setLastCheck(null);
      return;
    }
    try {
      setLastCheck(await apiJson<DispatchAssignmentCheckOut>(assignmentCheckPath(username, excludingDispatchId)));
    } catch (failure) {
      setLastCheck({
        username,
        available_without_override: false,
        issues: [failureText(failure, "Unable to check availability")],
      });
    }
  };

  /**
   * One PATCH of an order; `sent` names the workspace inputs its body carried. The order, when
   * open, is opened again: its inputs show the stored order, except what was typed since.
   */
  const updateOrder = (
    dispatchId: string,
    body: DispatchUpdate,
    successText: (answer: DispatchOut) => string,
    sent: Partial<WorkspaceInputs> = {},
  ) =>
    run(
      async () => {
        const answer = await apiJson<DispatchOut>(apiPath`/dispatch/${dispatchId}`, {
          method: "PATCH",
          body: JSON.stringify(body),
        });
        answerSuccess(successText(answer));
        await data.changed();
        // An order not open stays closed.
        if (openId.current === dispatchId) await openOrder(dispatchId, { sent });
      },
      "Unable to update dispatch order.",
      "both",
    );

  const moveOrder = (dispatchId: string, status: string) => {
    const body = statusBody(status, inputs.note, workspaceInputs.filled?.note ?? "");
    void updateOrder(dispatchId, body, moved, "response_note" in body ? { note: inputs.note } : {});
  };

  const issueOrder = (form: CreateInputs) =>
    run(
      async () => {
        const created = await apiJson<DispatchOut>("/dispatch", {
          method: "POST",
          body: JSON.stringify(createBody(form)),
        });
        answerSuccess(`${created.dispatch_id} issued to ${created.assigned_to}.`);
        setLastCheck(null);
        setCreateOpen(false);
        await data.changed();
        await openOrder(created.dispatch_id);
      },
      "Unable to issue dispatch order.",
      "both",
    );

  const acknowledge = (dispatchId: string) => {
    const note = inputs.acknowledgementNote;
    return run(
      async () => {
        const answer = await apiJson<DispatchDetail>(apiPath`/dispatch/${dispatchId}/acknowledge-escalation`, {
          method: "POST",
          body: JSON.stringify({ note }),
        });
        if (openId.current === dispatchId) setDetail(answer);
        answerSuccess(`${dispatchId} escalation acknowledged.`);
        workspaceInputs.saved({ acknowledgementNote: note }, { acknowledgementNote: "" });
        await data.changed();
      },
      "Unable to acknowledge escalation.",
      "none",
    );
  };

  const saveSettings = async (body: DispatchEscalationSettingsUpdate): Promise<EscalationSettings | null> => {
    const saved = await run(
      async () => {
        const stored = await apiJson<EscalationSettings>("/dispatch/escalations/settings", {
          method: "PUT",
          body: JSON.stringify(body),
        });
        data.setSettings(stored);
        answerSuccess("Dispatch escalation settings saved.");
        await data.changed();
        return stored;
      },
      "Unable to save escalation settings.",
      "none",
    );
    return saved ?? null;
  };

  const exportHistory = () =>
    attempt(() => downloadAndSave("/dispatch/export/csv"), "Unable to export dispatch history.");

  // The cards' callbacks stay the same functions across renders, so memoised cards are drawn
  // again only when their own order, officer or the busy flag changes.
  const latest = useRef({ openOrder, updateOrder });
  latest.current = { openOrder, updateOrder };
  const cardActions: CardActions = useMemo(
    () => ({
      statuses,
      busy,
      onOpen: (dispatchId) => void latest.current.openOrder(dispatchId),
      onStatus: (dispatchId, status) =>
        void latest.current.updateOrder(dispatchId, { status: word(dispatchStatusValues, status) }, moved),
    }),
    [statuses, busy],
  );

  const tabs = [
    { key: "active" as const, label: "Active board" },
    { key: "officers" as const, label: "Officer status" },
    { key: "alerts" as const, label: `Timer alerts (${summary.total})` },
    { key: "history" as const, label: "History" },
    { key: "settings" as const, label: "Timer settings" },
  ];

  return (
    <>
      <PageHeader
        eyebrow="REAL-TIME OPERATIONS"
        title="Live Dispatch"
        description="Issue assignments, manage officer availability, enforce response timers, and preserve the complete operational record."
        actions={
          <div className="buttonrow">
            <Link className="secondary" to="/gps">
              Live GPS map
            </Link>
            <button type="button" className="secondary" onClick={() => void data.reload()}>
              Refresh
            </button>
            {command ? (
              <button type="button" className="primary" onClick={() => setCreateOpen((open) => !open)}>
                {createOpen ? "Close form" : "Create dispatch"}
              </button>
            ) : null}
          </div>
        }
      />
      <PageNotices error={error} success={success} answered={answered} />
      <DispatchMetrics active={active} summary={summary} officers={officers} />
      <TabRow className="workspace-tabs" label="Dispatch workspaces" tabs={tabs} active={tab} onChoose={setTab} />
      {createOpen && command ? (
        <DispatchCreateForm
          sites={sites}
          users={users}
          statuses={statuses}
          lastCheck={lastCheck}
          busy={busy}
          onChooseOfficer={(username) => void checkAssignment(username)}
          onSubmit={(form) => void issueOrder(form)}
          onCancel={() => setCreateOpen(false)}
        />
      ) : null}
      {detail ? (
        <OrderWorkspace
          detail={detail}
          inputs={inputs}
          opened={opened}
          onInput={workspaceInputs.edit}
          command={command}
          busy={busy}
          users={users}
          statuses={statuses}
          lastCheck={lastCheck}
          onClose={closeOrder}
          onStatus={(status) => moveOrder(detail.order.dispatch_id, status)}
          onSaveNote={() =>
            void updateOrder(
              detail.order.dispatch_id,
              { response_note: inputs.note },
              (answer) => `${answer.dispatch_id} response note saved.`,
              { note: inputs.note },
            )
          }
          onAcknowledge={() => void acknowledge(detail.order.dispatch_id)}
          onChooseOfficer={(username) => void checkAssignment(username, detail.order.dispatch_id)}
          onReassign={() =>
            void updateOrder(
              detail.order.dispatch_id,
              reassignBody(inputs.reassignTo, inputs.overrideReason),
              (answer) => `${answer.dispatch_id} reassigned to ${inputs.reassignTo}.`,
              { reassignTo: inputs.reassignTo, overrideReason: inputs.overrideReason },
            )
          }
        />
      ) : null}
      {tab === "active" ? (
        <ActiveBoard
          orders={orders}
          sites={sites}
          loading={data.loading}
          filters={filters}
          onFilters={setFilters}
          actions={cardActions}
        />
      ) : null}
      {tab === "officers" ? <OfficerStatusBoard officers={officers} /> : null}
      {tab === "alerts" ? <TimerAlerts alerts={alerts} actions={cardActions} /> : null}
      {tab === "history" ? (
        <DispatchHistory
          orders={[...active, ...finishedOrders(orders)]}
          onOpen={(dispatchId) => void openOrder(dispatchId)}
          onExport={() => void exportHistory()}
        />
      ) : null}
      {tab === "settings" && settings ? (
        <TimerSettingsEditor
          settings={settings}
          canEdit={roleIn(SETTINGS_EDITORS, user?.role)}
          busy={busy}
          onSave={saveSettings}
        />
      ) : null}
    </>
  );
}
