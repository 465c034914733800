import { useCallback, useEffect, useRef, useState } from "react";
import { Notice, revealOf } from "../../components/Notice";
import { PageHeader } from "../../components/PageHeader";
import { TabRow } from "../../components/TabRow";
import { apiJson, apiPath, downloadAndSave, failureText } from "../../lib/api";
import { useDraft } from "../../lib/draft";
import { usePageActions } from "../../lib/pageActions";
import type { PostOut, RosterSettingsOut, ShiftDetailOut, ShiftOut } from "../../lib/records";
import { useReload } from "../../lib/reload";
import { BuildTab } from "./BuildTab";
import { CoverageTab } from "./CoverageTab";
import { PostsTab } from "./PostsTab";
import { RosterMetrics } from "./RosterMetrics";
import { SettingsTab } from "./SettingsTab";
import { ShiftDetail } from "./ShiftDetail";
import { ShiftList } from "./ShiftList";
import { loadRosterWorkspace, type RosterWorkspace } from "./rosterLoad";
import {
  NO_FILTERS,
  POST_FORM_DEFAULTS,
  buildFormDefaults,
  commandFormFrom,
  copyFormDefaults,
  isCommandRole,
  rosterTabs,
  settingsFormFrom,
  type CommandForm,
  type ListFilters,
  type RosterTab,
  type SettingsForm,
} from "./rosterModel";
import {
  commandUpdateBody,
  copyDayBody,
  createShiftsRequest,
  postCreateBody,
  requestOptions,
  settingsBody,
  shiftActionRequest,
  type ShiftAction,
} from "./rosterRequests";
import { actionSavedText, copiedText, createdText, postToggledText, rosterFigures } from "./rosterTexts";

const EMPTY: never[] = [];

const fetchDetail = (shiftId: string) => apiJson<ShiftDetailOut>(apiPath`/roster/${shiftId}`);
const postJson = <T,>(path: string, body: unknown) => apiJson<T>(path, { method: "POST", body: JSON.stringify(body) });

