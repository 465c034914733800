import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { PageHeader } from "../../components/PageHeader";
import { editing } from "../../components/form";
import { PageNotices } from "../../components/Notice";
import { TabPanel, TabRow } from "../../components/TabRow";
import { MANAGERS_AND_REVIEWERS, roleIn } from "../../components/frame/roles";
import { apiJson, apiPath, downloadAndSave, failureText } from "../../lib/api";
import { usePageActions } from "../../lib/pageActions";
import type { EndOfShiftDetailOut, EndOfShiftOut, EndOfShiftPreviewOut, SiteOut, UserOut } from "../../lib/records";
import { useReload } from "../../lib/reload";
import { ActivityPreview } from "./ActivityPreview";
import { FALLBACK, PREVIEW_DONE, emailResultText, reviewedText, submittedText } from "./messages";
import { PassDownForm } from "./PassDownForm";
import { defaultWindowForm, dispatcherChoices, previewRequest, shiftRequest, type WindowForm } from "./shiftRequest";
import { ShiftSummaryDetail } from "./ShiftSummaryDetail";
import { ShiftWindowPanel } from "./ShiftWindowPanel";
import { SummaryList } from "./SummaryList";

type TabKey = "create" | "history";

/** What one load brings, replaced only all together. */
interface Workspace {
  user: UserOut;
  sites: SiteOut[];
  users: UserOut[];
  summaries: EndOfShiftOut[];
}

const NO_SITES: SiteOut[] = [];
const NO_SUMMARIES: EndOfShiftOut[] = [];

const post = (body: unknown): RequestInit => ({ method: "POST", body: JSON.stringify(body) });

