/** A priority as its coloured chip ("priority priority-urgent"). */
export function PriorityChip({ priority }: { priority: string }) {
  return <span className={`priority priority-${priority.toLowerCase()}`}>{priority}</span>;
}
