import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter, useLocation, useNavigationType } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_API_BASE, setApiEndpoints } from "../../lib/api";
import { fakeService, settle } from "../../testing/fakeService";
import SosPage from "./SosPage";
import { emergency } from "../../components/SosAlarmOverlay/emergencyFixture";
import { position } from "./sosFixture";
import { FOCUS_KEY } from "./sosView";

const OLDER = emergency({ sos_id: "SOS-OLD", username: "manager", created_at: "2025-03-01T10:00:00Z", site: "" });
const NEWER = emergency({
  sos_id: "SOS-NEW",
  username: "staff",
  created_at: "2025-03-01T11:00:00Z",
  latitude: 40.75,
  longitude: -73.99,
  note: "Raised from the gate",
});
const ACTIVE_PATH = "/mobile/sos/active";

function serve(role: string, answers: Record<string, unknown> = {}) {
  return fakeService({
    "/auth/me": { username: role, role },
    "/sites": [{ name: "Main Facility", latitude: null, longitude: null, geofence_radius_m: 500 }],
    [ACTIVE_PATH]: [OLDER, NEWER],
    "/gps": [position({ username: "manager", state: "Stale", age_seconds: 3725 })],
    ...answers,
  });
}

function Address() {
  const { pathname, search } = useLocation();
  return (
    <span data-testid="address" data-navigation={useNavigationType()}>
      {pathname + search}
    </span>
  );
}

async function renderCenter(entry = "/sos") {
  render(
    <MemoryRouter initialEntries={[entry]}>
      <SosPage />
      <Address />
    </MemoryRouter>,
  );
  await settle();
}

const stage = () => within(document.querySelector<HTMLElement>(".sos-command-stage")!);
const stageOfficer = () => document.querySelector(".sos-command-officer")?.textContent;
const address = () => screen.getByTestId("address");
const button = (name: string) => screen.getByRole("button", { name });
const posts = () =>
  vi
    .mocked(fetch)
    .mock.calls.filter(([, init]) => init?.method === "POST")
    .map(([url, init]) => ({ path: String(url).slice(DEFAULT_API_BASE.length), body: JSON.parse(String(init?.body)) }));

