import { act, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router-dom";
import { beforeEach, describe, expect, it } from "vitest";
import { DEFAULT_API_BASE, setApiEndpoints } from "../../lib/api";
import { type SentRequest, fakeService } from "../../testing/fakeService";
import { ReportForm } from "./ReportForm";

// A service that refuses the three lookups (as for staff), answers a create with `created` (a
// new identifier when it is not given) and uploads with the given answers in turn.
function stubService(uploadAnswers: Array<[number, unknown]> = [[201, []]], refusal?: [number, unknown]) {
  let created = 0;
  const service = fakeService({}, { token: null });
  service.on(/^/, ({ method, path }) => {
    if (method === "GET") return { status: 403, body: { detail: "Insufficient role" } };
    if (path === "/reports") {
      return refusal
        ? { status: refusal[0], body: refusal[1] }
        : { status: 201, body: { report_id: `RPT-${(created += 1)}` } };
    }
    const [status, body] = uploadAnswers.shift() ?? [201, []];
    return { status, body };
  });
  return service.requests;
}

function Location() {
  const location = useLocation();
  return <p data-testid="location">{location.pathname + location.search}</p>;
}

function renderForm() {
  render(
    <MemoryRouter initialEntries={["/reports/new"]}>
      <Routes>
        <Route path="/reports/new" element={<ReportForm />} />
        <Route path="/report-detail" element={<Location />} />
      </Routes>
    </MemoryRouter>,
  );
}

function file(name: string, size: number): File {
  const made = new File(["x"], name, { type: "application/octet-stream" });
  Object.defineProperty(made, "size", { value: size });
  return made;
}

const picker = () => document.querySelector<HTMLInputElement>("input[type='file']")!;
const narrative = () => screen.getByLabelText("Observation / incident narrative") as HTMLTextAreaElement;

async function fillAndSubmit(files: File[]) {
  fireEvent.change(screen.getByLabelText("Category"), { target: { value: "Safety" } });
  fireEvent.change(narrative(), { target: { value: "Door left open" } });
  fireEvent.change(picker(), { target: { files } });
  await submit();
}

async function submit() {
  await act(async () => {
    fireEvent.submit(document.querySelector("form")!);
  });
}

const writes = (sent: SentRequest[]) => sent.filter((request) => request.method !== "GET");

beforeEach(() => setApiEndpoints(DEFAULT_API_BASE));

// Rendering the whole form in jsdom takes seconds on a busy machine.
describe("ReportForm without lookups", { timeout: 30_000 }, () => {
  it("falls back to text inputs for site, category, type and assignee", async () => {
    stubService();
    await act(async () => renderForm());
    expect((screen.getByLabelText("Site") as HTMLInputElement).value).toBe("Main Facility");
    expect(screen.getByLabelText("Category").tagName).toBe("INPUT");
    expect(screen.getByLabelText("Incident / observation type").tagName).toBe("INPUT");
    expect((screen.getByLabelText("Assign follow-up to") as HTMLInputElement).placeholder).toBe(
      "Username (authorized command users only)",
    );
    expect((screen.getByLabelText("Risk level") as HTMLSelectElement).value).toBe("3");
  });

  it.each([
    [
      "six files",
      Array.from({ length: 6 }, (_, n) => file(`p${n}.png`, 10)),
      "Select no more than five evidence files for the initial submission.",
    ],
    ["a file of 10,485,761 bytes", [file("big.pdf", 10_485_761)], "Each evidence file must be 10 MB or smaller."],
  ])("refuses %s and sends nothing", async (_case, files, text) => {
    const sent = stubService();
    await act(async () => renderForm());
    await fillAndSubmit(files);
    expect(screen.getByRole("alert").textContent).toBe(text);
    expect(writes(sent)).toEqual([]);
    expect(narrative().value).toBe("Door left open");
  });

  it("creates the report, then uploads five files of 10,485,760 bytes in one request, then opens it", async () => {
    const sent = stubService();
    await act(async () => renderForm());
    await fillAndSubmit(Array.from({ length: 5 }, (_, n) => file(`p${n}.png`, 10_485_760)));
    const [create, upload] = writes(sent);
    expect(writes(sent)).toHaveLength(2);
    expect(create.path).toBe("/reports");
    expect(create.body).toMatchObject({
      site: "Main Facility",
      category: "Safety",
      comments: "Door left open",
      risk: 3,
    });
    expect(upload.path).toBe("/reports/RPT-1/evidence");
    expect((upload.body as FormData).getAll("files")).toHaveLength(5);
    expect(screen.getByTestId("location").textContent).toBe("/report-detail?reportId=RPT-1&created=1");
  });

  it("keeps a report whose evidence was refused: the next submit only sends the files to it", async () => {
    const sent = stubService([
      [415, { detail: "Unsupported evidence type: tool.exe" }],
      [201, []],
    ]);
    await act(async () => renderForm());
    await fillAndSubmit([file("tool.exe", 100)]);
    expect(screen.getByRole("alert").textContent).toBe(
      "Report RPT-1 was created, but the evidence upload failed: Unsupported evidence type: tool.exe. Open Reports to review the saved record.",
    );
    expect(narrative().value).toBe("Door left open");
    expect(picker().files).toHaveLength(1);

    fireEvent.change(narrative(), { target: { value: "Edited after the failure" } });
    fireEvent.change(picker(), { target: { files: [file("notes.txt", 100)] } });
    await submit();
    expect(writes(sent).map((request) => request.path)).toEqual([
      "/reports",
      "/reports/RPT-1/evidence",
      "/reports/RPT-1/evidence",
    ]);
    expect(((writes(sent)[2].body as FormData).get("files") as File).name).toBe("notes.txt");
    expect(screen.getByTestId("location").textContent).toBe("/report-detail?reportId=RPT-1&created=1");
  });

  it("shows the service's refusal of the create and keeps the inputs", async () => {
    const sent = stubService([], [403, { detail: "Your role cannot assign a report during submission" }]);
    await act(async () => renderForm());
    fireEvent.change(screen.getByLabelText("Assign follow-up to"), { target: { value: "manager" } });
    await fillAndSubmit([]);
    expect(screen.getByRole("alert").textContent).toBe("Your role cannot assign a report during submission");
    expect((screen.getByLabelText("Assign follow-up to") as HTMLInputElement).value).toBe("manager");
    expect(narrative().value).toBe("Door left open");
    expect(
      writes(sent).map((request) => [request.path, (request.body as { assigned_to: string }).assigned_to]),
    ).toEqual([["/reports", "manager"]]);
  });
});
