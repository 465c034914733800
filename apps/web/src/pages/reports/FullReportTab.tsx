import { Fragment } from "react";
import type { ReportOut } from "../../lib/records";
import { shownMoment, shownText, typeText } from "./reportDetail";

interface FullReportTabProps {
  report: ReportOut;
  onPdf: () => void;
  onWord: () => void;
  onCsv: () => void;
}

function Narrative({ title, text, className = "narrative-text" }: { title: string; text: string; className?: string }) {
  return (
    <div>
      <p className="section-kicker">{title}</p>
      <div className={className}>{shownText(text)}</div>
    </div>
  );
}

/** The full report: narrative, people, notifications and actions beside the record facts and downloads. */
export function FullReportTab({ report, onPdf, onWord, onCsv }: FullReportTabProps) {
  const facts: Array<[string, string]> = [
    ["Site", shownText(report.site)],
    ["Specific location", shownText(report.location_area)],
    ["Category", shownText(report.category)],
    ["Type", typeText(report)],
    ["External reference", shownText(report.external_reference)],
    ["Submitted", shownMoment(report.submitted_at)],
    ["Last updated", shownMoment(report.last_updated)],
    ["Follow-up required", report.follow_up_required ? "Yes" : "No"],
    [
      "Completion recipients",
      report.email_recipients.length > 0 ? report.email_recipients.join(", ") : "None assigned",
    ],
  ];
  return (
    <div className="report-detail-grid">
      <section className="panel report-main" aria-label="Report narrative">
        <Narrative title="OBSERVATION / INCIDENT NARRATIVE" text={report.comments} />
        <div className="detail-two">
          <Narrative title="PEOPLE INVOLVED OR WITNESSES" text={report.people_involved} />
          <Narrative title="NOTIFICATIONS AND ESCALATION" text={report.notifications} />
        </div>
        <Narrative title="ACTIONS TAKEN" text={report.actions_taken} className="actions-history" />
      </section>
      <div className="report-side">
        <section className="panel" aria-labelledby="record-information-title">
          <h2 id="record-information-title">Record information</h2>
          <dl className="detail-list">
            {facts.map(([term, value]) => (
              <Fragment key={term}>
                <dt>{term}</dt>
                <dd>{value}</dd>
              </Fragment>
            ))}
          </dl>
        </section>
        <section className="panel" aria-labelledby="downloads-title">
          <h2 id="downloads-title">Downloads</h2>
          <div className="stack-actions">
            <button type="button" className="primary" onClick={onPdf}>
              Download complete PDF
            </button>
            <button type="button" className="secondary" onClick={onWord}>
              Download complete Word file
            </button>
            <button type="button" className="secondary" onClick={onCsv}>
              Download report database CSV
            </button>
          </div>
        </section>
      </div>
    </div>
  );
}
