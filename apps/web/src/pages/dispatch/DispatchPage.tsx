import { useMemo, useRef, useState } from "react";
import { Link } from "react-router-dom";
import { COMMAND_ROLES, roleIn, SETTINGS_EDITORS } from "../../components/frame/roles";
import { PageNotices } from "../../components/Notice";
import { PageHeader } from "../../components/PageHeader";
import { TabRow } from "../../components/TabRow";
import { apiDownload, apiJson, apiPath, failureText, saveDownload } from "../../lib/api";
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

/** The dispatch board at /dispatch, with the create form, the order workspace and the timer settings. */
export default function DispatchPage() {
  const [error, setError] = useState("");
  const [success, setSuccess] = useState("");
  const [busy, setBusy] = useState(false);
  const [tab, setTab] = useState<TabKey>("active");
  const [filters, setFilters] = useState<BoardFilters>(NO_FILTERS);
  const [createOpen, setCreateOpen] = useState(false);
  const [detail, setDetail] = useState<DispatchDetail | null>(null);
  const [inputs, setInputs] = useState<WorkspaceInputs>(NO_INPUTS);
  // The response note as it stood when the order was opened: a status step sends the note
  // only when the input has been edited since.
  const [noteWhenOpened, setNoteWhenOpened] = useState("");
  const [lastCheck, setLastCheck] = useState<DispatchAssignmentCheckOut | null>(null);
  const openId = useRef<string | null>(null);
  const openingId = useRef<string | null>(null);

  const data = useDispatchLoads({ openId, onDetail: setDetail, setError });
  const { user, orders, officers, sites, users, summary, settings } = data;
  const command = roleIn(COMMAND_ROLES, user?.role);
  const statuses = useMemo(() => statusByUser(officers), [officers]);
  const active = activeOrders(orders);
  const alerts = timerAlerts(orders);

  const openOrder = async (dispatchId: string) => {
    setError("");
    openingId.current = dispatchId;
    try {
      const opened = await apiJson<DispatchDetail>(apiPath`/dispatch/${dispatchId}`);
      if (openingId.current !== dispatchId) return;
      openId.current = dispatchId;
      setDetail(opened);
      setInputs({ ...NO_INPUTS, note: opened.order.response_note, reassignTo: opened.order.assigned_to });
      setNoteWhenOpened(opened.order.response_note);
      setLastCheck(null);
    } catch (failure) {
      if (openingId.current === dispatchId) setError(failureText(failure, "Unable to load dispatch details."));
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

  // One change at a time: marks busy, runs it, shows its failure or "Unable to …".
  const runChange = async (fallback: string, change: () => Promise<void>, clearNotices = true) => {
    setBusy(true);
    if (clearNotices) {
      setError("");
      setSuccess("");
    }
    try {
      await change();
    } catch (failure) {
      setError(failureText(failure, fallback));
    } finally {
      setBusy(false);
    }
  };

  const updateOrder = (dispatchId: string, body: DispatchUpdate, successText: (answer: DispatchOut) => string) =>
    runChange("Unable to update dispatch order.", async () => {
      const answer = await apiJson<DispatchOut>(apiPath`/dispatch/${dispatchId}`, {
        method: "PATCH",
        body: JSON.stringify(body),
      });
      setSuccess(successText(answer));
      await data.changed();
      // Opening again resets the workspace's inputs; an order not open stays closed.
      if (openId.current === dispatchId) await openOrder(dispatchId);
    });

  const issueOrder = (form: CreateInputs) =>
    runChange("Unable to issue dispatch order.", async () => {
      const created = await apiJson<DispatchOut>("/dispatch", { method: "POST", body: JSON.stringify(createBody(form)) });
      setSuccess(`${created.dispatch_id} issued to ${created.assigned_to}.`);
      setLastCheck(null);
      setCreateOpen(false);
      await data.changed();
      await openOrder(created.dispatch_id);
    });

  const acknowledge = (dispatchId: string) =>
    runChange(
      "Unable to acknowledge escalation.",
      async () => {
        const answer = await apiJson<DispatchDetail>(apiPath`/dispatch/${dispatchId}/acknowledge-escalation`, {
          method: "POST",
          body: JSON.stringify({ note: inputs.acknowledgementNote }),
        });
        if (openId.current === dispatchId) setDetail(answer);
        setSuccess(`${dispatchId} escalation acknowledged.`);
        setInputs((held) => ({ ...held, acknowledgementNote: "" }));
        await data.changed();
      },
      false,
    );

  const saveSettings = (body: DispatchEscalationSettingsUpdate) =>
    runChange(
      "Unable to save escalation settings.",
      async () => {
        const saved = await apiJson<EscalationSettings>("/dispatch/escalations/settings", {
          method: "PUT",
          body: JSON.stringify(body),
        });
        data.setSettings(saved);
        setSuccess("Dispatch escalation settings saved.");
        await data.changed();
      },
      false,
    );

  const exportHistory = async () => {
    try {
      const file = await apiDownload("/dispatch/export/csv");
      saveDownload(file.bytes, file.filename);
    } catch (failure) {
      setError(failureText(failure, "Unable to export dispatch history."));
    }
  };

  // The cards' callbacks stay the same functions across renders, so memoised cards are drawn
  // again only when their own order, officer or the busy flag changes.
  const latest = useRef({ openOrder, updateOrder });
  latest.current = { openOrder, updateOrder };
  const cardActions: CardActions = useMemo(
    () => ({
      statuses,
      busy,
      onOpen: (dispatchId) => void latest.current.openOrder(dispatchId),
      onStatus: (dispatchId, status) => void latest.current.updateOrder(dispatchId, { status: word(dispatchStatusValues, status) }, moved),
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
      <PageNotices error={error} success={success} />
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
          onInput={(field, value) => setInputs((held) => ({ ...held, [field]: value }))}
          command={command}
          busy={busy}
          users={users}
          statuses={statuses}
          lastCheck={lastCheck}
          onClose={closeOrder}
          onStatus={(status) =>
            void updateOrder(detail.order.dispatch_id, statusBody(status, inputs.note, noteWhenOpened), moved)
          }
          onSaveNote={() =>
            void updateOrder(
              detail.order.dispatch_id,
              { response_note: inputs.note },
              (answer) => `${answer.dispatch_id} response note saved.`,
            )
          }
          onAcknowledge={() => void acknowledge(detail.order.dispatch_id)}
          onChooseOfficer={(username) => void checkAssignment(username, detail.order.dispatch_id)}
          onReassign={() =>
            void updateOrder(
              detail.order.dispatch_id,
              reassignBody(inputs.reassignTo, inputs.overrideReason),
              (answer) => `${answer.dispatch_id} reassigned to ${inputs.reassignTo}.`,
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
