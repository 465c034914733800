import { fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter } from "react-router-dom";
import { beforeEach, describe, expect, it } from "vitest";
import { DEFAULT_API_BASE, setApiEndpoints } from "../../lib/api";
import { fakeService, settle } from "../../testing/fakeService";
import InboxPage from "./InboxPage";

const COUNTS = {
  total: 3,
  new_dispatch: 1,
  active_dispatch: 2,
  escalated_dispatch: 1,
  active_follow_up: 1,
  overdue_reports: 1,
  roster_alerts: 2,
  gps_alerts: 1,
};
// In the service's order, which no key of the page reproduces: the page must keep it.
const ITEMS = [
  {
    kind: "sos",
    severity: "critical",
    title: "Emergency SOS: staff",
    description: "Active · Main Facility",
    entity_id: "SOS-1",
    route: "/sos",
    occurred_at: "2025-03-01T17:05:00Z",
    status: "Active",
    site: "Main Facility",
  },
  {
    kind: "report",
    severity: "critical",
    title: "Overdue report follow-up: RPT 9#1",
    description: "",
    entity_id: "RPT 9#1",
    route: "/reports/RPT 9#1",
    occurred_at: null,
    status: "Open",
    site: "",
  },
  {
    kind: "gps",
    severity: "warning",
    title: "GPS attention: manager",
    description: "Not Sharing",
    entity_id: "manager",
    route: "/gps",
    occurred_at: "2025-03-01T18:00:00Z",
    status: "",
    site: "",
  },
];
const INBOX = { counts: COUNTS, items: ITEMS, generated_at: "2025-03-01T18:30:00Z" };

function renderInbox() {
  render(
    <MemoryRouter initialEntries={["/inbox"]}>
      <InboxPage />
    </MemoryRouter>,
  );
}

// Plain selectors where the role is not the point: role queries are slow on a busy machine.
const queueSection = () => document.querySelector<HTMLElement>("section[aria-label='Attention queue']")!;
const queue = () => within(queueSection());
const titles = () => Array.from(queueSection().querySelectorAll("h3")).map((heading) => heading.textContent);
const counters = () => Array.from(document.querySelectorAll(".stat-card strong")).map((value) => value.textContent);
const chip = (name: string) => screen.getByText(name, { selector: "button" });
const pressed = () =>
  Array.from(document.querySelectorAll("[aria-pressed='true']")).map((button) => button.textContent);

beforeEach(() => {
  window.localStorage.clear();
  setApiEndpoints(DEFAULT_API_BASE);
});

// A generous deadline: many suites share the machine, and these render whole pages.
describe("InboxPage", { timeout: 30_000 }, () => {
  it("says it is loading, then shows the queue in the service's order with its texts and links", async () => {
    const service = fakeService({ "/operations/inbox": INBOX });
    service.hold();
    renderInbox();
    await settle();
    expect(queue().getByText("Loading operational alerts…")).toBeTruthy();
    expect(counters()).toEqual(["—", "—", "—", "—", "—", "0"]);
    expect(queue().queryByText("Queue is clear")).toBeNull();
    expect(queue().queryByText(/^Updated/)).toBeNull();

    await service.release();
    expect(counters()).toEqual(["3", "1", "1", "1", "1", "3"]);
    expect(queue().getByText("3 items in this view.")).toBeTruthy();
    expect(queue().getByText("Updated 3/1/2025, 1:30:00 PM")).toBeTruthy();
    expect(titles()).toEqual(ITEMS.map((entry) => entry.title));
    const cards = Array.from(document.querySelectorAll(".inbox-card"));
    expect(cards.map((card) => card.className)).toEqual([
      "inbox-card critical",
      "inbox-card critical",
      "inbox-card warning",
    ]);
    expect(cards.map((card) => card.querySelector(".status-badge")!.textContent)).toEqual([
      "Active",
      "Open",
      "warning",
    ]);
    expect(within(cards[1] as HTMLElement).getByText("No additional details.")).toBeTruthy();
    expect(within(cards[1] as HTMLElement).getByText("No site · RPT 9#1 · No timestamp")).toBeTruthy();
    expect(within(cards[0] as HTMLElement).getByText("Main Facility · SOS-1 · 3/1/2025, 12:05:00 PM")).toBeTruthy();
    expect(Array.from(queueSection().querySelectorAll("a")).map((link) => link.getAttribute("href"))).toEqual([
      "/sos",
      "/report-detail?reportId=RPT%209%231",
      "/gps",
    ]);
    expect(screen.getByText("Review follow-up").closest("a")!.getAttribute("href")).toBe("/follow-up");
  });

  it("filters on a chip without a request and keeps the chip across reloads, failed ones too", async () => {
    const service = fakeService({ "/operations/inbox": INBOX });
    renderInbox();
    await settle();
    expect(pressed()).toEqual(["All items"]);

    fireEvent.click(chip("Critical"));
    expect(pressed()).toEqual(["Critical"]);
    expect(chip("Critical").className).toBe("filter-chip active");
    expect(titles()).toEqual([ITEMS[0].title, ITEMS[1].title]);
    expect(queue().getByText("2 items in this view.")).toBeTruthy();
    fireEvent.click(chip("Gps"));
    expect(titles()).toEqual([ITEMS[2].title]);
    expect(queue().getByText("1 item in this view.")).toBeTruthy();
    fireEvent.click(chip("Roster"));
    expect(queue().getByText("Queue is clear")).toBeTruthy();
    expect(queue().getByText("No operational items match the selected filter.")).toBeTruthy();
    expect(service.count("/operations/inbox")).toBe(1);

    fireEvent.click(chip("Sos"));
    service.answer("/operations/inbox", { detail: "Database is locked" }, 500);
    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("Database is locked");
    expect(pressed()).toEqual(["Sos"]);
    expect(titles()).toEqual([ITEMS[0].title]);
    expect(counters()[0]).toBe("3");

    const later = { ...ITEMS[0], entity_id: "SOS-2", title: "Emergency SOS: manager" };
    service.answer("/operations/inbox", { ...INBOX, items: [later, ...ITEMS] });
    await service.message({ type: "sos.activated", entity_id: "SOS-2" });
    await settle();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(pressed()).toEqual(["Sos"]);
    expect(titles()).toEqual(["Emergency SOS: manager", ITEMS[0].title]);
  });

  it("ends its loading state on a failed first load, with its own sentence for a failure without a message", async () => {
    const service = fakeService({});
    service.answer("/operations/inbox", {}, 502);
    renderInbox();
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("Unable to load Operations Inbox.");
    expect(queue().getByText("0 items in this view.")).toBeTruthy();
    expect(queue().getByText("Queue is clear")).toBeTruthy();
    expect(counters()).toEqual(["—", "—", "—", "—", "—", "0"]);
  });
});
