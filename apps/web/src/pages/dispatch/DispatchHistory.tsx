import { StatusBadge } from "../../components/StatusBadge";
import { localDateTimeText } from "../../lib/localTime";
import type { DispatchOut } from "../../lib/records";
import { PriorityChip } from "./PriorityChip";

interface DispatchHistoryProps {
  // Active orders first, then the finished ones.
  orders: readonly DispatchOut[];
  onOpen: (dispatchId: string) => void;
  onExport: () => void;
}

/** "Dispatch history": every loaded order in one table, with the CSV export. */
export function DispatchHistory({ orders, onOpen, onExport }: DispatchHistoryProps) {
  return (
    <section className="panel" aria-labelledby="dispatch-history-title">
      <div className="toolbar">
        <div>
          <h2 id="dispatch-history-title">Dispatch history</h2>
          <p>Completed, cancelled, and active records remain searchable and auditable.</p>
        </div>
        <button type="button" className="secondary" onClick={onExport}>
          Export CSV
        </button>
      </div>
      <div className="table-wrap">
        <table className="data-table dispatch-history-table">
          <thead>
            <tr>
              {["Order", "Created", "Priority", "Site", "Officer", "Status", "Escalation", "Linked report"].map(
                (head) => (
                  <th key={head} scope="col">
                    {head}
                  </th>
                ),
              )}
              <th scope="col">
                <span className="visually-hidden">Actions</span>
              </th>
            </tr>
          </thead>
          <tbody>
            {orders.map((order) => (
              <tr key={order.dispatch_id}>
                <td className="history-text">
                  <strong>{order.dispatch_id}</strong>
                  <br />
                  <small>{order.title}</small>
                </td>
                <td>{localDateTimeText(order.created_at)}</td>
                <td>
                  <PriorityChip priority={order.priority} />
                </td>
                <td className="history-text">
                  {order.site}
                  <br />
                  <small>{order.location_area}</small>
                </td>
                <td>{order.assigned_to}</td>
                <td>
                  <StatusBadge value={order.status} compact />
                </td>
                <td>
                  {order.escalation_level === "None" ? "—" : <StatusBadge value={order.escalation_level} compact />}
                </td>
                <td>{order.linked_report_id || "—"}</td>
                <td>
                  <button
                    type="button"
                    className="secondary compact"
                    aria-label={`Open ${order.dispatch_id}`}
                    onClick={() => onOpen(order.dispatch_id)}
                  >
                    Open
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </section>
  );
}
