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
 * The editor's fields by input name: "enabled" (the check box), "watch_percent",
 * "critical_multiplier" and one "{priority}_{stage}" per threshold, as the inputs hold them.
 */
export type TimerFields = Record<string, string | boolean>;

/** The fields as `settings` fill them: every priority and stage, a missing threshold 1. */
export function timerFields(settings: EscalationSettings): TimerFields {
  const fields: TimerFields = {
    enabled: settings.enabled,
    watch_percent: String(settings.watch_percent),
    critical_multiplier: String(settings.critical_multiplier),
  };
  for (const priority of PRIORITIES) {
    for (const { key } of STAGES)
      fields[thresholdField(priority, key)] = String(storedMinutes(settings.thresholds, priority, key));
  }
  return fields;
}

/** The PUT body of the editor's fields: every priority and stage, numbers as numbers. */
export function settingsBody(fields: TimerFields): DispatchEscalationSettingsUpdate {
  const thresholds: ThresholdTable = {};
  for (const priority of PRIORITIES) {
    thresholds[priority] = {};
    for (const { key } of STAGES) thresholds[priority][key] = Number(fields[thresholdField(priority, key)] ?? 1);
  }
  return {
    enabled: fields.enabled === true,
    watch_percent: Number(fields.watch_percent),
    critical_multiplier: Number(fields.critical_multiplier),
    thresholds,
  };
}
