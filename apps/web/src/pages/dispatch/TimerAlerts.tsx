import { EmptyState } from "../../components/EmptyState";
import type { DispatchOut } from "../../lib/records";
import { CardList, type CardActions } from "./CardList";

/** "Active timer alerts": the escalated active orders, most severe first. */
export function TimerAlerts({ alerts, actions }: { alerts: readonly DispatchOut[]; actions: CardActions }) {
  return (
    <section className="panel" aria-labelledby="timer-alerts-title">
      <h2 id="timer-alerts-title">Active timer alerts</h2>
      <p>
        Watch alerts provide early warning. Overdue and Critical alerts can be acknowledged by command staff without
        stopping the timer.
      </p>
      {alerts.length > 0 ? (
        <CardList orders={alerts} actions={actions} />
      ) : (
        <EmptyState
          title="No active timer alerts"
          text="All active dispatch orders are within their configured thresholds."
        />
      )}
    </section>
  );
}
