// @vitest-environment node
import { describe, expect, it } from "vitest";
import { settingsBody, storedMinutes, timerFields } from "./timerSettings";
import type { EscalationSettings } from "./types";

// Urgent's en-route threshold and the whole Emergency row are missing from the stored table.
const stored = {
  Routine: { acknowledge: 10, en_route: 15, on_scene: 20, on_scene_duration: 90 },
  Priority: { acknowledge: 5, en_route: 10, on_scene: 15, on_scene_duration: 60 },
  Urgent: { acknowledge: 3, on_scene: 10, on_scene_duration: 45 },
};

const settings = {
  enabled: true,
  watch_percent: 80,
  critical_multiplier: 2.5,
  thresholds: stored,
} as unknown as EscalationSettings;

describe("timer settings fields and body", () => {
  it("fills every priority and stage from the stored settings, a missing threshold with 1", () => {
    const fields = timerFields(settings);
    expect(fields).toMatchObject({
      enabled: true,
      watch_percent: "80",
      critical_multiplier: "2.5",
      Routine_on_scene_duration: "90",
      Urgent_en_route: "1",
      Emergency_acknowledge: "1",
    });
    expect(Object.keys(fields)).toHaveLength(3 + 4 * 4);
  });

  it("sends the fields as numbers, every priority and stage, the stored ones unchanged", () => {
    const body = settingsBody({
      ...timerFields(settings),
      watch_percent: "75",
      Routine_acknowledge: "12",
      Emergency_on_scene: "4",
    });
    expect(body).toEqual({
      enabled: true,
      watch_percent: 75,
      critical_multiplier: 2.5,
      thresholds: {
        Routine: { acknowledge: 12, en_route: 15, on_scene: 20, on_scene_duration: 90 },
        Priority: { acknowledge: 5, en_route: 10, on_scene: 15, on_scene_duration: 60 },
        Urgent: { acknowledge: 3, en_route: 1, on_scene: 10, on_scene_duration: 45 },
        Emergency: { acknowledge: 1, en_route: 1, on_scene: 4, on_scene_duration: 1 },
      },
    });
  });

  it("sends enabled false for an unticked box", () => {
    expect(settingsBody({ ...timerFields(settings), enabled: false }).enabled).toBe(false);
  });

  it.each([
    ["Routine", "acknowledge", 10],
    ["Urgent", "en_route", 1],
    ["Emergency", "on_scene", 1],
  ])("shows %s %s at %i", (priority, stage, minutes) => {
    expect(storedMinutes(stored, priority, stage)).toBe(minutes);
  });
});
