import { fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_API_BASE, setApiEndpoints } from "../../lib/api";
import { fakeService, settle } from "../../testing/fakeService";
import GpsPage from "./GpsPage";
import { SETTINGS, boardEntry, gpsRecord } from "./gpsFixture";

const user = (username: string, role: string) => ({
  username,
  email: `${username}@example.test`,
  role,
  active: true,
  must_reset_password: false,
  receive_eos_email: false,
});
const SUMMARY = { total: 3, live: 2, stale: 1, lost: 0, not_sharing: 0, outside_geofence: 1, attention: 2 };

function answersFor(username: string, role: string, extra: Record<string, unknown> = {}) {
  return {
    "/auth/me": user(username, role),
    "/gps/me": gpsRecord({ username, state: "Not Sharing", sharing_enabled: false, latitude: null, longitude: null }),
    "/gps/settings": SETTINGS,
    "/sites": [],
    "/officers/board": [boardEntry({ username: "staff" })],
    "/gps": [gpsRecord({ username: "staff" }), gpsRecord({ username: "supervisor", state: "Stale" })],
    "/gps/summary": SUMMARY,
    ...extra,
  };
}

function renderPage() {
  render(
    <MemoryRouter>
      <GpsPage />
    </MemoryRouter>,
  );
}

const counters = () =>
  Array.from(document.querySelectorAll(".gps-metrics .stat-card strong")).map((n) => n.textContent);
const tabNames = () => screen.getAllByRole("tab").map((tab) => tab.textContent);
const bodiesOf = (path: string, method: string) =>
  vi
    .mocked(fetch)
    .mock.calls.filter(([address, init]) => String(address) === DEFAULT_API_BASE + path && init?.method === method)
    .map(([, init]) => JSON.parse(String(init?.body)));

// A stand-in for the browser's geolocation that the test drives.
function fakeGeolocation() {
  const watchers: Array<{ fix: PositionCallback; fail: PositionErrorCallback }> = [];
  const geo = {
    getCurrentPosition: vi.fn((fix: PositionCallback, fail: PositionErrorCallback, options?: PositionOptions) => {
      void options;
      watchers.push({ fix, fail });
    }),
    watchPosition: vi.fn((fix: PositionCallback, fail: PositionErrorCallback, options?: PositionOptions) => {
      void options;
      watchers.push({ fix, fail });
      return 7;
    }),
    clearWatch: vi.fn(),
  };
  Object.defineProperty(navigator, "geolocation", { value: geo, configurable: true });
  const position = (latitude: number, timestamp = Date.UTC(2026, 2, 1, 12)) =>
    ({
      timestamp,
      coords: { latitude, longitude: -74, accuracy: 5, altitude: null, speed: null, heading: null },
    }) as unknown as GeolocationPosition;
  return {
    geo,
    async fix(latitude: number) {
      watchers[watchers.length - 1].fix(position(latitude));
      await settle();
    },
    async fail(code: number, message: string) {
      watchers[watchers.length - 1].fail({ code, message } as GeolocationPositionError);
      await settle();
    },
  };
}

beforeEach(() => setApiEndpoints(DEFAULT_API_BASE));
afterEach(() => {
  Reflect.deleteProperty(navigator, "geolocation");
  vi.useRealTimers();
});

