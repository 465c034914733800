// The escalation settings editor's fields and the PUT body built from them.
import type { DispatchEscalationSettingsUpdate } from "../../lib/records";
import { PRIORITIES } from "./orders";
import type { EscalationSettings, ThresholdTable } from "./types";

export interface Stage {
  key: string;
  label: string;
  max: number;
}

export const STAGES: readonly Stage[] = [
  { key: "acknowledge", label: "Acknowledge", max: 240 },
  { key: "en_route", label: "En route", max: 240 },
  { key: "on_scene", label: "On scene", max: 240 },
  { key: "on_scene_duration", label: "On-scene duration", max: 720 },
];

export const thresholdField = (priority: string, stage: string) => `${priority}_${stage}`;

/** The stored minutes of one priority and stage; 1 when the table lacks them. */
export function storedMinutes(thresholds: ThresholdTable | null | undefined, priority: string, stage: string): number {
  const minutes = thresholds?.[priority]?.[stage];
  return typeof minutes === "number" ? minutes : 1;
}

/**
 * The PUT body from the editor's field values, read as a form's `get` reads them: null for a
 * field the form lacks (its stored minutes are kept) and for an unticked check box.
 */
export function settingsBody(
  settings: Pick<EscalationSettings, "thresholds">,
  field: (name: string) => string | null,
): DispatchEscalationSettingsUpdate {
  const thresholds: ThresholdTable = {};
  for (const priority of PRIORITIES) {
    thresholds[priority] = {};
    for (const { key } of STAGES) {
      const value = field(thresholdField(priority, key));
      thresholds[priority][key] = value === null ? storedMinutes(settings.thresholds, priority, key) : Number(value);
    }
  }
  return {
    enabled: field("enabled") !== null,
    watch_percent: Number(field("watch_percent")),
    critical_multiplier: Number(field("critical_multiplier")),
    thresholds,
  };
}
