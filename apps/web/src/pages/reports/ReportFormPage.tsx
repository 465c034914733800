import { PageHeader } from "../../components/PageHeader";
import { ReportForm } from "./ReportForm";

/** The page at /reports/new around the report form. */
export default function ReportFormPage() {
  return (
    <>
      <PageHeader
        eyebrow="OPERATIONAL REPORTING"
        title="Make a Report"
        description="Create a permanent incident, observation, safety, or property record with workflow and supporting evidence."
      />
      <section className="panel" aria-labelledby="observation-record-title">
        <div className="toolbar">
          <div>
            <h2 id="observation-record-title">Observation record</h2>
            <p>
              Required facts, response details, follow-up settings, recipients, and evidence remain attached to the
              permanent report ID.
            </p>
          </div>
        </div>
        <ReportForm />
      </section>
    </>
  );
}
