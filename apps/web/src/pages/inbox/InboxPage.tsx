import { useEffect, useState } from "react";
import { Link } from "react-router-dom";
import { EmptyState } from "../../components/EmptyState";
import { Notice } from "../../components/Notice";
import { PageHeader } from "../../components/PageHeader";
import { QuickCards } from "../../components/QuickCards";
import { StatusBadge } from "../../components/StatusBadge";
import { apiJson, failureText } from "../../lib/api";
import type { InboxItem, OperationsInboxOut } from "../../lib/records";
import { useRealtime } from "../../lib/realtime";
import { EVENT_RELOAD_SPACING_MS, useReload } from "../../lib/reload";
import {
  FILTERS,
  INBOX_CARDS,
  INBOX_FALLBACK,
  badgeValue,
  inboxCounters,
  itemPlace,
  itemsInView,
  openTarget,
  timeText,
  viewCountText,
  type FilterKey,
} from "./inboxView";

function ItemCard({ item, generatedAt }: { item: InboxItem; generatedAt: string }) {
  return (
    <article className={`inbox-card ${item.severity}`}>
      <span className="severity-bar" aria-hidden="true" />
      <div>
        <h3>{item.title}</h3>
        <p>{item.description || "No additional details."}</p>
        <small>{itemPlace(item, generatedAt)}</small>
      </div>
      <div className="inbox-actions">
        <StatusBadge value={badgeValue(item)} />
        <Link className="secondary compact" to={openTarget(item)} aria-label={`Open ${item.title}`}>
          Open
        </Link>
      </div>
    </article>
  );
}

/** The role-scoped attention queue at "/inbox", filtered by kind or severity on the page. */
export default function InboxPage() {
  const [inbox, setInbox] = useState<OperationsInboxOut | null>(null);
  const [filter, setFilter] = useState<FilterKey>("all");
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState("");

  const { reload, loading: reloading } = useReload(
    async () => {
      setError("");
      try {
        const answer = await apiJson<OperationsInboxOut>("/operations/inbox");
        return () => {
          setInbox(answer);
          setLoading(false);
        };
      } catch (failure) {
        return () => {
          setError(failureText(failure, INBOX_FALLBACK));
          setLoading(false);
        };
      }
    },
    { spacingMs: EVENT_RELOAD_SPACING_MS },
  );
  useEffect(() => void reload(), [reload]);
  useRealtime(() => void reload());

  const items = itemsInView(inbox?.items ?? [], filter);

  return (
    <>
      <PageHeader
        eyebrow="PRIORITY OPERATIONS"
        title="Operations Inbox"
        description="One role-scoped queue for new dispatches, escalations, report follow-up, staffing exceptions, and GPS attention."
        actions={
          <button type="button" className="secondary" onClick={() => void reload()}>
            Refresh
          </button>
        }
      />
      <Notice kind="error" text={error} />

      <div className="grid inbox-metrics">
        {inboxCounters(inbox).map((counter) => (
          <div className="stat-card" key={counter.label}>
            <span>{counter.label}</span>
            <strong>{counter.value}</strong>
          </div>
        ))}
      </div>

      <QuickCards cards={INBOX_CARDS} />

      <section className="panel" aria-label="Attention queue" aria-busy={reloading}>
        <div className="toolbar">
          <div>
            <h2>Attention queue</h2>
            <p>{loading ? "Loading operational alerts…" : viewCountText(items.length)}</p>
          </div>
          {inbox ? <small>Updated {timeText(inbox.generated_at)}</small> : null}
        </div>
        <div className="filter-row" role="group" aria-label="Filter the queue">
          {FILTERS.map(({ key, label }) => (
            <button
              key={key}
              type="button"
              className={key === filter ? "filter-chip active" : "filter-chip"}
              aria-pressed={key === filter}
              onClick={() => setFilter(key)}
            >
              {label}
            </button>
          ))}
        </div>
        {items.length > 0 ? (
          <div className="inbox-list">
            {items.map((item, index) => (
              <ItemCard
                key={`${item.kind}:${item.entity_id}:${index}`}
                item={item}
                generatedAt={inbox?.generated_at ?? ""}
              />
            ))}
          </div>
        ) : loading ? null : (
          <EmptyState heading="h3" title="Queue is clear" text="No operational items match the selected filter." />
        )}
      </section>
    </>
  );
}
