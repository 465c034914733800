import type { DispatchEscalationSummary, DispatchOut, OfficerStatusOut } from "../../lib/records";

interface DispatchMetricsProps {
  active: readonly DispatchOut[];
  summary: DispatchEscalationSummary;
  officers: readonly OfficerStatusOut[];
}

/** The five counters above the tabs. */
export function DispatchMetrics({ active, summary, officers }: DispatchMetricsProps) {
  const tiles: Array<[string, number, string]> = [
    [
      "Active orders",
      active.length,
      `${active.filter((order) => order.status === "New").length} awaiting acknowledgement`,
    ],
    ["Watch", summary.watch, "Approaching threshold"],
    ["Overdue", summary.overdue, "Response stage late"],
    ["Critical", summary.critical, "Command attention required"],
    [
      "Available officers",
      officers.filter((officer) => officer.status === "Available").length,
      `${officers.length} officers tracked`,
    ],
  ];
  return (
    <section className="dispatch-metrics" aria-label="Dispatch counters">
      {tiles.map(([label, value, line]) => (
        <div key={label} className="stat-card">
          <span>{label}</span>
          <strong>{value}</strong>
          <small>{line}</small>
        </div>
      ))}
    </section>
  );
}
