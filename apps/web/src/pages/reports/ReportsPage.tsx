import { useState } from "react";
import { Link } from "react-router-dom";
import { EmptyState } from "../../components/EmptyState";
import { onValue } from "../../components/form";
import { PageNotices } from "../../components/Notice";
import { PageHeader } from "../../components/PageHeader";
import { downloadAndSave, failureText } from "../../lib/api";
import { isOverdue } from "../../lib/overdue";
import { ReportCounters } from "./ReportCounters";
import { ReportEntry } from "./ReportEntry";
import {
  ALL_STATUSES,
  REPORTS_CSV_NAME,
  REPORT_STATUSES,
  csvExportPath,
  directoryCounters,
  directoryLine,
  directoryReports,
} from "./reportLists";
import { useReportList } from "./useReportList";

/** The report directory at /reports. */
export default function ReportsPage() {
  const { reports, error, setError, reload } = useReportList("Unable to load reports.");
  const [search, setSearch] = useState("");
  const [status, setStatus] = useState<string>(ALL_STATUSES);
  const now = new Date();
  const shown = directoryReports(reports, status, search);

  const exportCsv = () =>
    downloadAndSave(csvExportPath(status), REPORTS_CSV_NAME).catch((failure: unknown) =>
      setError(failureText(failure, "CSV export failed.")),
    );

  return (
    <>
      <PageHeader
        eyebrow="INCIDENT RECORDS"
        title="Reports"
        description="Search, review, export, assign, and close permanent operational records."
        actions={
          <>
            <button type="button" className="secondary" onClick={() => void exportCsv()}>
              Export CSV
            </button>
            <Link to="/reports/new" className="primary">
              Create report
            </Link>
          </>
        }
      />
      <PageNotices error={error} />
      <ReportCounters counters={directoryCounters(reports, now)} />
      <section className="panel" aria-labelledby="report-directory-title">
        <div className="toolbar">
          <div>
            <h2 id="report-directory-title">Report directory</h2>
            <p>
              {shown.length} of {reports.length} records shown. Select a report to open its complete record, evidence,
              workflow, and audit trail.
            </p>
          </div>
          <button type="button" className="secondary" onClick={() => void reload()}>
            Refresh
          </button>
        </div>
        <div className="directory-tools">
          <input
            type="search"
            aria-label="Search reports"
            placeholder="Search report ID, site, category, narrative, action, or person…"
            value={search}
            onChange={onValue(setSearch)}
          />
          <select aria-label="Status filter" value={status} onChange={onValue(setStatus)}>
            {[ALL_STATUSES, ...REPORT_STATUSES].map((choice) => (
              <option key={choice}>{choice}</option>
            ))}
          </select>
        </div>
        <div className="records report-directory">
          {shown.map((report) => (
            <ReportEntry
              key={report.report_id}
              report={report}
              overdue={isOverdue(report, now)}
              className="record report-record-link"
              line={directoryLine(report)}
              openText="Open record →"
            />
          ))}
          {shown.length === 0 ? (
            <EmptyState title="No matching reports" text="Change the search or status filter." />
          ) : null}
        </div>
      </section>
    </>
  );
}
