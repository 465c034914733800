import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter } from "react-router-dom";
import { beforeEach, describe, expect, it } from "vitest";
import { DEFAULT_API_BASE, setApiEndpoints } from "../../lib/api";
import { fakeService, settle } from "../../testing/fakeService";
import ReportDetailPage from "./ReportDetailPage";
import { report } from "./fixtures";

const ID = "RPT-20260115-00000001";
const DETAIL_PATH = `/reports/${ID}`;
const DETAIL = {
  report: report({ status: "Resolved" }),
  evidence: [],
  follow_ups: [],
  audit: [],
  email_deliveries: [],
};
const ME = { username: "dispatcher", role: "dispatcher", full_name: "Dispatcher", email: "", active: true };

function renderDetail() {
  render(
    <MemoryRouter initialEntries={[`/report-detail?reportId=${ID}`]}>
      <ReportDetailPage />
    </MemoryRouter>,
  );
}

const errorText = () => document.querySelector(".error.notice")?.textContent ?? "";

beforeEach(() => setApiEndpoints(DEFAULT_API_BASE));

describe("the error notice and the page's reloads", () => {
  it("keeps a refused change's text through the reload that a realtime message starts", async () => {
    const service = fakeService({ [DETAIL_PATH]: DETAIL, "/auth/me": ME, "/users": [] });
    service.answer(`${DETAIL_PATH}/follow-ups`, { detail: "Your role cannot close reports" }, 403);
    renderDetail();
    fireEvent.click(await screen.findByRole("tab", { name: "Update workflow" }));
    fireEvent.change(screen.getByLabelText(/^Status/), { target: { value: "Closed" } });
    fireEvent.click(screen.getByRole("button", { name: "Save workflow update" }));
    await waitFor(() => expect(errorText()).toContain("Your role cannot close reports"));

    const loads = service.count(DETAIL_PATH);
    await service.message({ type: "report.updated", entity_id: ID });
    await waitFor(() => expect(service.count(DETAIL_PATH)).toBe(loads + 1));
    await settle();
    expect(errorText()).toContain("Your role cannot close reports");
  });

  it("shows a failed load until a later load succeeds", async () => {
    const service = fakeService({ "/auth/me": ME, "/users": [] });
    service.answer(DETAIL_PATH, { detail: "Report not found" }, 404);
    renderDetail();
    await waitFor(() => expect(errorText()).toContain("Report not found"));
    expect(screen.getByRole("heading", { name: "Report unavailable" })).toBeTruthy();

    service.answer(DETAIL_PATH, DETAIL);
    await service.message({ type: "report.updated", entity_id: ID });
    await waitFor(() => expect(errorText()).toBe(""));
    expect(screen.queryByRole("heading", { name: "Report unavailable" })).toBeNull();
  });
});
