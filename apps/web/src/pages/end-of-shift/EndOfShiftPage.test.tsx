import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_API_BASE, setApiEndpoints } from "../../lib/api";
import { fakeService } from "../../testing/fakeService";
import EndOfShiftPage from "./EndOfShiftPage";
import { FALLBACK } from "./messages";

// A small stand-in for the service: the answers the page needs, and a failure without any
// message (no JSON body, no status text) for the requests that `failing` matches.
const SUMMARY = {
  shift_report_id: "EOS-20260115-0A1B2C3D",
  shift_start: "2026-01-15T12:00:00Z",
  shift_end: "2026-01-15T20:00:00Z",
  dispatcher: "All dispatchers",
  submitted_by: "supervisor",
  site_filter: "",
  status: "Submitted",
  narrative: "",
  handoff_notes: "",
  staffing_issues: "",
  follow_up_items: "",
  metrics: { order_count: 0 },
  order_snapshot: [],
  roster_snapshot: [],
  email_recipients: [],
  email_status: "Not sent",
  email_error: "",
  reviewed_by: "",
  reviewed_at: null,
  review_notes: "",
  created_at: "2026-01-15T20:01:00Z",
  last_updated: "2026-01-15T20:01:00Z",
};
const DETAIL = { report: SUMMARY, audit: [], email_deliveries: [] };
const ANSWERS: Array<[RegExp, unknown]> = [
  [/^GET \/auth\/me$/, { username: "supervisor", role: "supervisor", email: "", active: true }],
  [/^GET \/sites$/, [{ id: 1, name: "Main Facility" }]],
  [/^GET \/users$/, []],
  [/^GET \/end-of-shift$/, [SUMMARY]],
  [/^POST \/end-of-shift\/preview$/, { metrics: {}, order_snapshot: [], roster_snapshot: [] }],
  [/^POST \/end-of-shift$/, SUMMARY],
  [/^GET \/end-of-shift\/EOS-[^/]+$/, DETAIL],
  [/^PATCH \/end-of-shift\/[^/]+\/review$/, DETAIL],
  [/^POST \/end-of-shift\/[^/]+\/email$/, DETAIL],
];

function shiftService(failing: RegExp | null = null) {
  let failures = failing;
  let answers = ANSWERS;
  const service = fakeService({}, { token: null });
  service.on(/^/, ({ line }) => {
    if (failures?.test(line)) return new Response("not json", { status: 500, statusText: "" });
    if (/\/export\/pdf$/.test(line)) return new Response(new Blob(["%PDF"]), { status: 200 });
    const answer = answers.find(([pattern]) => pattern.test(line));
    if (!answer) throw new Error(`unexpected request ${line}`);
    return { body: answer[1] };
  });
  return {
    requests: service.requests,
    failFrom(pattern: RegExp) {
      failures = pattern;
    },
    answerFrom(pattern: RegExp, body: unknown) {
      answers = [[pattern, body], ...answers];
    },
  };
}

// Generous deadlines: the machine's speed must not decide these tests.
const PATIENCE = { timeout: 10_000 };

const button = (name: string | RegExp) => screen.getByRole("button", { name }) as HTMLButtonElement;
const click = async (name: string | RegExp, role = "button") => {
  await act(async () => {
    fireEvent.click(screen.getByRole(role, { name }));
  });
};
const openHistory = () => click("Submitted summaries 1", "tab");

async function openPage() {
  render(<EndOfShiftPage />);
  await screen.findByRole("tab", { name: "Submitted summaries 1" }, PATIENCE);
}

async function openSummary() {
  await openHistory();
  await click(/EOS-20260115-0A1B2C3D/);
  await screen.findByText("PERMANENT SHIFT RECORD", {}, PATIENCE);
}

beforeEach(() => setApiEndpoints(DEFAULT_API_BASE));
afterEach(() => vi.restoreAllMocks());

describe("end-of-shift page failures", { timeout: 30_000 }, () => {
  it("an emptied bound fails with the browser's invalid-date message and sends nothing", async () => {
    const service = shiftService();
    await openPage();
    const start = screen.getByLabelText("Shift start") as HTMLInputElement;
    fireEvent.change(start, { target: { value: "" } });
    const before = service.requests.length;
    await click("Refresh activity preview");
    expect(screen.getByRole("alert").textContent).toBe("Invalid time value");
    expect(service.requests.slice(before)).toEqual([]);
    expect(button("Submit end-of-shift summary").disabled).toBe(true);
  });

  it("a load with one failed request replaces nothing, even what the others answered", async () => {
    const service = shiftService();
    await openPage();
    service.answerFrom(/^GET \/end-of-shift$/, []);
    service.failFrom(/^GET \/users$/);
    await click("Refresh");
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe(FALLBACK.load), PATIENCE);
    expect(screen.getByRole("tab", { name: "Submitted summaries 1" })).toBeTruthy();
    expect(screen.getByRole("option", { name: "Main Facility" })).toBeTruthy();
  });

  it.each([
    ["load", /^GET \/sites$/, async () => click("Refresh"), FALLBACK.load],
    ["preview", /preview$/, async () => click("Refresh activity preview"), FALLBACK.preview],
    [
      "submit",
      /^POST \/end-of-shift$/,
      async () => {
        await click("Refresh activity preview");
        await click("Submit end-of-shift summary");
      },
      FALLBACK.submit,
    ],
    [
      "open",
      /^GET \/end-of-shift\/EOS/,
      async () => (await openHistory(), click(/EOS-20260115-0A1B2C3D/)),
      FALLBACK.open,
    ],
    ["review", /review$/, async () => (await openSummary(), click("Save review")), FALLBACK.review],
    ["email", /email$/, async () => (await openSummary(), click("Send / resend email")), FALLBACK.email],
    ["PDF", /pdf$/, async () => (await openSummary(), click("Download PDF")), FALLBACK.pdf],
  ])(
    "a failed %s without a message shows its own sentence and keeps what was loaded",
    async (_step, failing, act, text) => {
      const service = shiftService();
      await openPage();
      service.failFrom(failing);
      await act();
      await waitFor(() => expect(screen.getByRole("alert").textContent).toBe(text), PATIENCE);
      expect(screen.getByRole("tab", { name: "Submitted summaries 1" })).toBeTruthy();
    },
  );
});
