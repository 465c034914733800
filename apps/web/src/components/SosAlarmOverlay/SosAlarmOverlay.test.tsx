import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { Link, MemoryRouter, Route, Routes } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_API_BASE, TOKEN_KEY, setApiEndpoints } from "../../lib/api";
import type { EmergencyOut } from "../../lib/records";
import { type FakeService, fakeService, settle } from "../../testing/fakeService";
import { FakeSocket } from "../../testing/fakeSocket";
import SosAlarmOverlay from "./SosAlarmOverlay";
import { FOCUS_KEY } from "./alarmTexts";
import { emergency } from "./emergencyFixture";
import { FakeAudioContext, burstsPlayed } from "./fakeAudio";
import { ALARM_TITLES } from "./useAlarmDocument";

const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });

/**
 * The service: each poll of the active list takes the next queued answer (a Response, or a
 * promise the test settles later), else the current `active` list.
 */
function serve(active: EmergencyOut[] = []) {
  const service = {
    active,
    polls: [] as Array<Response | Promise<Response>>,
    actionAnswer: null as Response | null,
  };
  const fake = fakeService({}, { token: null });
  fake.on(/ \/mobile\/sos\/active$/, () => service.polls.shift() ?? { body: service.active });
  fake.on(/^POST \/mobile\/sos\/([^/]+)\/(acknowledge|resolve)$/, ({ body }, [, sosId, action]) => {
    if (service.actionAnswer) return service.actionAnswer;
    const id = decodeURIComponent(sosId);
    const found = service.active.find((entry) => entry.sos_id === id)!;
    const { note } = body as { note: string };
    const changed = {
      ...found,
      status: action === "resolve" ? "Resolved" : "Acknowledged",
      acknowledged_by: "dispatcher",
      note,
    };
    service.active = service.active.filter((entry) => entry.sos_id !== id);
    if (action === "acknowledge") service.active.push(changed);
    return { body: changed };
  });
  return { service, fake };
}

const calls = (fake: FakeService, path: string) => fake.requests.filter((request) => request.path === path);

function renderOverlay(role: string | undefined, path = "/") {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="/" element={<button type="button">Page button</button>} />
        <Route
          path="/sos"
          element={
            <p>
              Command center <Link to="/">Back to the dashboard</Link>
            </p>
          }
        />
      </Routes>
      <SosAlarmOverlay role={role} />
    </MemoryRouter>,
  );
}

const dialog = () => screen.queryByRole("alertdialog", { name: "SOS ACTIVATED" });

const ACTIVE = emergency({ sos_id: "SOS-1", username: "staff", status: "Active", site: "Main Facility", note: "Hurt" });
const ACKNOWLEDGED = emergency({
  sos_id: "SOS-2",
  username: "manager",
  status: "Acknowledged",
  acknowledged_by: "",
  acknowledged_at: "2026-03-01T12:05:00Z",
  created_at: "2026-03-01T11:00:00Z",
});

beforeEach(() => {
  FakeAudioContext.reset();
  vi.stubGlobal("AudioContext", FakeAudioContext);
  window.localStorage.setItem(TOKEN_KEY, "token-1");
  window.sessionStorage.clear();
  setApiEndpoints(DEFAULT_API_BASE);
  document.title = "Y.M.I.R. FOLM Dispatcher";
});

afterEach(() => {
  vi.useRealTimers();
  window.history.replaceState(null, "", "/");
});

describe("roles", () => {
  it.each([["staff"], ["client"], [undefined]])("%s: no poll, no socket, no sound, nothing shown", async (role) => {
    const { fake } = serve([ACTIVE]);
    renderOverlay(role);
    await settle();
    expect(fake.fetch).not.toHaveBeenCalled();
    expect(FakeSocket.opened).toHaveLength(0);
    expect(dialog()).toBeNull();
    expect(FakeAudioContext.made).toHaveLength(0);
    expect(document.title).toBe("Y.M.I.R. FOLM Dispatcher");
  });
});

