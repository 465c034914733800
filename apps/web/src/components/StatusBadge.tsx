export type Tone = "danger" | "warning" | "success" | "info" | "neutral";

// The first tone with a word found anywhere in the lower-cased value wins.
const TONE_WORDS: ReadonlyArray<[Tone, readonly string[]]> = [
  ["danger", ["critical", "emergency", "overdue", "no show", "cancelled", "failed", "vacant", "late"]],
  ["warning", ["urgent", "watch", "warning", "called off", "call-off", "under review", "monitoring", "en route"]],
  ["success", ["completed", "closed", "resolved", "available", "checked in", "on duty", "covered", "live"]],
  ["info", ["new", "open", "assigned", "acknowledged", "confirmed", "scheduled"]],
];

/** The colour family a status value is shown in. */
export function statusTone(value: string | null | undefined): Tone {
  const text = (value ?? "").toLowerCase();
  return TONE_WORDS.find(([, words]) => words.some((word) => text.includes(word)))?.[0] ?? "neutral";
}

export function StatusBadge({ value, compact = false }: { value?: string | null; compact?: boolean }) {
  const className = `status-badge ${statusTone(value)}${compact ? " compact-badge" : ""}`;
  return <span className={className}>{value || "Unknown"}</span>;
}
