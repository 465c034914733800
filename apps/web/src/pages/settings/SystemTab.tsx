import { Fragment } from "react";
import { EmptyState } from "../../components/EmptyState";
import { PanelToolbar } from "../../components/PanelToolbar";
import { StatusBadge } from "../../components/StatusBadge";
import { localDateTimeText } from "../../lib/localTime";
import type { BackupOut, SystemHealthOut } from "../../lib/records";
import { backupContentsText, backupSizeText, countLabel, healthValue } from "./settingsView";

interface SystemTabProps {
  health: SystemHealthOut | null;
  backups: readonly BackupOut[];
  busy: boolean;
  onCreateBackup: () => void;
  onDownload: (filename: string) => void;
}

type Section = Record<string, unknown> | undefined;

function HealthReport({ health }: { health: SystemHealthOut }) {
  const database = health.database as Section;
  const storage = health.storage as Section;
  const backups = health.backups as Section;
  const email = health.email as Section;
  const lines: Array<[string, string]> = [
    ["Version", healthValue(health.version)],
    ["Database", `${healthValue(database?.status)} · ${healthValue(database?.backend)}`],
    ["Evidence storage", healthValue(storage?.writable)],
    ["Backup storage", healthValue(backups?.writable)],
    ["Email enabled", healthValue(email?.enabled)],
    ["Password source", healthValue(email?.password_source)],
    ["Generated", localDateTimeText(health.generated_at)],
  ];
  const warnings = health.warnings ?? [];
  return (
    <>
      <dl className="health-list">
        {lines.map(([label, value]) => (
          <Fragment key={label}>
            <dt>{label}</dt>
            <dd>{value}</dd>
          </Fragment>
        ))}
      </dl>
      {warnings.length > 0 ? (
        <div className="warning-notice">
          <strong>Attention</strong>
          <ul>
            {warnings.map((warning) => (
              <li key={warning}>{warning}</li>
            ))}
          </ul>
        </div>
      ) : (
        <div className="success notice">All monitored services passed their checks.</div>
      )}
    </>
  );
}

/** The platform's health report, its record counts and the complete backups. */
export function SystemTab({ health, backups, busy, onCreateBackup, onDownload }: SystemTabProps) {
  const counts = Object.entries((health?.counts ?? {}) as Record<string, unknown>);
  return (
    <>
      <section className="grid system-health-grid">
        <div className="panel">
          <PanelToolbar title="Platform health" text="Current API, database, storage, backup, and email status.">
            <StatusBadge value={health?.status ?? "Loading"} />
          </PanelToolbar>
          {health ? <HealthReport health={health} /> : <p>Loading health checks…</p>}
        </div>
        <div className="panel">
          <PanelToolbar title="Record counts" text="Quick verification of data stored in the shared platform." />
          <div className="health-count-grid">
            {counts.map(([key, count]) => (
              <div key={key}>
                <small>{countLabel(key)}</small>
                <strong>{String(count)}</strong>
              </div>
            ))}
          </div>
        </div>
      </section>

      <section className="panel">
        <PanelToolbar
          title="Complete backups"
          text="Creates a ZIP containing a portable database snapshot, evidence storage, and a manifest. PostgreSQL uses a validated pg_dump custom-format archive. Environment secrets are excluded."
        >
          <button type="button" className="primary" disabled={busy} onClick={onCreateBackup}>
            {busy ? "Working…" : "Create backup"}
          </button>
        </PanelToolbar>
        <div className="table-wrap">
          <table className="data-table">
            <thead>
              <tr>
                <th>Created</th>
                <th>Filename</th>
                <th>Size</th>
                <th>Contents</th>
                <th>
                  <span className="visually-hidden">Download</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {backups.map((backup) => (
                <tr key={backup.filename}>
                  <td>{localDateTimeText(backup.created_at)}</td>
                  <td>{backup.filename}</td>
                  <td>{backupSizeText(backup.size_bytes)}</td>
                  <td>{backupContentsText(backup)}</td>
                  <td>
                    <button
                      type="button"
                      className="secondary"
                      aria-label={`Download ${backup.filename}`}
                      onClick={() => onDownload(backup.filename)}
                    >
                      Download
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
        {backups.length === 0 ? (
          <EmptyState
            title="No backups created"
            text="Create the first complete local backup before major configuration changes."
          />
        ) : null}
      </section>
    </>
  );
}