describe("the alarm", () => {
  it("shows the open emergencies with counts and cards, sounds while one is Active, marks title and body", async () => {
    serve([ACKNOWLEDGED, ACTIVE, emergency({ sos_id: "SOS-3", status: "Resolved" })]);
    renderOverlay("dispatcher");
    await settle();
    const shown = dialog()!;
    expect(shown.getAttribute("aria-modal")).toBe("true");
    expect(within(shown).getByText("1 unacknowledged · 2 total active")).toBeTruthy();
    const cards = within(shown).getAllByRole("article");
    expect(cards.map((card) => card.className)).toEqual(["sos-alarm-card active", "sos-alarm-card acknowledged"]);
    const active = within(cards[0]);
    expect(active.getByText("UNACKNOWLEDGED SOS")).toBeTruthy();
    expect(active.getByText("Main Facility")).toBeTruthy();
    expect(active.getByText("Unassigned")).toBeTruthy();
    expect(active.getByText("Hurt").className).toBe("sos-alarm-note");
    expect(active.getByRole("button", { name: "Acknowledge & silence" }).hasAttribute("disabled")).toBe(false);
    const acknowledged = within(cards[1]);
    expect(acknowledged.getByText("ACKNOWLEDGED — STILL ACTIVE")).toBeTruthy();
    expect(acknowledged.getByText(/^Command · /)).toBeTruthy();
    expect(acknowledged.getByRole("button", { name: "Alarm silenced" }).hasAttribute("disabled")).toBe(true);
    expect(document.body.classList.contains("sos-alarm-active")).toBe(true);
    expect(document.title).toBe(ALARM_TITLES[0]);
    expect(burstsPlayed()).toBe(1);
    expect(shown.contains(document.activeElement)).toBe(true);
  });

  it("shows the pending card of a sos.activated event at once and keeps it over a poll answered before it", async () => {
    const { service, fake } = serve([]);
    let answerFirstPoll: (response: Response) => void = () => {};
    service.polls.push(new Promise((resolve) => (answerFirstPoll = resolve)));
    renderOverlay("supervisor");
    await settle();
    expect(dialog()).toBeNull();

    await fake.message({
      type: "sos.activated",
      entity_id: "SOS-1",
      username: "staff",
      created_at: "2026-03-01T12:00:00+00:00",
      latitude: "x",
    });
    await settle();
    const pending = within(dialog()!).getByRole("article", { name: "New SOS from staff" });
    expect(pending.className).toBe("sos-alarm-card active pending");
    expect(within(pending).getByText("NEW SOS — VERIFYING DETAILS")).toBeTruthy();
    expect(within(dialog()!).getByText("1 unacknowledged · 1 total active")).toBeTruthy();
    expect(burstsPlayed()).toBe(1);

    // The poll that was on its way before the emergency existed answers empty: dropped.
    service.active = [ACTIVE];
    await act(async () => answerFirstPoll(json([])));
    await settle();
    await vi.waitFor(() => expect(within(dialog()!).queryByRole("article", { name: "New SOS from staff" })).toBeNull());
    expect(within(dialog()!).getByRole("article", { name: "SOS SOS-1 from staff" })).toBeTruthy();
    expect(calls(fake, "/mobile/sos/active")).toHaveLength(2);
  });

  it("polls on other sos. events, focus and visibility, and ignores the rest", async () => {
    const { fake } = serve([]);
    renderOverlay("admin");
    await settle();
    const polls = () => calls(fake, "/mobile/sos/active").length;
    expect(polls()).toBe(1);
    await fake.message({ type: "connected", username: "admin" });
    await fake.message({ type: "dispatch.updated", entity_id: "DSP-1" });
    await fake.message({ type: "gps.updated", entity_id: "staff" });
    await settle();
    expect(polls()).toBe(1);
    for (const [trigger, expected] of [
      [() => fake.message({ type: "sos.acknowledged", entity_id: "SOS-1" }), 2],
      [() => act(async () => void window.dispatchEvent(new Event("focus"))), 3],
      [() => act(async () => void document.dispatchEvent(new Event("visibilitychange"))), 4],
    ] as const) {
      await trigger();
      await vi.waitFor(() => expect(polls()).toBe(expected), { timeout: 3_000 });
    }
  });

  it("on the command center shows no dialog but flashes the title and sounds", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    serve([ACTIVE]);
    renderOverlay("dispatcher", "/sos");
    await settle();
    expect(screen.getByText(/^Command center/)).toBeTruthy();
    expect(dialog()).toBeNull();
    expect(document.body.classList.contains("sos-alarm-active")).toBe(false);
    expect(document.title).toBe(ALARM_TITLES[0]);
    await act(() => vi.advanceTimersByTimeAsync(700));
    expect(document.title).toBe(ALARM_TITLES[1]);
    await act(() => vi.advanceTimersByTimeAsync(700));
    expect(document.title).toBe(ALARM_TITLES[0]);
    expect(burstsPlayed()).toBeGreaterThanOrEqual(2);
  });

  it("stores the Active emergency for the command center", async () => {
    serve([ACKNOWLEDGED, ACTIVE]);
    renderOverlay("dispatcher");
    await settle();
    fireEvent.click(screen.getByRole("link", { name: "Open SOS Command Center for the active officer emergency" }));
    await settle();
    expect(window.sessionStorage.getItem(FOCUS_KEY)).toBe("SOS-1");
    expect(screen.getByText(/^Command center/)).toBeTruthy();
    expect(dialog()).toBeNull();
  });

  it("marks the page again when the operator leaves the center after staying there", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    serve([ACTIVE]);
    renderOverlay("dispatcher");
    await settle();
    fireEvent.click(screen.getByRole("link", { name: "Open SOS Command Center for the active officer emergency" }));
    window.history.replaceState(null, "", "/sos");
    await act(() => vi.advanceTimersByTimeAsync(3_000));
    expect(document.body.classList.contains("sos-alarm-active")).toBe(false);
    fireEvent.click(screen.getByRole("link", { name: "Back to the dashboard" }));
    window.history.replaceState(null, "", "/");
    await settle();
    expect(dialog()).not.toBeNull();
    expect(document.body.classList.contains("sos-alarm-active")).toBe(true);
  });
});