beforeEach(() => {
  window.localStorage.clear();
  window.sessionStorage.clear();
  setApiEndpoints(DEFAULT_API_BASE);
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("SosPage", { timeout: 30_000 }, () => {
  describe("requests per role", () => {
    const FIRST = ["/auth/me", "/sites", ACTIVE_PATH];

    it.each(["dispatcher", "super-admin", "supervisor"])("%s follows the center live", async (role) => {
      vi.useFakeTimers({ shouldAdvanceTime: true });
      const service = serve(role);
      await renderCenter();
      expect([...service.asked].sort()).toEqual([...FIRST, "/gps"].sort());
      await act(async () => vi.advanceTimersByTime(3_000));
      await settle();
      expect(service.count(ACTIVE_PATH)).toBe(2);
      expect(service.count("/gps")).toBe(2);
      await service.message({ type: "gps.updated", entity_id: "manager" });
      await settle();
      expect(service.count("/gps")).toBe(3);
      await service.message({ type: "dispatch.updated", entity_id: "DSP-1" });
      await act(async () => window.dispatchEvent(new Event("focus")));
      await settle();
      expect(service.count("/gps")).toBe(4);
      expect(service.count("/sites")).toBe(1);
    });

    it.each(["staff", "client"])(
      "%s follows the emergency list live too, never asking for the command-only positions",
      async (role) => {
        vi.useFakeTimers({ shouldAdvanceTime: true });
        const service = serve(role, { [ACTIVE_PATH]: [NEWER] });
        await renderCenter();
        expect([...service.asked].sort()).toEqual([...FIRST].sort());
        await act(async () => vi.advanceTimersByTime(3_000));
        await settle();
        expect(service.count(ACTIVE_PATH)).toBe(2);
        await service.message({ type: "sos.acknowledged", entity_id: "SOS-NEW" });
        await settle();
        expect(service.count(ACTIVE_PATH)).toBe(3);
        await service.message({ type: "dispatch.updated", entity_id: "DSP-1" });
        await act(async () => window.dispatchEvent(new Event("focus")));
        await settle();
        expect(service.count(ACTIVE_PATH)).toBe(4);
        expect(service.count("/gps")).toBe(0);
        expect(stageOfficer()).toBe("staff");
      },
    );
  });

  describe("focus", () => {
    it("opens on the newest Active one, remembers it, and shows its live fix", async () => {
      serve("dispatcher", {
        "/gps": [position({ username: "staff", state: "Live", age_seconds: 59.6, accuracy_meters: 5 })],
      });
      await renderCenter();
      expect(stageOfficer()).toBe("staff");
      expect(window.sessionStorage.getItem(FOCUS_KEY)).toBe("SOS-NEW");
      const strip = document.querySelector(".sos-command-gps-strip")!.textContent;
      expect(strip).toBe("Location sourceLive GPS feedLast received60 sec agoAccuracy±5 m");
      expect(document.querySelector(".live-map")?.textContent).toBe("Loading map tiles…");
      expect(stage().getByText("Raised from the gate")).toBeTruthy();
      expect(document.querySelector(".sos-command-map-status")?.className).toBe("sos-command-map-status live");
    });

    it("opens on the id the overlay stored and shows the queue with both", async () => {
      window.sessionStorage.setItem(FOCUS_KEY, "SOS-OLD");
      serve("dispatcher", { "/gps": [] });
      await renderCenter();
      expect(stageOfficer()).toBe("manager");
      const queue = within(screen.getByRole("region", { name: "Active SOS queue" }));
      expect(queue.getByText("2 active or acknowledged emergency events")).toBeTruthy();
      expect(queue.getByRole("button", { pressed: true }).textContent).toBe("managerActive · Location pending");
      // No coordinates of either kind: the placeholder instead of the map.
      expect(stage().getByText("Officer location pending")).toBeTruthy();
      expect(document.querySelector(".sos-command-map-status")?.textContent).toMatch(/^Location unavailable /);
    });

    it("choosing from the queue focuses it and replaces the address; the next refresh keeps it", async () => {
      vi.useFakeTimers({ shouldAdvanceTime: true });
      serve("dispatcher");
      await renderCenter();
      fireEvent.click(screen.getByRole("button", { name: /^manager/ }));
      await settle();
      expect(stageOfficer()).toBe("manager");
      expect(address().textContent).toBe("/sos?sos_id=SOS-OLD");
      expect(address().dataset.navigation).toBe("REPLACE");
      expect(window.sessionStorage.getItem(FOCUS_KEY)).toBe("SOS-OLD");
      await act(async () => vi.advanceTimersByTime(3_000));
      await settle();
      expect(stageOfficer()).toBe("manager");
    });

    it("shows the clear state once nothing is open, and forgets the stored id", async () => {
      window.sessionStorage.setItem(FOCUS_KEY, "SOS-GONE");
      const service = serve("dispatcher", { [ACTIVE_PATH]: [] });
      await renderCenter();
      expect(service.asked).toContain("/mobile/sos/SOS-GONE");
      expect(screen.getByRole("heading", { name: "No active SOS alerts" })).toBeTruthy();
      expect(window.sessionStorage.getItem(FOCUS_KEY)).toBeNull();
    });
  });

  describe("actions", () => {
    it("acknowledges without asking; the answer replaces the emergency and silences its button", async () => {
      const service = serve("dispatcher");
      const confirm = vi.spyOn(window, "confirm");
      const acknowledged = {
        ...NEWER,
        status: "Acknowledged",
        acknowledged_by: "dispatcher",
        acknowledged_at: "2025-03-01T11:05:00Z",
      };
      service.answer("/mobile/sos/SOS-NEW/acknowledge", acknowledged);
      await renderCenter();
      service.answer(ACTIVE_PATH, [OLDER, acknowledged]);
      fireEvent.click(button("Acknowledge & silence"));
      await settle();
      expect(confirm).not.toHaveBeenCalled();
      expect(posts()).toEqual([
        {
          path: "/mobile/sos/SOS-NEW/acknowledge",
          body: { note: "Command acknowledged desktop SOS alarm and silenced the audible alarm." },
        },
      ]);
      expect(screen.getByRole("status").className).toBe("warning-notice notice");
      expect(screen.getByRole("status").textContent).toBe(
        "SOS acknowledged. The alarm is silenced, but the emergency remains active until it is resolved.",
      );
      expect((button("Alarm silenced") as HTMLButtonElement).disabled).toBe(true);
      expect(stage().getByText("ACKNOWLEDGED — RESPONSE ACTIVE")).toBeTruthy();
    });

    it("resolves only after both confirmations; cancelling the second sends nothing", async () => {
      const service = serve("dispatcher");
      service.answer("/mobile/sos/SOS-NEW/resolve", {
        ...NEWER,
        status: "Resolved",
        resolved_by: "dispatcher",
        resolved_at: "2025-03-01T11:09:00Z",
      });
      await renderCenter();
      const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(true).mockReturnValueOnce(false);
      fireEvent.click(button("Resolve SOS"));
      await settle();
      expect(confirm).toHaveBeenCalledTimes(2);
      expect(posts()).toEqual([]);

      // What the service lists once the resolve is stored.
      service.answer(ACTIVE_PATH, [OLDER]);
      confirm.mockReturnValue(true);
      fireEvent.click(button("Resolve SOS"));
      await settle();
      expect(posts().map((post) => post.body.note)).toEqual([
        "Command confirmed officer disposition and resolved SOS.",
      ]);
      expect(document.querySelector(".sos-command-stage")?.className).toBe("sos-command-stage resolved");
      expect(screen.getByRole("status").className).toBe("success notice");
      expect(screen.getByRole("status").textContent).toBe(
        "SOS RESOLVED — staff's safety and disposition were confirmed.",
      );
      // The other one is still open: the queue shows beside the resolved screen.
      expect(
        within(screen.getByRole("region", { name: "Active SOS queue" })).getByText(
          "1 active or acknowledged emergency event",
        ),
      ).toBeTruthy();
    });

    it("shows a refusal with the page's suffix and keeps the emergency as it was", async () => {
      const service = serve("dispatcher");
      service.answer("/mobile/sos/SOS-NEW/acknowledge", { detail: "Emergency event is no longer active" }, 409);
      await renderCenter();
      fireEvent.click(button("Acknowledge & silence"));
      await settle();
      expect(screen.getByRole("alert").textContent).toBe(
        "Emergency event is no longer active. Previously loaded SOS and GPS details remain visible until the server confirms a change.",
      );
      expect(stage().getByText("OFFICER EMERGENCY")).toBeTruthy();
      expect((button("Acknowledge & silence") as HTMLButtonElement).disabled).toBe(false);
    });

    it("dismisses a resolved screen after two confirmations, onto the first queued one", async () => {
      const resolved = { ...NEWER, status: "Resolved", resolved_by: "" };
      const service = serve("dispatcher", { [ACTIVE_PATH]: [OLDER], "/mobile/sos/SOS-NEW": resolved });
      await renderCenter("/sos?sos_id=SOS-NEW");
      expect(stage().getByRole("heading", { name: "SOS RESOLVED" })).toBeTruthy();
      expect(stage().getByText("command")).toBeTruthy();
      const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false);
      fireEvent.click(button("Dismiss resolved screen"));
      expect(confirm).toHaveBeenCalledTimes(1);
      expect(stageOfficer()).toBe("staff");

      confirm.mockReturnValue(true);
      fireEvent.click(button("Dismiss resolved screen"));
      await settle();
      expect(stageOfficer()).toBe("manager");
      expect(screen.getByRole("status").textContent).toBe("Displaying active SOS SOS-OLD.");
      expect(address().textContent).toBe("/sos?sos_id=SOS-OLD");
      expect(address().dataset.navigation).toBe("REPLACE");
      expect(service.asked.filter((path) => path === "/mobile/sos/SOS-NEW")).toHaveLength(1);
    });
  });

  it("keeps what it shows under the notices when the service stops answering", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const service = serve("dispatcher");
    await renderCenter();
    service.answer(ACTIVE_PATH, { detail: "" }, 503);
    service.answer("/gps", { detail: "" }, 503);
    await act(async () => vi.advanceTimersByTime(3_000));
    await settle();
    expect(screen.getByRole("alert").textContent).toBe(
      "Unable to load emergency command data. Previously loaded SOS and GPS details remain visible until the server confirms a change.",
    );
    expect(stageOfficer()).toBe("staff");
    service.answer(ACTIVE_PATH, [OLDER, NEWER]);
    await act(async () => vi.advanceTimersByTime(3_000));
    await settle();
    expect(screen.queryByRole("alert")).toBeNull();
    const warning = screen.getByRole("status");
    expect(warning.innerHTML).toBe(
      "<strong>GPS connection warning:</strong> Unable to refresh officer GPS. SOS controls and previously loaded location details remain available.",
    );
  });
});