describe("what each role loads and sees", () => {
  it("staff: own record only, counters from it, 'My live map', no settings tab", async () => {
    const service = fakeService(answersFor("staff", "staff", { "/gps/me": gpsRecord({ state: "Stale" }) }));
    renderPage();
    await settle();
    expect(service.asked).toEqual(["/auth/me", "/gps/me", "/gps/settings", "/sites", "/officers/board"]);
    expect(screen.getByRole("heading", { name: "My live map" })).toBeTruthy();
    expect(tabNames()).toEqual(["Live map", "Officer board", "My GPS", "History"]);
    expect(counters()).toEqual(["0", "1", "0", "0", "0"]);
    expect(screen.getByText("1 officer record")).toBeTruthy();
  });

  it("dispatcher: never GET /gps/me, own entry from GET /gps, the service's counters", async () => {
    const service = fakeService(
      answersFor("dispatcher", "dispatcher", {
        "/gps": [gpsRecord({ username: "dispatcher", state: "Live", latitude: 1 }), gpsRecord({ username: "staff" })],
      }),
    );
    renderPage();
    await settle();
    expect(service.count("/gps/me")).toBe(0);
    expect(service.count("/gps")).toBe(1);
    expect(service.count("/gps/summary")).toBe(1);
    expect(screen.getByRole("heading", { name: "Live officer map" })).toBeTruthy();
    expect(counters()).toEqual(["2", "1", "0", "0", "1"]);
    expect(tabNames()).not.toContain("GPS settings");
    fireEvent.click(screen.getByRole("tab", { name: "My GPS" }));
    const latest = Array.from(document.querySelectorAll(".gps-detail-list dd")).map((value) => value.textContent);
    expect(latest.slice(0, 3)).toEqual(["Live", "1", "-73.98"]);
  });

  it("admin without an own entry: 'No GPS record available.' and the settings tab", async () => {
    const service = fakeService(answersFor("admin", "admin"));
    renderPage();
    await settle();
    expect(service.count("/gps/me")).toBe(0);
    expect(tabNames()).toContain("GPS settings");
    fireEvent.click(screen.getByRole("tab", { name: "My GPS" }));
    expect(screen.getByText("No GPS record available.")).toBeTruthy();
  });

  it("reloads on every realtime message, 'connected' too", async () => {
    const service = fakeService(answersFor("staff", "staff"));
    renderPage();
    await settle();
    await service.message({ type: "connected" });
    await settle();
    expect(service.count("/auth/me")).toBe(2);
  });

  it("shows a failed load's text and keeps what it had", async () => {
    const service = fakeService(answersFor("staff", "staff"));
    renderPage();
    await settle();
    service.answer("/sites", { detail: "Sites are down" }, 500);
    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("Sites are down");
    expect(screen.getByText("1 officer record")).toBeTruthy();
  });
});

// The page for `staff`, sharing started from its own tab.
async function startSharing() {
  const service = fakeService(answersFor("staff", "staff"));
  const geo = fakeGeolocation();
  renderPage();
  await settle();
  fireEvent.click(screen.getByRole("tab", { name: "My GPS" }));
  fireEvent.click(screen.getByRole("button", { name: "Start live GPS" }));
  return { service, geo };
}