export default function EndOfShiftPage() {
  const [form, setForm] = useState<WindowForm>(() => defaultWindowForm(new Date()));
  const [workspace, setWorkspace] = useState<Workspace | null>(null);
  const [preview, setPreview] = useState<EndOfShiftPreviewOut | null>(null);
  const [detail, setDetail] = useState<EndOfShiftDetailOut | null>(null);
  const [tab, setTab] = useState<TabKey>("create");
  const { error, success, answered, busy, setError, answerSuccess, run, attempt } = usePageActions();
  // Answers that replace the opened summary count here; only the latest request's answer shows.
  const detailRequest = useRef(0);
  // A new object each time the user opens a summary from the list, for its review box to come
  // into view; after a submit the notice answers the action instead.
  const [reviewReveal, setReviewReveal] = useState<object | null>(null);

  const { reload, changed } = useReload(async () => {
    try {
      const [user, sites, users, summaries] = await Promise.all([
        apiJson<UserOut>("/auth/me"),
        apiJson<SiteOut[]>("/sites"),
        apiJson<UserOut[]>("/users"),
        apiJson<EndOfShiftOut[]>("/end-of-shift"),
      ]);
      return () => {
        setWorkspace({ user, sites, users, summaries });
        if (user.role === "dispatcher") setForm((current) => ({ ...current, dispatcher: user.username }));
      };
    } catch (failure) {
      return () => setError(failureText(failure, FALLBACK.load));
    }
  });
  useEffect(() => {
    void reload();
  }, [reload]);

  const change = useMemo(() => editing(setForm), []);

  const runPreview = () =>
    run(async () => {
      const body = previewRequest(shiftRequest(form));
      setPreview(await apiJson<EndOfShiftPreviewOut>("/end-of-shift/preview", post(body)));
      answerSuccess(PREVIEW_DONE);
    }, FALLBACK.preview);

  const openSummary = useCallback(
    (id: string, fromList = false) => {
      const request = ++detailRequest.current;
      return run(async () => {
        try {
          const answer = await apiJson<EndOfShiftDetailOut>(apiPath`/end-of-shift/${id}`);
          if (request !== detailRequest.current) return;
          setDetail(answer);
          setReviewReveal(fromList ? {} : null);
        } catch (failure) {
          // Only the latest request's failure shows.
          if (request === detailRequest.current) throw failure;
        }
      }, FALLBACK.open);
    },
    [run],
  );
  const openFromList = useCallback((id: string) => void openSummary(id, true), [openSummary]);

  const submit = () =>
    run(async () => {
      const created = await apiJson<EndOfShiftOut>("/end-of-shift", post(shiftRequest(form)));
      answerSuccess(submittedText(created.shift_report_id));
      setPreview(null);
      await changed();
      setTab("history");
      await openSummary(created.shift_report_id);
    }, FALLBACK.submit);

  /**
   * A change of the opened summary whose answer is its new detail; the list loads again after
   * it. Answers the changed summary, or null when the change failed.
   */
  const changeOpened = async (
    path: string,
    options: RequestInit,
    done: (answer: EndOfShiftDetailOut) => string,
    fallback: string,
  ): Promise<EndOfShiftOut | null> => {
    const request = ++detailRequest.current;
    const changedReport = await run(
      async () => {
        const answer = await apiJson<EndOfShiftDetailOut>(path, options);
        if (request === detailRequest.current) setDetail(answer);
        answerSuccess(done(answer));
        await changed();
        return answer.report;
      },
      fallback,
      "none",
    );
    return changedReport ?? null;
  };

  const openedId = detail?.report.shift_report_id;

  const saveReview = async (status: string, notes: string) => {
    if (openedId === undefined) return null;
    return changeOpened(
      apiPath`/end-of-shift/${openedId}/review`,
      { method: "PATCH", body: JSON.stringify({ status, review_notes: notes }) },
      () => reviewedText(status),
      FALLBACK.review,
    );
  };

  const sendEmail = () => {
    if (openedId === undefined) return;
    void changeOpened(
      apiPath`/end-of-shift/${openedId}/email`,
      { method: "POST" },
      (answer) => emailResultText(answer.report.email_status),
      FALLBACK.email,
    );
  };

  const downloadPdf = () => {
    if (openedId === undefined) return;
    void attempt(() => downloadAndSave(apiPath`/end-of-shift/${openedId}/export/pdf`), FALLBACK.pdf);
  };

  const users = workspace?.users;
  const dispatchers = useMemo(() => dispatcherChoices(users ?? []), [users]);
  const summaries = workspace?.summaries ?? NO_SUMMARIES;
  const role = workspace?.user.role;

  return (
    <>
      <PageHeader
        eyebrow="SHIFT HANDOFF"
        title="End of Shift"
        description="Preserve dispatch activity, staffing snapshots, pass-down notes, management review, PDF records, and delivery history."
        actions={
          <button type="button" className="secondary" onClick={() => void reload()}>
            Refresh
          </button>
        }
      />
      <PageNotices error={error} success={success} answered={answered} />
      <TabRow
        className="tab-row roster-tabs"
        label="End-of-shift views"
        tabs={[
          { key: "create", label: "Create summary" },
          { key: "history", label: `Submitted summaries ${summaries.length}` },
        ]}
        active={tab}
        onChoose={setTab}
      />
      {/* Both tabs stay mounted: the create tab keeps its preview, and switching redraws nothing. */}
      <TabPanel label="Create summary" shown={tab === "create"}>
        <ShiftWindowPanel
          form={form}
          onChange={change}
          dispatchers={dispatchers}
          dispatcherLocked={role === "dispatcher"}
          sites={workspace?.sites ?? NO_SITES}
          busy={busy}
          onPreview={() => void runPreview()}
        />
        {preview ? (
          <ActivityPreview preview={preview} />
        ) : (
          <div className="info-notice notice">
            Select the shift window and choose <strong>Refresh activity preview</strong> before submitting.
          </div>
        )}
        <PassDownForm
          form={form}
          onChange={change}
          busy={busy}
          canSubmit={preview !== null}
          onSubmit={() => void submit()}
          onPreview={() => void runPreview()}
        />
      </TabPanel>
      <TabPanel label="Submitted summaries" shown={tab === "history"}>
        <div className="grid eos-history-layout">
          <SummaryList summaries={summaries} selectedId={openedId} onOpen={openFromList} />
          <ShiftSummaryDetail
            detail={detail}
            busy={busy}
            reviewer={roleIn(MANAGERS_AND_REVIEWERS, role)}
            reviewReveal={reviewReveal}
            onDownloadPdf={downloadPdf}
            onSendEmail={sendEmail}
            onSaveReview={saveReview}
          />
        </div>
      </TabPanel>
    </>
  );
}