describe("actions", () => {
  it("acknowledges with its note: the siren stops, the dialog stays; resolving ends the alarm and restores the title", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const { fake } = serve([ACTIVE]);
    vi.stubGlobal(
      "confirm",
      vi.fn(() => true),
    );
    renderOverlay("dispatcher");
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Acknowledge & silence" }));
    await settle();
    const [acknowledge] = calls(fake, "/mobile/sos/SOS-1/acknowledge");
    expect(acknowledge.body).toEqual({
      note: "Desktop command acknowledged SOS and silenced the audible alarm.",
    });
    await vi.waitFor(() => expect(screen.getByText("ACKNOWLEDGED — STILL ACTIVE")).toBeTruthy());
    const played = burstsPlayed();
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(burstsPlayed()).toBe(played);
    expect(dialog()).not.toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "Resolve SOS" }));
    await settle();
    expect(window.confirm).toHaveBeenCalledTimes(2);
    const [resolve] = calls(fake, "/mobile/sos/SOS-1/resolve");
    expect((resolve.body as { note: string }).note).toBe(
      "Desktop command confirmed officer disposition and resolved SOS.",
    );
    await vi.waitFor(() => expect(dialog()).toBeNull());
    expect(document.title).toBe("Y.M.I.R. FOLM Dispatcher");
    expect(document.body.classList.contains("sos-alarm-active")).toBe(false);
  });

  it.each([
    ["the first", [false], 1],
    ["the second", [true, false], 2],
  ])("cancelling %s confirmation sends nothing", async (_case, answers, asked) => {
    const { fake } = serve([ACTIVE]);
    const confirm = vi.fn();
    answers.forEach((answer) => confirm.mockReturnValueOnce(answer));
    vi.stubGlobal("confirm", confirm);
    renderOverlay("dispatcher");
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Resolve SOS" }));
    await settle();
    expect(confirm).toHaveBeenCalledTimes(asked);
    expect(calls(fake, "/mobile/sos/SOS-1/resolve")).toHaveLength(0);
    expect(dialog()).not.toBeNull();
  });

  it.each([
    [
      "the service's refusal",
      json({ detail: "Emergency event is no longer active" }, 409),
      "Emergency event is no longer active",
    ],
    ["an answer without text", new Response("", { status: 500, statusText: "" }), "Emergency action failed."],
  ])("shows %s and keeps the card", async (_case, answer, text) => {
    const { service } = serve([ACTIVE]);
    service.actionAnswer = answer;
    renderOverlay("dispatcher");
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Acknowledge & silence" }));
    await settle();
    const warning = document.querySelector(".sos-alarm-error")!;
    expect(warning.textContent).toBe(
      `Connection warning: ${text} Active alert details remain displayed until the server confirms a change.`,
    );
    expect(screen.getByRole("article", { name: "SOS SOS-1 from staff" })).toBeTruthy();
  });

  it("keeps the cards under the connection warning when a poll fails", async () => {
    const { service } = serve([ACTIVE]);
    renderOverlay("dispatcher");
    await settle();
    service.polls.push(Promise.reject(new TypeError("")));
    act(() => void window.dispatchEvent(new Event("focus")));
    await vi.waitFor(() => expect(document.querySelector(".sos-alarm-error")).not.toBeNull(), { timeout: 3_000 });
    expect(document.querySelector(".sos-alarm-error")!.textContent).toContain("Unable to verify active SOS alerts.");
    expect(screen.getByRole("article", { name: "SOS SOS-1 from staff" })).toBeTruthy();
  });
});

describe("sound blocked", () => {
  it("offers Enable alarm sound when resume() never settles; a key press unlocks it", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    FakeAudioContext.reset("suspended", "hangs");
    serve([ACTIVE]);
    renderOverlay("dispatcher");
    await settle();
    expect(screen.queryByRole("button", { name: "Enable alarm sound" })).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(1_100));
    const box = document.querySelector(".sos-audio-blocked")!;
    expect(box.getAttribute("role")).toBe("alert");
    expect(
      within(box as HTMLElement).getByText("Emergency sound is blocked by the desktop audio engine."),
    ).toBeTruthy();
    expect(burstsPlayed()).toBe(0);

    FakeAudioContext.resumeMode = "resolves";
    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "a" })));
    await settle();
    expect(screen.queryByRole("button", { name: "Enable alarm sound" })).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(1_300));
    expect(burstsPlayed()).toBeGreaterThan(0);
  });
});
