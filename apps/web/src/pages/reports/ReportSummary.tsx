import { StatusBadge } from "../../components/StatusBadge";
import type { ReportDetailOut } from "../../lib/records";
import { dueSummary, shownMoment } from "./reportDetail";
import { riskClass } from "./reportLists";

/** The strip of six facts above the tabs. */
export function ReportSummary({ detail }: { detail: ReportDetailOut }) {
  const { report } = detail;
  const due = dueSummary(report);
  return (
    <section className="report-summary-strip" aria-label="Report summary">
      <div>
        <small>STATUS</small>
        <div>
          <StatusBadge value={report.status} />
        </div>
      </div>
      <div>
        <small>RISK</small>
        <div className={riskClass("risk-number", report.risk)}>{report.risk}</div>
      </div>
      <div>
        <small>OBSERVED</small>
        <div>{shownMoment(report.occurred_at)}</div>
      </div>
      <div>
        <small>ASSIGNED</small>
        <div>{report.assigned_to || "Unassigned"}</div>
      </div>
      <div>
        <small>DUE</small>
        <div className={due.overdue ? "overdue-text" : undefined}>{due.text}</div>
      </div>
      <div>
        <small>EVIDENCE</small>
        <div>{detail.evidence.length}</div>
      </div>
    </section>
  );
}
