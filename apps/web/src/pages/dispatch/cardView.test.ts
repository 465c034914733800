// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { OfficerStatusOut } from "../../lib/records";
import { cardView, sameView } from "./cardView";
import { orderFixture } from "./orderFixture";

const officer = (status: string) => ({ username: "staff", status }) as OfficerStatusOut;
const base = orderFixture({ status: "On Scene", escalation_level: "Watch", escalation_timer: "12 min remaining" });
const view = cardView(base, officer("On Scene"), "1 hr 20 min");

describe("card redraws", () => {
  it("a reload that changes only what the card does not show draws nothing again", () => {
    const reloaded = { ...base, elapsed_minutes: 78.4, last_updated: "2026-01-15T15:20:00Z", response_note: "Noted" };
    expect(sameView(view, cardView(reloaded, officer("On Scene"), "1 hr 20 min"))).toBe(true);
  });

  it.each([
    ["the status", { ...base, status: "Completed" }, "On Scene", "1 hr 20 min"],
    ["the timer", { ...base, escalation_timer: "11 min remaining" }, "On Scene", "1 hr 20 min"],
    [
      "an acknowledgement",
      { ...base, escalation_acknowledged_at: "2026-01-15T15:00:00Z", escalation_acknowledged_by: "dispatcher" },
      "On Scene",
      "1 hr 20 min",
    ],
    ["the allowed steps", { ...base, allowed_next_statuses: ["Cancelled"] }, "On Scene", "1 hr 20 min"],
    ["the officer's status", base, "Available", "1 hr 20 min"],
    ["the age", base, "On Scene", "1 hr 21 min"],
  ])("a change of %s draws the card again", (_what, order, status, age) => {
    expect(sameView(view, cardView(order, officer(status), age))).toBe(false);
  });
});
