// @vitest-environment node
import { describe, expect, it } from "vitest";
import { settingsBody, storedMinutes } from "./timerSettings";

// Urgent's en-route threshold is missing from the stored table.
const stored = {
  Routine: { acknowledge: 10, en_route: 15, on_scene: 20, on_scene_duration: 90 },
  Priority: { acknowledge: 5, en_route: 10, on_scene: 15, on_scene_duration: 60 },
  Urgent: { acknowledge: 3, on_scene: 10, on_scene_duration: 45 },
};

describe("timer settings body", () => {
  const form = (fields: Record<string, string>) => (name: string) => fields[name] ?? null;

  it("sends every priority and stage: fields as numbers, a missing field its stored value or 1", () => {
    const body = settingsBody(
      { thresholds: stored },
      form({ enabled: "on", watch_percent: "75", critical_multiplier: "2.5", Routine_acknowledge: "12", Emergency_on_scene: "4" }),
    );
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
    expect(settingsBody({ thresholds: stored }, form({ watch_percent: "80", critical_multiplier: "2" })).enabled).toBe(false);
  });

  it.each([
    ["Routine", "acknowledge", 10],
    ["Urgent", "en_route", 1],
    ["Emergency", "on_scene", 1],
  ])("shows %s %s at %i", (priority, stage, minutes) => {
    expect(storedMinutes(stored, priority, stage)).toBe(minutes);
  });
});
