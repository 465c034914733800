import type { DispatchOut, OfficerStatusOut } from "../../lib/records";
import { cardView } from "./cardView";
import { DispatchCard } from "./DispatchCard";
import { ageText } from "./texts";

export interface CardActions {
  statuses: ReadonlyMap<string, OfficerStatusOut>;
  busy: boolean;
  onOpen: (dispatchId: string) => void;
  onStatus: (dispatchId: string, status: string) => void;
}

/** Orders as dispatch cards in one column. */
export function CardList({ orders, actions }: { orders: readonly DispatchOut[]; actions: CardActions }) {
  return (
    <div className="dispatch-board-list">
      {orders.map((order) => (
        <DispatchCard
          key={order.dispatch_id}
          view={cardView(order, actions.statuses.get(order.assigned_to), ageText(order.created_at))}
          busy={actions.busy}
          onOpen={actions.onOpen}
          onStatus={actions.onStatus}
        />
      ))}
    </div>
  );
}