describe("sharing", () => {
  it("sends a fix, then drops one inside the spacing and sends one after it", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(Date.UTC(2026, 2, 1, 12));
    const service = fakeService(answersFor("staff", "staff"));
    const geo = fakeGeolocation();
    renderPage();
    await settle();
    service.answer("/gps/me", gpsRecord({ state: "Live" }));
    fireEvent.click(screen.getByRole("tab", { name: "My GPS" }));
    fireEvent.click(screen.getByRole("button", { name: "Start live GPS" }));
    expect(screen.getByText("Requesting permission")).toBeTruthy();
    expect(screen.getByText("Running")).toBeTruthy();
    expect(geo.geo.getCurrentPosition.mock.calls[0][2]).toEqual({
      enableHighAccuracy: true,
      timeout: 20_000,
      maximumAge: 0,
    });
    expect(geo.geo.watchPosition.mock.calls[0][2]).toEqual({
      enableHighAccuracy: true,
      timeout: 20_000,
      maximumAge: 5_000,
    });
    await geo.fix(40.1);
    expect(screen.getByText("Live GPS fix received.")).toBeTruthy();
    expect(screen.getByText("Granted")).toBeTruthy();
    vi.setSystemTime(Date.UTC(2026, 2, 1, 12) + 14_700);
    await geo.fix(40.2);
    vi.setSystemTime(Date.UTC(2026, 2, 1, 12) + 14_800);
    await geo.fix(40.3);
    expect(bodiesOf("/gps/me", "PUT").map((body) => body.latitude)).toEqual([40.1, 40.3]);
    expect(bodiesOf("/gps/me", "PUT")[0]).toMatchObject({
      sharing_enabled: true,
      device_state: "Active",
      source: "Web browser",
    });
  });

  it("a refused permission stops tracking and reports 'Permission Denied'", async () => {
    const { geo } = await startSharing();
    await geo.fail(1, "User denied Geolocation");
    expect(geo.geo.clearWatch).toHaveBeenCalledWith(7);
    expect(screen.getByText("Stopped")).toBeTruthy();
    expect(screen.getByText("Permission Denied")).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toBe("User denied Geolocation");
    expect(bodiesOf("/gps/me", "PUT")).toEqual([
      {
        sharing_enabled: false,
        device_state: "Permission Denied",
        error_message: "User denied Geolocation",
        source: "Web browser",
      },
    ]);
  });

  it("a time-out with no message reports 'Unavailable'", async () => {
    const { geo } = await startSharing();
    await geo.fail(3, "");
    expect(bodiesOf("/gps/me", "PUT")[0]).toMatchObject({ device_state: "Unavailable", error_message: "Unavailable" });
    expect(screen.getByRole("alert").textContent).toBe("Unavailable");
  });

  it("a failed upload keeps tracking; the next fix after the spacing is sent", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(Date.UTC(2026, 2, 1, 12));
    const { service, geo } = await startSharing();
    service.answer("/gps/me", { detail: "Service busy" }, 503);
    await geo.fix(40.1);
    expect(screen.getByRole("alert").textContent).toBe("Service busy");
    expect(screen.getByText("Running")).toBeTruthy();
    service.answer("/gps/me", gpsRecord({ state: "Live" }));
    vi.setSystemTime(Date.UTC(2026, 2, 1, 12) + 15_000);
    await geo.fix(40.2);
    expect(screen.getByText("Live GPS fix received.")).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(bodiesOf("/gps/me", "PUT").map((body) => body.latitude)).toEqual([40.1, 40.2]);
  });

  it("Stop sharing reports Not Sharing; its failure has its own text", async () => {
    const service = fakeService(answersFor("staff", "staff", { "/gps/me": gpsRecord({ sharing_enabled: true }) }));
    renderPage();
    await settle();
    fireEvent.click(screen.getByRole("tab", { name: "My GPS" }));
    service.answer("/gps/me", {}, 500);
    fireEvent.click(screen.getByRole("button", { name: "Stop sharing" }));
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("Unable to stop GPS sharing.");
    service.answer("/gps/me", gpsRecord({ sharing_enabled: false, state: "Not Sharing" }));
    fireEvent.click(screen.getByRole("button", { name: "Stop sharing" }));
    await settle();
    expect(screen.getByText("Live GPS sharing stopped.")).toBeTruthy();
    expect(bodiesOf("/gps/me", "PUT").at(-1)).toEqual({
      sharing_enabled: false,
      device_state: "Not Sharing",
      error_message: "",
      source: "Web browser",
    });
  });

  it("Test permission shows the query's state, then the accuracy of one fix", async () => {
    fakeService(answersFor("staff", "staff"));
    const geo = fakeGeolocation();
    const query = vi.fn(async () => ({ state: "prompt" }));
    Object.defineProperty(navigator, "permissions", { value: { query }, configurable: true });
    try {
      renderPage();
      await settle();
      fireEvent.click(screen.getByRole("tab", { name: "My GPS" }));
      fireEvent.click(screen.getByRole("button", { name: "Test permission" }));
      await settle();
      expect(query).toHaveBeenCalledWith({ name: "geolocation" });
      expect(screen.getByText("Prompt")).toBeTruthy();
      await geo.fix(40.1);
      expect(screen.getByText("Granted · ±5 m")).toBeTruthy();
      expect(bodiesOf("/gps/me", "PUT")).toEqual([]);
    } finally {
      Reflect.deleteProperty(navigator, "permissions");
    }
  });

  it("GPS disabled: 'Start live GPS' is off", async () => {
    fakeService(answersFor("staff", "staff", { "/gps/settings": { ...SETTINGS, enabled: false } }));
    fakeGeolocation();
    renderPage();
    await settle();
    fireEvent.click(screen.getByRole("tab", { name: "My GPS" }));
    expect((screen.getByRole("button", { name: "Start live GPS" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("leaving the page clears the watch", async () => {
    fakeService(answersFor("staff", "staff"));
    const geo = fakeGeolocation();
    const view = render(
      <MemoryRouter>
        <GpsPage />
      </MemoryRouter>,
    );
    await settle();
    fireEvent.click(screen.getByRole("tab", { name: "My GPS" }));
    fireEvent.click(screen.getByRole("button", { name: "Start live GPS" }));
    view.unmount();
    expect(geo.geo.clearWatch).toHaveBeenCalledWith(7);
  });
});

describe("history and settings", () => {
  it("loads the chosen officer's history and lists it newest first", async () => {
    const points = [
      {
        id: 2,
        username: "staff",
        latitude: 40.2,
        longitude: -74,
        accuracy_meters: 4,
        altitude_meters: null,
        speed_mps: null,
        heading_degrees: null,
        captured_at: null,
        received_at: "2026-03-01T12:01:00Z",
        site: "",
        officer_status: "Available",
        current_dispatch_id: "",
        source: "Web browser",
      },
      {
        id: 1,
        username: "staff",
        latitude: 40.1,
        longitude: -74,
        accuracy_meters: null,
        altitude_meters: null,
        speed_mps: null,
        heading_degrees: null,
        captured_at: null,
        received_at: "2026-03-01T12:00:00Z",
        site: "North",
        officer_status: "Available",
        current_dispatch_id: "DSP-1",
        source: "Web browser",
      },
    ];
    fakeService(answersFor("staff", "staff", { "/gps/history/staff?hours=24&limit=2000": points }));
    renderPage();
    await settle();
    fireEvent.click(screen.getByRole("tab", { name: "History" }));
    expect(screen.getByText("No history loaded")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Load history" }));
    await settle();
    expect(screen.getByText("Loaded GPS history for staff.")).toBeTruthy();
    const rows = Array.from(document.querySelectorAll(".data-table tbody tr")).map((row) =>
      Array.from(row.querySelectorAll("td"))
        .slice(1)
        .map((cell) => cell.textContent),
    );
    expect(rows).toEqual([
      ["40.200000, -74.000000", "±4 m", "—", "Available", "—"],
      ["40.100000, -74.000000", "—", "North", "Available", "DSP-1"],
    ]);
  });

  it("a refused save shows the service's text and keeps the form as typed", async () => {
    const service = fakeService(answersFor("manager", "manager"));
    renderPage();
    await settle();
    fireEvent.click(screen.getByRole("tab", { name: "GPS settings" }));
    service.answer("/gps/settings", { detail: "Critical timeout must be greater than stale timeout" }, 400);
    const lost = screen.getByLabelText("Lost after (seconds)") as HTMLInputElement;
    fireEvent.change(lost, { target: { value: "90" } });
    fireEvent.change(screen.getByLabelText("Stale after (seconds)"), { target: { value: "90" } });
    fireEvent.click(screen.getByRole("button", { name: "Save GPS settings" }));
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("Critical timeout must be greater than stale timeout");
    expect(lost.value).toBe("90");
    expect(bodiesOf("/gps/settings", "PUT")).toEqual([
      {
        enabled: true,
        show_accuracy_circles: true,
        update_interval_seconds: 15,
        stale_after_seconds: 90,
        critical_after_seconds: 90,
        history_retention_days: 7,
        default_map_style: "street",
      },
    ]);
  });
});
