import { useState } from "react";
import { EmptyState } from "../../components/EmptyState";
import { onValue } from "../../components/form";
import { PageNotices } from "../../components/Notice";
import { PageHeader } from "../../components/PageHeader";
import { isOverdue } from "../../lib/overdue";
import { ReportCounters } from "./ReportCounters";
import { ReportEntry } from "./ReportEntry";
import { QUEUE_VIEWS, queueCounters, queueLine, queueReports, type QueueView } from "./reportLists";
import { useReportList } from "./useReportList";

/** The follow-up queue at /follow-up. */
export default function FollowUpQueuePage() {
  const { reports, error, reload } = useReportList("Unable to load follow-up queue.");
  const [view, setView] = useState<QueueView>("Active");
  const [search, setSearch] = useState("");
  const now = new Date();
  const queued = queueReports(reports, view, search, now);

  return (
    <>
      <PageHeader
        eyebrow="CASE MANAGEMENT"
        title="Follow-Up Queue"
        description="Open complete assigned, active, and overdue records and work them through resolution and closure."
        actions={
          <button type="button" className="secondary" onClick={() => void reload()}>
            Refresh
          </button>
        }
      />
      <PageNotices error={error} />
      <ReportCounters counters={queueCounters(reports, now)} />
      <section className="panel" aria-labelledby="follow-up-records-title">
        <h2 className="visually-hidden" id="follow-up-records-title">
          Follow-up records
        </h2>
        <div className="queue-tools">
          <div className="filter-row" role="group" aria-label="Queue view">
            {QUEUE_VIEWS.map((choice) => (
              <button
                key={choice}
                type="button"
                className={choice === view ? "filter-chip active" : "filter-chip"}
                aria-pressed={choice === view}
                onClick={() => setView(choice)}
              >
                {choice}
              </button>
            ))}
          </div>
          <input
            type="search"
            aria-label="Search follow-up queue"
            placeholder="Search follow-up queue…"
            value={search}
            onChange={onValue(setSearch)}
          />
        </div>
        <div className="records">
          {queued.map((report) => (
            <ReportEntry
              key={report.report_id}
              report={report}
              overdue={isOverdue(report, now)}
              className="record followup-record report-record-link"
              line={queueLine(report)}
              openText="Review and update →"
            />
          ))}
          {queued.length === 0 ? (
            <EmptyState title="No reports in this queue" text="No follow-up records match the selected view." />
          ) : null}
        </div>
      </section>
    </>
  );
}
