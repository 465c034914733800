import { memo } from "react";
import { Link } from "react-router-dom";
import { StatusBadge } from "../../components/StatusBadge";
import type { ReportOut } from "../../lib/records";
import { reportDetailPath, riskClass } from "./reportLists";

interface ReportEntryProps {
  report: ReportOut;
  overdue: boolean;
  className: string;
  line: string;
  openText: string;
}

/**
 * One report of a list, as a link to its detail page. Kept while its props stay the same, so a
 * search keystroke redraws only the entries that come or go.
 */
export const ReportEntry = memo(function ReportEntry({ report, overdue, className, line, openText }: ReportEntryProps) {
  return (
    <Link to={reportDetailPath(report.report_id)} className={className}>
      <div>
        <div className="record-title-row">
          <h3>
            {report.report_id} · {report.category || "Operational report"}
          </h3>
          {overdue ? <StatusBadge value="Overdue" compact /> : null}
          <span className={riskClass("risk-chip", report.risk)}>Risk {report.risk}</span>
        </div>
        <p>{report.comments}</p>
        <small>{line}</small>
      </div>
      <div className="record-status-stack">
        <StatusBadge value={report.status} />
        <small>{openText}</small>
      </div>
    </Link>
  );
});
