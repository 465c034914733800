import type { Figure } from "./rosterTexts";

/** The four header figures of the roster. */
export function RosterMetrics({ figures }: { figures: readonly Figure[] }) {
  return (
    <div className="grid roster-metrics">
      {figures.map((figure) => (
        <div key={figure.label} className="metric">
          <span>{figure.label}</span>
          <strong>{figure.figure}</strong>
          <small>{figure.small}</small>
        </div>
      ))}
    </div>
  );
}
