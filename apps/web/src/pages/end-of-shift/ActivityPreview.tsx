import { memo } from "react";
import { StatusBadge } from "../../components/StatusBadge";
import type { EndOfShiftPreviewOut } from "../../lib/records";
import { metricsOf, ordersOf, previewFigures, rosterOf, snapshotText, snapshotTime } from "./shiftView";

/**
 * The preview of the shift window: figures and the two collapsed tables. Memoised: a preview
 * can hold thousands of rows and must not be drawn again on every keystroke of the notes.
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
      <details>
        <summary className="section-title">Dispatch activity ({orders.length})</summary>
        <div className="table-wrap">
          <table className="data-table">
            <thead>
              <tr>
                <th>ID</th>
                <th>Priority</th>
                <th>Site / location</th>
                <th>Title</th>
                <th>Officer</th>
                <th>Status</th>
              </tr>
            </thead>
            <tbody>
              {orders.map((row, index) => (
                <tr key={index}>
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
              ))}
            </tbody>
          </table>
        </div>
      </details>
      <details>
        <summary className="section-title">Staffing roster ({roster.length})</summary>
        <div className="table-wrap">
          <table className="data-table">
            <thead>
              <tr>
                <th>Officer</th>
                <th>Shift</th>
                <th>Site / post</th>
                <th>Role</th>
                <th>Status</th>
              </tr>
            </thead>
            <tbody>
              {roster.map((row, index) => (
                <tr key={index}>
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
              ))}
            </tbody>
          </table>
        </div>
      </details>
    </section>
  );
});
