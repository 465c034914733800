import { fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { OfficerStatusOut } from "../../lib/records";
import { cardView } from "./cardView";
import { DispatchCard } from "./DispatchCard";
import { orderFixture } from "./orderFixture";

const officer = { username: "staff", status: "En Route" } as OfficerStatusOut;

function card(changes: Parameters<typeof orderFixture>[0], busy = false) {
  const onOpen = vi.fn();
  const onStatus = vi.fn();
  const view = render(
    <DispatchCard
      view={cardView(orderFixture(changes), officer, "4 min")}
      busy={busy}
      onOpen={onOpen}
      onStatus={onStatus}
    />,
  );
  return { article: view.container.querySelector("article")!, onOpen, onStatus };
}

describe("dispatch card", () => {
  it("shows an overdue order's parts and level, the timer as sent", () => {
    const { article } = card({
      escalation_level: "Overdue",
      escalation_timer: "4 min overdue",
      escalation_reason: "Acknowledgement overdue",
      escalation_acknowledged_at: "2026-01-15T14:12:00Z",
      escalation_acknowledged_by: "dispatcher",
      location_area: "Dock 3",
      linked_report_id: "RPT-1",
    });
    expect(article.className).toBe("dispatch-card overdue");
    expect(article.querySelector(".dispatch-location")?.textContent).toBe("Main Facility · Dock 3");
    expect(article.querySelector(".timer-strip")?.className).toBe("timer-strip overdue");
    expect(article.querySelector(".timer-strip strong")?.textContent).toBe("Overdue: 4 min overdue");
    expect(article.querySelector(".timer-strip")?.textContent).toContain("Acknowledged by dispatcher");
    const meta = article.querySelector(".dispatch-meta-row")?.textContent;
    expect(meta).toContain("Officer: staff · En Route");
    expect(meta).toContain("Report: RPT-1");
    expect(meta).toContain("Age: 4 min");
    expect(within(article).getAllByText("Overdue")).toHaveLength(1);
  });

  it("shows no timer strip, level badge or report at level None", () => {
    const { article } = card({});
    expect(article.className).toBe("dispatch-card clear");
    expect(article.querySelector(".timer-strip")).toBeNull();
    expect(article.textContent).toContain("No additional instructions recorded.");
    expect(article.textContent).not.toContain("Report:");
  });

  it.each([
    [["Acknowledged", "Cancelled"], "Acknowledged", "Acknowledged"],
    [["Completed", "Cancelled"], "Complete", "Completed"],
  ])("allowing %j, the quick button %j sends %j alone", (allowed, label, status) => {
    const { article, onStatus } = card({ allowed_next_statuses: allowed });
    fireEvent.click(within(article).getByRole("button", { name: label }));
    expect(onStatus).toHaveBeenCalledWith("DSP-20260115-0000000A", status);
  });

  it("offers only Open order for a finished order", () => {
    const { article, onOpen } = card({ status: "Completed", allowed_next_statuses: [] });
    expect(
      within(article)
        .getAllByRole("button")
        .map((b) => b.textContent),
    ).toEqual(["Open order"]);
    fireEvent.click(within(article).getByRole("button", { name: "Open order" }));
    expect(onOpen).toHaveBeenCalledWith("DSP-20260115-0000000A");
  });

  it("disables the quick button while busy, not Open order", () => {
    card({}, true);
    expect(screen.getByRole("button", { name: "Acknowledged" })).toHaveProperty("disabled", true);
    expect(screen.getByRole("button", { name: "Open order" })).toHaveProperty("disabled", false);
  });
});
