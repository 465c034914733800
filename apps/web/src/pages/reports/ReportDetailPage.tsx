import { useEffect, useState } from "react";
import { Link, useSearchParams } from "react-router-dom";
import { EmptyState } from "../../components/EmptyState";
import { roleIn } from "../../components/frame/roles";
import { PageNotices } from "../../components/Notice";
import { PageHeader } from "../../components/PageHeader";
import { TabRow } from "../../components/TabRow";
import { apiJson, apiPath, downloadAndSave, failureText } from "../../lib/api";
import { usePageActions } from "../../lib/pageActions";
import { useRealtime } from "../../lib/realtime";
import type { ReportDetailOut, UserOut } from "../../lib/records";
import { EVENT_RELOAD_SPACING_MS, useReload } from "../../lib/reload";
import { uploadEvidence } from "./evidence";
import { REPORTS_CSV_NAME } from "./reportLists";
import { EvidenceTab } from "./EvidenceTab";
import { FullReportTab } from "./FullReportTab";
import { AuditTab, DeliveryTab } from "./RecordHistoryTabs";
import {
  ASSIGNERS,
  EDITORS,
  EVIDENCE_REMOVERS,
  headerDescription,
  uploadRefusal,
  workflowRequest,
  type WorkflowInputs,
} from "./reportDetail";
import { ReportSummary } from "./ReportSummary";
import { WorkflowForm } from "./WorkflowForm";

type TabKey = "report" | "workflow" | "evidence" | "history" | "delivery";

/** The report detail page at /report-detail?reportId=…; a new identifier is a new page. */
export default function ReportDetailPage() {
  const [query] = useSearchParams();
  const reportId = query.get("reportId") ?? "";
  return <ReportDetail key={reportId} reportId={reportId} created={(query.get("created") ?? "") !== ""} />;
}

