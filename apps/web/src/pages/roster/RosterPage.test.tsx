import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { DEFAULT_API_BASE, setApiEndpoints } from "../../lib/api";
import type { ShiftOut } from "../../lib/records";
import { fakeService } from "../../testing/fakeService";
import { coverageRow, shift } from "./fixtures";
import RosterPage from "./RosterPage";

type Answer = { status?: number; body?: unknown } | Promise<{ status?: number; body?: unknown }>;
type Handler = (url: URL, init: RequestInit) => Answer;

/**
 * The service: the handler whose "METHOD /path" key the request matches answers (the path
 * compared without its query, a last segment also as ":id"). Returns every request sent.
 */
function stubService(overrides: Record<string, Handler> = {}, role = "dispatcher") {
  const routes: Record<string, Handler> = {
    "GET /auth/me": () => ({ body: { username: role, role } }),
    "GET /posts": () => ({ body: [] }),
    "GET /roster": () => ({ body: [] }),
    "GET /roster/coverage": () => ({ body: [coverageRow()] }),
    "GET /roster/alerts": () => ({
      body: { vacancies: 1, late: 0, call_offs: 0, no_shows: 0, unconfirmed: 0, total: 1 },
    }),
    "GET /roster/summary": () => ({ body: { assignments: 0, checked_in: 0 } }),
    "GET /roster/settings": () => ({
      body: { id: 1, early_check_in_minutes: 120, late_grace_minutes: 10, upcoming_confirmation_hours: 24 },
    }),
    "GET /sites": () => ({
      body: [
        { id: 1, name: "Main Facility" },
        { id: 2, name: "North Campus" },
      ],
    }),
    "GET /users": () => ({
      body: [
        { username: "staff", role: "staff" },
        { username: "manager", role: "manager" },
      ],
    }),
    ...overrides,
  };
  const service = fakeService({}, { token: null });
  service.on(/^(\w+) ([^?]*)/, ({ url, init }, [, method, path]) => {
    const handler = routes[`${method} ${path}`] ?? routes[`${method} ${path.replace(/\/[^/]+$/, "/:id")}`];
    return handler?.(url, init);
  });
  return service.requests;
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

// Generous: the page's first render loads its module, which takes long on a busy machine.
const until = (check: () => void) => waitFor(check, { timeout: 15_000 });

const entryTitles = () => Array.from(document.querySelectorAll(".roster-record strong"), (title) => title.textContent);
const listRequests = (calls: ReturnType<typeof stubService>) =>
  calls.filter((call) => call.method === "GET" && call.url.pathname.endsWith("/roster"));

beforeEach(() => setApiEndpoints(DEFAULT_API_BASE));

// Each test waits up to 15 s for a condition; the default five would cut that short.
describe("loading", { timeout: 30_000 }, () => {
  it("shows the answers of the last filters chosen when filter changes come in a row", async () => {
    const answers: Array<{ site: string | null; answer: ReturnType<typeof deferred<{ body: ShiftOut[] }>> }> = [];
    const calls = stubService({
      "GET /roster": (url) => {
        const answer = deferred<{ body: ShiftOut[] }>();
        answers.push({ site: url.searchParams.get("site"), answer });
        return answer.promise;
      },
    });
    render(<RosterPage />);
    await until(() => expect(answers).toHaveLength(1));
    answers[0].answer.resolve({ body: [shift({ username: "everyone" })] });
    await until(() => expect(entryTitles()).toEqual(["everyone · Unassigned post"]));
    await until(() => expect(screen.getByRole("option", { name: "North Campus" })).toBeTruthy());

    const site = within(screen.getByRole("form", { name: "Roster filters" })).getByLabelText("Site");
    fireEvent.change(site, { target: { value: "Main Facility" } });
    await until(() => expect(answers).toHaveLength(2));
    fireEvent.change(site, { target: { value: "North Campus" } });
    // The second change waits for the first load; only then does its own load go out.
    await new Promise((done) => setTimeout(done, 50));
    expect(answers.map((entry) => entry.site)).toEqual([null, "Main Facility"]);
    answers[1].answer.resolve({ body: [shift({ username: "main", site: "Main Facility" })] });
    await until(() => expect(answers).toHaveLength(3));
    expect(answers[2].site).toBe("North Campus");
    answers[2].answer.resolve({ body: [shift({ username: "north", site: "North Campus" })] });
    await until(() => expect(entryTitles()).toEqual(["north · Unassigned post"]));
    expect(listRequests(calls).at(-1)?.url.searchParams.get("site")).toBe("North Campus");
  });

  it.each([
    ["the service's detail", { status: 503, body: { detail: "Database is busy" } }, "Database is busy"],
    ["its fallback", { status: 500, body: undefined }, "Unable to load roster workspace"],
  ])("keeps the screen when one request fails, showing %s", async (_case, failure, text) => {
    let fail = false;
    stubService({
      "GET /roster": () => ({ body: [shift({ username: "kept" })] }),
      "GET /roster/alerts": () => (fail ? failure : { body: { total: 4, late: 1, call_offs: 2 } }),
    });
    render(<RosterPage />);
    await until(() => expect(entryTitles()).toEqual(["kept · Unassigned post"]));
    fail = true;
    fireEvent.click(screen.getAllByRole("button", { name: "Refresh" })[0]);
    await until(() => expect(screen.getByRole("alert").textContent).toBe(text));
    expect(entryTitles()).toEqual(["kept · Unassigned post"]);
    expect(screen.getByText("1 late · 2 call-offs")).toBeTruthy();
  });

  it("puts a staff user back on the first tab after every load, asking for active posts and no officers", async () => {
    const calls = stubService({}, "staff");
    render(<RosterPage />);
    await until(() =>
      expect(screen.getAllByRole("tab").map((tab) => tab.textContent)).toEqual(["My schedule", "Current coverage"]),
    );
    fireEvent.click(screen.getByRole("tab", { name: "Current coverage" }));
    const loads = calls.length;
    fireEvent.click(
      within(screen.getByRole("region", { name: "Current post coverage" })).getByRole("button", { name: "Refresh" }),
    );
    await until(() =>
      expect(screen.getByRole("tab", { name: "My schedule" }).getAttribute("aria-selected")).toBe("true"),
    );
    expect(calls.length).toBeGreaterThan(loads);
    expect(screen.getByRole("heading", { name: "Upcoming assignments" })).toBeTruthy();
    expect(screen.queryByRole("form", { name: "Roster filters" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Export CSV" })).toBeNull();
    expect(calls.some((call) => call.url.pathname.endsWith("/users"))).toBe(false);
    expect(calls.find((call) => call.url.pathname.endsWith("/posts"))?.url.search).toBe("?include_inactive=false");
  });
});

describe("selection and actions", { timeout: 30_000 }, () => {
  const first = shift({ shift_id: "SHF-1", username: "first" });
  const second = shift({ shift_id: "SHF-2", username: "second" });

  it("keeps the shown shift when selecting another fails, and shows nothing for it", async () => {
    const calls = stubService({
      "GET /roster": () => ({ body: [first, second] }),
      "GET /roster/:id": (url) =>
        url.pathname.endsWith("SHF-1")
          ? { body: { shift: first, audit: [] } }
          : { status: 500, body: { detail: "Lost" } },
    });
    render(<RosterPage />);
    fireEvent.click(await screen.findByRole("button", { name: /first · Unassigned post/ }, { timeout: 15_000 }));
    await until(() => expect(screen.getByText("SHF-1", { selector: "p" })).toBeTruthy());
    fireEvent.click(screen.getByRole("button", { name: /second · Unassigned post/ }));
    await until(() => expect(calls.filter((call) => call.url.pathname.endsWith("SHF-2"))).toHaveLength(1));
    await new Promise((done) => setTimeout(done, 50));
    expect(screen.getByText("SHF-1", { selector: "p" })).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("reports a failed read of the shift after a successful action as that action's error", async () => {
    let reads = 0;
    const calls = stubService({
      "GET /roster": () => ({ body: [first] }),
      "GET /roster/:id": () => (++reads === 1 ? { body: { shift: first, audit: [] } } : { status: 500, body: {} }),
      "POST /roster/SHF-1/confirm": () => ({ body: first }),
    });
    render(<RosterPage />);
    fireEvent.click(await screen.findByRole("button", { name: /first · Unassigned post/ }, { timeout: 15_000 }));
    fireEvent.click(await screen.findByRole("button", { name: "Confirm" }));
    await until(() => expect(screen.getByRole("alert").textContent).toBe("Roster action failed"));
    expect(screen.getByRole("status").textContent).toBe("Shift confirm saved.");
    const confirm = calls.find((call) => call.method === "POST");
    expect(confirm?.body).toBeUndefined();
  });

  it("enables Report call-off only once the note holds more than blanks, and sends it as typed", async () => {
    const calls = stubService({
      "GET /roster": () => ({ body: [first] }),
      "GET /roster/:id": () => ({ body: { shift: first, audit: [] } }),
      "POST /roster/SHF-1/call-off": () => ({ body: first }),
    });
    render(<RosterPage />);
    fireEvent.click(await screen.findByRole("button", { name: /first · Unassigned post/ }, { timeout: 15_000 }));
    const callOff = (await screen.findByRole("button", { name: "Report call-off" })) as HTMLButtonElement;
    const note = screen.getByLabelText("Action note") as HTMLTextAreaElement;
    fireEvent.change(note, { target: { value: "   " } });
    expect(callOff.disabled).toBe(true);
    fireEvent.change(note, { target: { value: " Sick " } });
    expect(callOff.disabled).toBe(false);
    fireEvent.click(callOff);
    await until(() => expect(screen.getByRole("status").textContent).toBe("Shift call off saved."));
    expect(calls.find((call) => call.method === "POST")?.body).toEqual({
      note: " Sick ",
      override_active_dispatch: false,
    });
    expect(note.value).toBe("");
  });
});