export default function RosterPage() {
  const [workspace, setWorkspace] = useState<RosterWorkspace | null>(null);
  const [tab, setTab] = useState<RosterTab>("schedule");
  const [filters, setFilters] = useState<ListFilters>(NO_FILTERS);
  const { error, success, answered, busy, setError, answerSuccess, run, attempt } = usePageActions();
  const [detail, setDetail] = useState<ShiftDetailOut | null>(null);
  const [commandForm, setCommandForm] = useState<CommandForm | null>(null);
  const [actionNote, setActionNote] = useState("");
  const [build, setBuild] = useState(() => buildFormDefaults(new Date()));
  const [copy, setCopy] = useState(() => copyFormDefaults(new Date()));
  const [postForm, setPostForm] = useState(POST_FORM_DEFAULTS);
  const settingsForm = useDraft<SettingsForm>();
  const resetSettingsForm = settingsForm.reset;

  const { reload, loading } = useReload(async () => {
    setError("");
    try {
      const loaded = await loadRosterWorkspace(filters, new Date());
      return () => {
        setWorkspace(loaded);
        // A load brings back the stored settings, over what was typed.
        resetSettingsForm(settingsFormFrom(loaded.settings));
        if (!isCommandRole(loaded.user.role)) setTab("schedule");
      };
    } catch (failure) {
      return () => setError(failureText(failure, "Unable to load roster workspace"));
    }
  });
  // Opening the page and every filter change.
  useEffect(() => {
    void reload();
  }, [filters, reload]);

  // Only the latest selection is shown: answers may come back in another order.
  const selection = useRef(0);
  const showDetail = useCallback(async (shiftId: string, ticket = ++selection.current) => {
    const next = await fetchDetail(shiftId);
    if (ticket !== selection.current) return;
    setDetail(next);
    setCommandForm(commandFormFrom(next.shift));
  }, []);
  const select = useCallback(
    // A failed selection keeps the one shown, silently.
    (shiftId: string) => void showDetail(shiftId).catch(() => undefined),
    [showDetail],
  );

  /** After a change of the selected shift: its line, the page reloaded, the shift read again (unless another was chosen meanwhile). */
  const afterShiftChange = async (shiftId: string, ticket: number, text: string) => {
    answerSuccess(text);
    setActionNote("");
    await reload();
    if (ticket === selection.current) await showDetail(shiftId, ticket);
  };

  const runShiftAction = (action: ShiftAction) => {
    if (!detail) return;
    const shiftId = detail.shift.shift_id;
    const request = shiftActionRequest(shiftId, action, actionNote);
    const ticket = selection.current;
    void run(
      async () => {
        await apiJson<ShiftOut>(request.path, requestOptions(request));
        await afterShiftChange(shiftId, ticket, actionSavedText(action));
      },
      "Roster action failed",
      "both",
    );
  };

  const saveCommandUpdate = () => {
    if (!detail || !commandForm) return;
    const shiftId = detail.shift.shift_id;
    const body = commandUpdateBody(commandForm, actionNote);
    const ticket = selection.current;
    void run(
      async () => {
        await apiJson<ShiftOut>(apiPath`/roster/${shiftId}`, { method: "PATCH", body: JSON.stringify(body) });
        await afterShiftChange(shiftId, ticket, "Command roster update saved.");
      },
      "Unable to update shift",
      "both",
    );
  };

  const createShifts = () => {
    const request = createShiftsRequest(build, workspace?.posts ?? EMPTY);
    const count = build.usernames.length;
    void run(
      async () => {
        await apiJson<unknown>(request.path, requestOptions(request));
        answerSuccess(createdText(count));
        await reload();
      },
      "Unable to create shift",
      "both",
    );
  };

  const copyDay = () => {
    const body = copyDayBody(copy);
    void run(
      async () => {
        const created = await postJson<ShiftOut[]>("/roster/copy-day", body);
        answerSuccess(copiedText(created.length, body.target_date));
        await reload();
      },
      "Unable to copy roster day",
      "both",
    );
  };

  const createPost = () => {
    const body = postCreateBody(postForm);
    void run(
      async () => {
        await postJson<PostOut>("/posts", body);
        setPostForm((form) => ({ ...form, postName: "", description: "" }));
        answerSuccess("Post created.");
        await reload();
      },
      "Unable to create post",
      "both",
    );
  };

  const togglePost = (target: PostOut) => {
    void run(async () => {
      await apiJson<PostOut>(apiPath`/posts/${target.post_id}`, {
        method: "PATCH",
        body: JSON.stringify({ active: !target.active }),
      });
      answerSuccess(postToggledText(target));
      await reload();
    }, "Unable to update post");
  };

  const saveSettings = () => {
    const sent = settingsForm.values;
    if (!sent) return;
    const body = settingsBody(sent);
    void run(async () => {
      const saved = await apiJson<RosterSettingsOut>("/roster/settings", { method: "PUT", body: JSON.stringify(body) });
      setWorkspace((held) => held && { ...held, settings: saved });
      settingsForm.saved(sent, settingsFormFrom(saved));
      answerSuccess("Roster settings saved.");
    }, "Unable to save settings");
  };

  const exportCsv = () => attempt(() => downloadAndSave("/roster/export/csv"), "Unable to export roster");

  const role = workspace?.user.role;
  const command = isCommandRole(role);
  const tabs = rosterTabs(role);
  const shown = tabs.some((offered) => offered.key === tab) ? tab : "schedule";
  const refresh = () => void reload();
  const sites = workspace?.sites ?? EMPTY;
  const posts = workspace?.posts ?? EMPTY;
  const officers = workspace?.officers ?? EMPTY;

  return (
    <>
      <PageHeader
        eyebrow="STAFFING AND COVERAGE"
        title="Shift Roster"
        description="Schedule officers, assign posts, monitor live coverage, and respond to staffing exceptions."
        actions={
          <div className="buttonrow">
            <button type="button" className="secondary" onClick={refresh}>
              Refresh
            </button>
            {command ? (
              <button type="button" className="secondary" onClick={() => void exportCsv()}>
                Export CSV
              </button>
            ) : null}
          </div>
        }
      />
      <Notice kind="success" text={success} reveal={revealOf(answered, "success")} />
      <Notice kind="error" text={error} reveal={revealOf(answered, "error")} />
      <div className="grid" aria-busy={loading || busy}>
        <RosterMetrics
          figures={rosterFigures(workspace?.summary ?? null, workspace?.coverage ?? EMPTY, workspace?.alerts ?? null)}
        />
        <TabRow
          className="workspace-tabs roster-tabs"
          label="Roster workspaces"
          tabs={tabs}
          active={shown}
          onChoose={setTab}
        />
        {shown === "schedule" ? (
          <div className="grid roster-layout">
            <ShiftList
              staff={role === "staff"}
              command={command}
              shifts={workspace?.shifts ?? EMPTY}
              filters={filters}
              onFilters={setFilters}
              sites={sites}
              officers={officers}
              selectedId={detail?.shift.shift_id ?? ""}
              onSelect={select}
            />
            <ShiftDetail
              detail={detail}
              command={command}
              busy={busy}
              actionNote={actionNote}
              onActionNote={setActionNote}
              onAction={runShiftAction}
              commandForm={commandForm}
              onCommandForm={setCommandForm}
              onCommandSave={saveCommandUpdate}
              officers={officers}
              sites={sites}
              posts={posts}
            />
          </div>
        ) : null}
        {shown === "coverage" ? <CoverageTab coverage={workspace?.coverage ?? EMPTY} onRefresh={refresh} /> : null}
        {shown === "posts" ? (
          <PostsTab
            busy={busy}
            posts={posts}
            sites={sites}
            onToggle={togglePost}
            form={postForm}
            onForm={setPostForm}
            onCreate={createPost}
          />
        ) : null}
        {shown === "build" ? (
          <BuildTab
            busy={busy}
            sites={sites}
            posts={posts}
            officers={officers}
            build={build}
            onBuild={setBuild}
            onCreate={createShifts}
            copy={copy}
            onCopy={setCopy}
            onCopyDay={copyDay}
          />
        ) : null}
        {shown === "settings" && settingsForm.values ? (
          <SettingsTab busy={busy} form={settingsForm.values} onForm={settingsForm.edit} onSave={saveSettings} />
        ) : null}
      </div>
    </>
  );
}
