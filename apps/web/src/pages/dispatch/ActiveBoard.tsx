import { EmptyState } from "../../components/EmptyState";
import { onValue } from "../../components/form";
import type { DispatchOut, SiteOut } from "../../lib/records";
import { CardList, type CardActions } from "./CardList";
import { ALL, assigneeChoices, boardView, STATUS_CHOICES, type BoardFilters } from "./orders";
import { matchingLine } from "./texts";

interface ActiveBoardProps {
  orders: readonly DispatchOut[];
  sites: readonly SiteOut[];
  loading: boolean;
  filters: BoardFilters;
  onFilters: (filters: BoardFilters) => void;
  actions: CardActions;
}

function Choice({
  label,
  value,
  choices,
  onChange,
}: {
  label: string;
  value: string;
  choices: readonly string[];
  onChange: (value: string) => void;
}) {
  return (
    <select aria-label={label} value={value} onChange={onValue(onChange)}>
      {choices.map((choice) => (
        <option key={choice} value={choice}>
          {choice}
        </option>
      ))}
    </select>
  );
}

/** "Active board": the filter row and the orders that pass it. */
export function ActiveBoard({ orders, sites, loading, filters, onFilters, actions }: ActiveBoardProps) {
  const view = boardView(orders, filters);
  const set = (field: keyof BoardFilters) => (value: string) => onFilters({ ...filters, [field]: value });
  return (
    <section className="panel" aria-labelledby="dispatch-board-title">
      <div className="toolbar">
        <div>
          <h2 id="dispatch-board-title">Dispatch board</h2>
          <p>{loading ? "Loading…" : matchingLine(view.length)}</p>
        </div>
      </div>
      <div className="dispatch-filters">
        <input
          type="search"
          aria-label="Search dispatch orders"
          placeholder="Search ID, title, site, officer, report, or narrative"
          value={filters.search}
          onChange={onValue(set("search"))}
        />
        <Choice label="Status filter" value={filters.status} choices={STATUS_CHOICES} onChange={set("status")} />
        <Choice
          label="Site filter"
          value={filters.site}
          choices={[ALL, ...sites.map((site) => site.name)]}
          onChange={set("site")}
        />
        <Choice
          label="Officer filter"
          value={filters.officer}
          choices={[ALL, ...assigneeChoices(orders)]}
          onChange={set("officer")}
        />
      </div>
      {view.length > 0 ? (
        <CardList orders={view} actions={actions} />
      ) : (
        <EmptyState title="No matching dispatch orders" text="Change the filters or issue a new order." />
      )}
    </section>
  );
}
