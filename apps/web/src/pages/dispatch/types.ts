// The dispatch records as this page reads them: the generated types leave the settings'
// threshold table and the detail's officer row untyped.
import type { DispatchDetailOut, DispatchEscalationSettingsOut, OfficerStatusOut } from "../../lib/records";

/** Minutes per priority, then per stage key. */
export type ThresholdTable = Record<string, Record<string, number>>;

export type EscalationSettings = Omit<DispatchEscalationSettingsOut, "thresholds"> & {
  thresholds: ThresholdTable;
};

export type DispatchDetail = Omit<DispatchDetailOut, "assigned_officer"> & {
  assigned_officer: OfficerStatusOut | null;
};

export type Level = "critical" | "overdue" | "watch" | "clear";
