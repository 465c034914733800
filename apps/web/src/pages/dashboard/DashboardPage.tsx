import { useEffect, useState, type ReactNode } from "react";
import { Link } from "react-router-dom";
import { EmptyState } from "../../components/EmptyState";
import { Notice } from "../../components/Notice";
import { PageHeader } from "../../components/PageHeader";
import { QuickCards } from "../../components/QuickCards";
import { StatusBadge } from "../../components/StatusBadge";
import { apiJson } from "../../lib/api";
import { useRealtime } from "../../lib/realtime";
import { EVENT_RELOAD_SPACING_MS, useReload } from "../../lib/reload";
import {
  DASHBOARD_CARDS,
  attentionBanner,
  fetchDashboard,
  metricTiles,
  orderRows,
  reportRows,
  statusRows,
  type DashboardData,
  type Row,
} from "./dashboardView";

function Records({ rows }: { rows: Row[] }) {
  return (
    <div className="records">
      {rows.map((row) => (
        <div className="record" key={row.key}>
          <div>
            <div className="record-title-row">
              <h3>{row.heading}</h3>
              {row.chip ? <span className={row.chip.className}>{row.chip.text}</span> : null}
            </div>
            <p>{row.line}</p>
            <small>{row.small}</small>
          </div>
          <div>
            <StatusBadge value={row.status} />
          </div>
        </div>
      ))}
    </div>
  );
}

function Panel(props: { title: string; line: string; link: string; to: string; children: ReactNode }) {
  return (
    <section className="panel" aria-label={props.title}>
      <div className="toolbar">
        <div>
          <h2>{props.title}</h2>
          <p>{props.line}</p>
        </div>
        <Link className="secondary compact" to={props.to}>
          {props.link}
        </Link>
      </div>
      {props.children}
    </section>
  );
}

/** The command overview at "/": attention banner, counters, quick cards and three panels. */
export default function DashboardPage() {
  const [data, setData] = useState<DashboardData | null>(null);
  const [error, setError] = useState("");

  const { reload } = useReload(
    async () => {
      setError("");
      const answer = await fetchDashboard(apiJson);
      return () => ("data" in answer ? setData(answer.data) : setError(answer.error));
    },
    { spacingMs: EVENT_RELOAD_SPACING_MS },
  );
  useEffect(() => void reload(), [reload]);
  useRealtime(() => void reload());

  const banner = attentionBanner(data?.inbox ?? null);
  const orders = orderRows(data?.orders ?? []);
  const statuses = statusRows(data?.statuses ?? []);
  const reports = reportRows(data?.reports ?? []);

  return (
    <>
      <PageHeader
        eyebrow="TESKAR OPERATIONS PLATFORM"
        title="Operational Dashboard"
        description="Live command overview for reporting, dispatch, officer availability, GPS, and staffing."
        actions={
          <button type="button" className="secondary" onClick={() => void reload()}>
            Refresh
          </button>
        }
      />
      <Notice kind="error" text={error} />

      {data === null ? (
        // The banner's place, held until the first answer tells whether it shows.
        <div className="alert-banner-slot" aria-hidden="true">
          <div>
            &nbsp;
            <br />
            &nbsp;
          </div>
        </div>
      ) : null}
      {banner ? (
        <div className="alert-banner">
          {/* The stylesheet draws the warning dot as the banner's leading ::before. */}
          <div>
            <strong>{banner.title}</strong>
            <br />
            <small>{banner.line}</small>
          </div>
          <Link to="/inbox">Open inbox →</Link>
        </div>
      ) : null}

      <div className="grid metrics">
        {metricTiles(data?.summary ?? null).map((tile) => (
          <div className="metric" key={tile.label}>
            <span>{tile.label}</span>
            <strong>{tile.value}</strong>
          </div>
        ))}
      </div>

      <QuickCards cards={DASHBOARD_CARDS} />

      <div className={data === null ? "grid two awaiting-rows" : "grid two"}>
        <Panel
          title="Active dispatch"
          line="Current field assignments and response status."
          link="View board"
          to="/dispatch"
        >
          {orders.length > 0 ? (
            <Records rows={orders} />
          ) : (
            <EmptyState heading="h3" title="No active dispatch" text="There are no current field assignments." />
          )}
        </Panel>
        <Panel title="Officer status" line="Current availability and post assignment." link="GPS board" to="/gps">
          {statuses.length > 0 ? <Records rows={statuses} /> : <p>No officer statuses available.</p>}
        </Panel>
      </div>

      <div style={{ marginTop: 16 }}>
        <Panel
          title="Recent reports"
          line="Latest submitted operational records."
          link="Report directory"
          to="/reports"
        >
          {reports.length > 0 ? (
            <Records rows={reports} />
          ) : (
            <EmptyState
              heading="h3"
              title="No reports submitted"
              text="Create the first operational report from the quick actions above."
            />
          )}
        </Panel>
      </div>
    </>
  );
}
