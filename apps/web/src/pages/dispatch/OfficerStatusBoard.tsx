import { Link } from "react-router-dom";
import { StatusBadge } from "../../components/StatusBadge";
import { localDateTimeText } from "../../lib/localTime";
import type { OfficerStatusOut } from "../../lib/records";

/** "Officer status board": one card per officer status row, in the order received. */
export function OfficerStatusBoard({ officers }: { officers: readonly OfficerStatusOut[] }) {
  return (
    <section className="panel" aria-labelledby="officer-board-title">
      <div className="toolbar">
        <div>
          <h2 id="officer-board-title">Officer status board</h2>
          <p>
            Dispatch lifecycle changes synchronize these field states automatically. Open Live GPS for position health
            and campus-boundary context.
          </p>
        </div>
        <Link className="secondary compact" to="/gps">
          Open GPS board
        </Link>
      </div>
      <div className="officer-status-grid">
        {officers.map((officer) => (
          <article key={officer.username} className="officer-status-card">
            <div className="record-title-row">
              <h3>{officer.username}</h3>
              <StatusBadge value={officer.status} compact />
            </div>
            <dl>
              <dt>Site</dt>
              <dd>{officer.site || "—"}</dd>
              <dt>Post / assignment</dt>
              <dd>{officer.post_assignment || "—"}</dd>
              <dt>Dispatch</dt>
              <dd>{officer.current_dispatch_id || "—"}</dd>
              <dt>Updated</dt>
              <dd>{localDateTimeText(officer.last_updated)}</dd>
            </dl>
            {officer.note ? <p>{officer.note}</p> : null}
          </article>
        ))}
      </div>
    </section>
  );
}
