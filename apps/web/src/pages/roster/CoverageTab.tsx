import { EmptyState } from "../../components/EmptyState";
import { StatusBadge } from "../../components/StatusBadge";
import type { RosterCoverageOut } from "../../lib/records";
import { coverageBadge, onDutyLine } from "./rosterTexts";

/** Live staffing of every active post against its minimum. */
export function CoverageTab({
  coverage,
  onRefresh,
}: {
  coverage: readonly RosterCoverageOut[];
  onRefresh: () => void;
}) {
  return (
    <section className="panel" aria-labelledby="roster-coverage-heading">
      <div className="toolbar">
        <div>
          <h2 id="roster-coverage-heading">Current post coverage</h2>
          <p>Minimum staffing compared with officers actually checked in. Refreshes when roster actions occur.</p>
        </div>
        <button type="button" className="secondary" onClick={onRefresh}>
          Refresh
        </button>
      </div>
      {coverage.length ? (
        <div className="coverage-grid">
          {coverage.map((row) => (
            <CoverageCard key={row.post_id} row={row} />
          ))}
        </div>
      ) : (
        <EmptyState heading="h3" title="No active posts" text="Create posts to begin coverage monitoring." />
      )}
    </section>
  );
}

function CoverageCard({ row }: { row: RosterCoverageOut }) {
  const numbers: Array<[string, number]> = [
    ["Required", row.minimum_staff],
    ["Scheduled", row.scheduled_now],
    ["Checked in", row.checked_in_now],
    ["Late", row.late_now],
  ];
  return (
    <article className={row.vacant_positions > 0 ? "coverage-card vacant" : "coverage-card covered"}>
      <div className="coverage-head">
        <div>
          <small>{row.site}</small>
          <h3>{row.post_name}</h3>
        </div>
        <span>
          <StatusBadge value={coverageBadge(row)} />
        </span>
      </div>
      <div className="coverage-numbers">
        {numbers.map(([label, value]) => (
          <div key={label}>
            <small>{label}</small>
            <strong>{value}</strong>
          </div>
        ))}
      </div>
      <p>
        {row.window} · {row.critical_post ? "Critical post" : "Standard post"}
      </p>
      <p>{onDutyLine(row.officers)}</p>
    </article>
  );
}
