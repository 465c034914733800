import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter } from "react-router-dom";
import { beforeEach, describe, expect, it } from "vitest";
import { DEFAULT_API_BASE, setApiEndpoints } from "../../lib/api";
import { fakeService, settle } from "../../testing/fakeService";
import DashboardPage from "./DashboardPage";

const SUMMARY = {
  reports_total: 4,
  reports_active: 3,
  dispatch_active: 2,
  dispatch_escalated: 1,
  officers_on_duty: 5,
  gps_live: 1,
  shifts_active: 0,
  roster_exceptions: 0,
};
const ORDERS = [
  {
    dispatch_id: "DSP-2",
    title: "Check gate",
    priority: "Urgent",
    site: "Main Facility",
    location_area: "",
    assigned_to: "staff",
    status: "New",
  },
  {
    dispatch_id: "DSP-1",
    title: "Escort",
    priority: "Routine",
    site: "Main Facility",
    location_area: "Lobby",
    assigned_to: "manager",
    status: "En Route",
  },
];
const REPORTS = [
  {
    report_id: "RPT-1",
    site: "Main Facility",
    risk: 4,
    comments: "Door forced",
    submitted_by: "client",
    status: "Open",
  },
];
const STATUSES = [
  { username: "manager", status: "Available", site: "", post_assignment: "", current_dispatch_id: "" },
  {
    username: "staff",
    status: "Assigned",
    site: "Main Facility",
    post_assignment: "Gate",
    current_dispatch_id: "DSP-2",
  },
];
const INBOX = {
  counts: {
    total: 2,
    new_dispatch: 1,
    active_dispatch: 2,
    escalated_dispatch: 1,
    active_follow_up: 0,
    overdue_reports: 0,
    roster_alerts: 0,
    gps_alerts: 1,
  },
  items: [],
  generated_at: "2025-03-01T12:00:00Z",
};
const ANSWERS = {
  "/dashboard/summary": SUMMARY,
  "/dispatch?active_only=true": ORDERS,
  "/reports?limit=6": REPORTS,
  "/officers/status": STATUSES,
  "/operations/inbox": INBOX,
};

function renderDashboard() {
  render(
    <MemoryRouter>
      <DashboardPage />
    </MemoryRouter>,
  );
}

// Plain selectors where the role is not the point: role queries are slow on a busy machine.
const panelSection = (name: string) => document.querySelector<HTMLElement>(`section[aria-label='${name}']`)!;
const panel = (name: string) => within(panelSection(name));
const counters = () => Array.from(document.querySelectorAll(".metric strong")).map((value) => value.textContent);
const recordHeadings = (name: string) =>
  Array.from(panelSection(name).querySelectorAll(".record h3")).map((heading) => heading.textContent);

// What the page shows of the answers above, panel by panel.
function expectFirstAnswers() {
  expect(counters()).toEqual(["3", "2", "5", "1"]);
  expect(screen.getByText("2 operational items require attention")).toBeTruthy();
  expect(screen.getByText("1 escalated dispatch · 0 overdue report · 1 GPS alert")).toBeTruthy();
  expect(recordHeadings("Active dispatch")).toEqual(["Check gate", "Escort"]);
  expect(panel("Active dispatch").getByText("Main Facility · staff")).toBeTruthy();
  expect(panel("Active dispatch").getByText("Urgent").className).toBe("priority priority-urgent");
  expect(recordHeadings("Officer status")).toEqual(["manager", "staff"]);
  expect(panel("Officer status").getByText("Main Facility · Gate")).toBeTruthy();
  expect(recordHeadings("Recent reports")).toEqual(["Main Facility · Risk 4"]);
  expect(panel("Recent reports").getByText("RPT-1 · client")).toBeTruthy();
}

beforeEach(() => {
  window.localStorage.clear();
  setApiEndpoints(DEFAULT_API_BASE);
});

// A generous deadline: many suites share the machine, and these render whole pages.
describe("DashboardPage", { timeout: 30_000 }, () => {
  it("shows dashes and empty panels before its first answer, then every panel", async () => {
    const service = fakeService(ANSWERS);
    service.hold();
    renderDashboard();
    await settle();
    expect(counters()).toEqual(["—", "—", "—", "—"]);
    expect(document.querySelector(".alert-banner")).toBeNull();
    expect(panel("Active dispatch").getByText("No active dispatch")).toBeTruthy();
    expect(panel("Officer status").getByText("No officer statuses available.")).toBeTruthy();
    expect(panel("Recent reports").getByText("No reports submitted")).toBeTruthy();
    await service.release();
    expectFirstAnswers();
    expect(service.asked.slice(0, 5).sort()).toEqual(Object.keys(ANSWERS).sort());
  });

  it("keeps every panel when one request of a load fails, and the next load clears the notice", async () => {
    const service = fakeService(ANSWERS);
    renderDashboard();
    await settle();
    expectFirstAnswers();

    // The four that succeed answer differently: none of it may show.
    service.answer("/dashboard/summary", { ...SUMMARY, reports_active: 99 });
    service.answer("/dispatch?active_only=true", []);
    service.answer("/reports?limit=6", []);
    service.answer("/operations/inbox", { ...INBOX, counts: { ...INBOX.counts, total: 0 } });
    service.answer("/officers/status", { detail: "Database is locked" }, 500);
    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("Database is locked");
    expectFirstAnswers();

    service.answer("/officers/status", STATUSES);
    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    await settle();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(counters()).toEqual(["99", "2", "5", "1"]);
    expect(document.querySelector(".alert-banner")).toBeNull();
    expect(panel("Active dispatch").getByText("No active dispatch")).toBeTruthy();
  });

  it("shows its own sentence for a failure without a message", async () => {
    const service = fakeService(ANSWERS);
    service.answer("/reports?limit=6", {}, 500);
    renderDashboard();
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("Unable to load the operational dashboard.");
    expect(counters()).toEqual(["—", "—", "—", "—"]);
  });

  it("reloads on every realtime message, a burst during a load folding into one more load", async () => {
    const service = fakeService(ANSWERS);
    renderDashboard();
    await settle();
    expect(service.count("/dashboard/summary")).toBe(1);
    await service.message({ type: "connected", username: "dispatcher" });
    await settle();
    expect(service.count("/dashboard/summary")).toBe(2);

    service.hold();
    await service.message({ type: "report.created", entity_id: "RPT-2" });
    await service.message({ type: "gps.updated", entity_id: "staff" });
    await service.message({ type: "roster.updated" });
    await service.message({ type: "dispatch.updated", entity_id: "DSP-2" });
    expect(service.count("/dashboard/summary")).toBe(3);
    service.answer("/dashboard/summary", { ...SUMMARY, gps_live: 7 });
    await service.release();
    // The folded load waits out the spacing of event loads after the held one's start.
    await waitFor(() => expect(service.count("/dashboard/summary")).toBe(4), { timeout: 5_000 });
    await settle();
    expect(service.asked).toHaveLength(20);
    expect(counters()).toEqual(["3", "2", "5", "7"]);
  });
});
