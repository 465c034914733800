import { memo, useState, type ReactNode } from "react";
import { StatusBadge } from "../../components/StatusBadge";
import { WindowedTableBody } from "../../components/WindowedRows";
import type { EndOfShiftPreviewOut } from "../../lib/records";
import {
  metricsOf,
  ordersOf,
  previewFigures,
  rosterOf,
  snapshotText,
  snapshotTime,
  type OrderRow,
  type RosterRow,
} from "./shiftView";

/**
 * A collapsed section whose table is only drawn while it is open, and then only the rows in view:
 * a preview can hold thousands of rows.
 */
function TableSection({ title, children }: { title: string; children: ReactNode }) {
  const [open, setOpen] = useState(false);
  return (
    <details onToggle={(event) => setOpen(event.currentTarget.open)}>
      <summary className="section-title">{title}</summary>
      {open ? <div className="table-wrap">{children}</div> : null}
    </details>
  );
}

// A row of two lines of 12px text between its padding, in px.
const ROW_PITCH = 56;

function OrderTable({ rows }: { rows: readonly OrderRow[] }) {
  return (
    <table className="data-table eos-order-table" aria-rowcount={rows.length + 1}>
      <thead>
        <tr aria-rowindex={1}>
          <th>ID</th>
          <th>Priority</th>
          <th>Site / location</th>
          <th>Title</th>
          <th>Officer</th>
          <th>Status</th>
        </tr>
      </thead>
      <WindowedTableBody
        rows={rows}
        columns={6}
        pitch={ROW_PITCH}
        row={(row, index) => (
          <tr key={index} aria-rowindex={index + 2}>
            <td>{snapshotText(row.dispatch_id)}</td>
            <td>{snapshotText(row.priority)}</td>
            <td>
              {snapshotText(row.site)}
              <br />
              <small>{snapshotText(row.location_area)}</small>
            </td>
            <td>{snapshotText(row.title)}</td>
            <td>{snapshotText(row.assigned_to)}</td>
            <td>
              <StatusBadge value={snapshotText(row.status)} compact />
            </td>
          </tr>
        )}
      />
    </table>
  );
}

function RosterTable({ rows }: { rows: readonly RosterRow[] }) {
  return (
    <table className="data-table eos-roster-table" aria-rowcount={rows.length + 1}>
      <thead>
        <tr aria-rowindex={1}>
          <th>Officer</th>
          <th>Shift</th>
          <th>Site / post</th>
          <th>Role</th>
          <th>Status</th>
        </tr>
      </thead>
      <WindowedTableBody
        rows={rows}
        columns={5}
        pitch={ROW_PITCH}
        row={(row, index) => (
          <tr key={index} aria-rowindex={index + 2}>
            <td>{snapshotText(row.username)}</td>
            <td>
              {snapshotTime(row.start_at)}
              <br />
              <small>to {snapshotTime(row.end_at)}</small>
            </td>
            <td>
              {snapshotText(row.site)}
              <br />
              <small>{snapshotText(row.post_name)}</small>
            </td>
            <td>{snapshotText(row.shift_role)}</td>
            <td>
              <StatusBadge value={snapshotText(row.status)} compact />
            </td>
          </tr>
        )}
      />
    </table>
  );
}

/**
 * The preview of the shift window: figures and the two collapsed tables. Memoised, so that
 * typing in the notes never draws a big preview again.
 */
export const ActivityPreview = memo(function ActivityPreview({ preview }: { preview: EndOfShiftPreviewOut }) {
  const orders = ordersOf(preview);
  const roster = rosterOf(preview);
  return (
    <section className="panel eos-preview">
      <div className="toolbar">
        <div>
          <h2>Activity preview</h2>
          <p>This snapshot will be preserved even if the underlying orders or roster later change.</p>
        </div>
        <StatusBadge value="Ready" />
      </div>
      <div className="grid eos-metrics">
        {previewFigures(metricsOf(preview)).map(([label, value]) => (
          <div className="stat-card" key={label}>
            <span>{label}</span>
            <strong>{value}</strong>
          </div>
        ))}
      </div>
      <TableSection title={`Dispatch activity (${orders.length})`}>
        <OrderTable rows={orders} />
      </TableSection>
      <TableSection title={`Staffing roster (${roster.length})`}>
        <RosterTable rows={roster} />
      </TableSection>
    </section>
  );
});
