import type { Counter } from "./reportLists";

/** The four counters above a report list. */
export function ReportCounters({ counters }: { counters: readonly Counter[] }) {
  return (
    <section className="grid metrics report-metrics" aria-label="Report counters">
      {counters.map((counter) => (
        <div className="metric" key={counter.label}>
          <span>{counter.label}</span>
          <strong>{counter.figure}</strong>
          <small>{counter.small}</small>
        </div>
      ))}
    </section>
  );
}
