import { memo } from "react";
import { EmptyState } from "../../components/EmptyState";
import { StatusBadge } from "../../components/StatusBadge";
import type { EndOfShiftOut } from "../../lib/records";
import { scopeText, windowText } from "./shiftView";

interface SummaryListProps {
  summaries: readonly EndOfShiftOut[];
  selectedId: string | undefined;
  onOpen: (id: string) => void;
}

/** The submitted summaries in the service's order, the opened one `selected`. */
export const SummaryList = memo(function SummaryList({ summaries, selectedId, onOpen }: SummaryListProps) {
  return (
    <section className="panel">
      <h2>Submitted summaries</h2>
      <p>{summaries.length} permanent shift records.</p>
      {summaries.length === 0 ? (
        <EmptyState title="No end-of-shift summaries" text="Create the first summary from the shift window." />
      ) : (
        <div className="records eos-records">
          {summaries.map((summary) => {
            const selected = summary.shift_report_id === selectedId;
            return (
              <button
                type="button"
                key={summary.shift_report_id}
                className={selected ? "record eos-record selected" : "record eos-record"}
                aria-current={selected ? "true" : undefined}
                onClick={() => onOpen(summary.shift_report_id)}
              >
                <span>
                  <strong>{summary.shift_report_id}</strong>
                  <br />
                  <small>{windowText(summary)}</small>
                  <br />
                  <small>{scopeText(summary)}</small>
                </span>
                <span className="badge-stack">
                  <StatusBadge value={summary.status} compact />
                  <StatusBadge value={summary.email_status} compact />
                </span>
              </button>
            );
          })}
        </div>
      )}
    </section>
  );
});