function ReportDetail({ reportId, created }: { reportId: string; created: boolean }) {
  const known = reportId !== "";
  const [detail, setDetail] = useState<ReportDetailOut | null>(null);
  // A load clears and sets only its own failure: a reload that every realtime message starts
  // would otherwise wipe the refusal of the change the user has just tried.
  const [loadError, setLoadError] = useState("");
  const [me, setMe] = useState<UserOut | null>(null);
  const [users, setUsers] = useState<UserOut[]>([]);
  const [tab, setTab] = useState<TabKey>("report");
  const { error, success, answered, busy, setSuccess, answerError, answerSuccess, run, attempt } = usePageActions(
    created ? "Report created successfully." : "",
  );

  const { reload } = useReload(
    async () => {
      if (!known) return;
      setLoadError("");
      try {
        const answer = await apiJson<ReportDetailOut>(apiPath`/reports/${reportId}`);
        return () => setDetail(answer);
      } catch (failure) {
        return () => setLoadError(failureText(failure, "Unable to load report."));
      }
    },
    { spacingMs: EVENT_RELOAD_SPACING_MS },
  );

  useEffect(() => {
    if (!known) return;
    void reload();
    // Role groups and assignee choices; without them the page offers less, nothing fails.
    apiJson<UserOut>("/auth/me").then(setMe, () => {});
    apiJson<UserOut[]>("/users").then(setUsers, () => {});
  }, [known, reload]);

  useRealtime(() => void reload(), known);

  const role = me?.role;
  const editor = roleIn(EDITORS, role);
  const assigner = roleIn(ASSIGNERS, role);

  const exportReport = (format: "pdf" | "docx") =>
    attempt(
      () => downloadAndSave(apiPath`/reports/${reportId}/export/${format}`, `${reportId}.${format}`),
      "Export failed.",
    );
  const exportCsv = () => attempt(() => downloadAndSave("/reports/export/csv", REPORTS_CSV_NAME), "CSV export failed.");

  const saveWorkflow = (inputs: WorkflowInputs, files: File[]) => {
    if (!detail) return;
    // Refused before the follow-up goes out, so that a retry does not append it twice.
    const refusal = uploadRefusal(files);
    if (refusal !== "") {
      setSuccess("");
      answerError(refusal);
      return;
    }
    void run(
      async () => {
        const body = workflowRequest(inputs, detail.report, assigner);
        await apiJson(apiPath`/reports/${reportId}/follow-ups`, { method: "POST", body: JSON.stringify(body) });
        if (files.length > 0) await uploadEvidence(reportId, files);
        answerSuccess("Workflow, action history, and evidence were saved.");
        setTab("report");
        void reload();
      },
      "Unable to update report.",
      "both",
    );
  };

  const addEvidence = (files: File[]) => {
    const refusal = uploadRefusal(files);
    if (refusal !== "") return answerError(refusal);
    void attempt(async () => {
      await uploadEvidence(reportId, files);
      answerSuccess("Evidence uploaded.");
      void reload();
    }, "Upload failed");
  };

  return (
    <>
      <PageHeader
        eyebrow="PERMANENT OPERATIONAL RECORD"
        title={reportId || "Report detail"}
        description={detail ? headerDescription(detail.report) : "Loading complete report record…"}
        actions={
          <>
            <Link to="/reports" className="secondary">
              Back to reports
            </Link>
            <button type="button" className="secondary" onClick={() => void exportReport("pdf")}>
              PDF
            </button>
            <button type="button" className="secondary" onClick={() => void exportReport("docx")}>
              Word
            </button>
          </>
        }
      />
      <PageNotices error={error || loadError} success={success} answered={answered} />
      {detail === null ? (
        <section className="panel" aria-labelledby="report-loading-title">
          {loadError !== "" ? (
            <>
              <h2 id="report-loading-title">Report unavailable</h2>
              <p>{loadError}</p>
            </>
          ) : (
            <>
              <h2 id="report-loading-title">Loading report</h2>
              <p>Retrieving report, evidence, workflow, and audit history.</p>
            </>
          )}
        </section>
      ) : (
        <>
          <ReportSummary detail={detail} />
          <TabRow
            className="report-tabs"
            label="Report sections"
            active={tab}
            onChoose={setTab}
            tabs={[
              { key: "report", label: "Full report" },
              { key: "workflow", label: "Update workflow" },
              { key: "evidence", label: `Evidence (${detail.evidence.length})` },
              { key: "history", label: `Audit history (${detail.audit.length})` },
              { key: "delivery", label: `Email delivery (${detail.email_deliveries.length})` },
            ]}
          />
          {tab === "report" ? (
            <FullReportTab
              report={detail.report}
              onPdf={() => void exportReport("pdf")}
              onWord={() => void exportReport("docx")}
              onCsv={() => void exportCsv()}
            />
          ) : null}
          {tab === "workflow" ? (
            <section className="panel" aria-labelledby="workflow-title">
              <div className="toolbar">
                <div>
                  <h2 id="workflow-title">Workflow update</h2>
                  <p>
                    Append actions, record review notes, change workflow, and add new evidence. Every change is
                    permanent and audited.
                  </p>
                </div>
              </div>
              {editor ? (
                <WorkflowForm
                  report={detail.report}
                  assigner={assigner}
                  users={users}
                  busy={busy}
                  onSave={saveWorkflow}
                  onCancel={() => setTab("report")}
                />
              ) : (
                <EmptyState
                  title="Read-only access"
                  text="Your account can review this report but cannot alter its permanent workflow."
                />
              )}
            </section>
          ) : null}
          {tab === "evidence" ? (
            <EvidenceTab
              reportId={reportId}
              evidence={detail.evidence}
              canAdd={editor}
              canRemove={roleIn(EVIDENCE_REMOVERS, role)}
              onAdd={addEvidence}
              onRemoved={() => void reload()}
            />
          ) : null}
          {tab === "history" ? <AuditTab audit={detail.audit} /> : null}
          {tab === "delivery" ? <DeliveryTab deliveries={detail.email_deliveries} /> : null}
        </>
      )}
    </>
  );
}
