import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_API_BASE, TOKEN_KEY, setApiEndpoints } from "../lib/api";
import { FRAMED_PAGES } from "../pages/registry";
import { fakeService, settle } from "../testing/fakeService";
import { FakeSocket } from "../testing/fakeSocket";
import { AppShell } from "./AppShell";

interface Service {
  user?: object;
  inbox?: object;
  officers?: object[];
  preferences?: object;
  failPut?: boolean;
}

const PREFERENCES = {
  username: "dispatcher",
  theme: "night",
  language: "en",
  timezone: "America/New_York",
  compact_mode: false,
  receive_eos_email: true,
  updated_at: "2025-03-01T12:00:00Z",
};

function counts(values: Record<string, number>) {
  return {
    total: 0,
    new_dispatch: 0,
    active_dispatch: 0,
    escalated_dispatch: 0,
    active_follow_up: 0,
    overdue_reports: 0,
    roster_alerts: 0,
    gps_alerts: 0,
    ...values,
  };
}

// The service of the frame's requests, answering from `service` as it is at each request.
function serve(service: Service) {
  const fake = fakeService({}, { token: null });
  fake.on(/ \/auth\/me$/, () =>
    service.user ? { body: service.user } : { status: 401, body: { detail: "Could not validate credentials" } },
  );
  fake.on(/ \/operations\/inbox$/, () => (service.inbox ? { body: service.inbox } : undefined));
  fake.on(/ \/officers\/status$/, () => ({ body: service.officers ?? [] }));
  fake.on(/ \/preferences\/me$/, () => ({ body: service.preferences ?? PREFERENCES }));
  fake.on(/^PUT \/preferences\/me$/, ({ body }) =>
    service.failPut ? { status: 500, body: { detail: "Database is locked" } } : { body },
  );
  return fake;
}

function renderShell(path = "/") {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route element={<AppShell pages={FRAMED_PAGES} />}>
          <Route path="/" element={<p>Dashboard page</p>} />
          <Route path="/inbox" element={<p>Inbox page</p>} />
          <Route path="/gps" element={<p>GPS page</p>} />
          <Route path="/reports/new" element={<p>Report form</p>} />
        </Route>
        <Route path="/login" element={<p>Sign-in page</p>} />
      </Routes>
    </MemoryRouter>,
  );
}

function prefersDark(dark: boolean) {
  vi.stubGlobal("matchMedia", (query: string) => ({
    matches: dark && query === "(prefers-color-scheme: dark)",
    media: query,
  }));
}

// The SOS alarm's code loads on its own: a busy machine may take far more than vi.waitFor's second.
const LAZY_MOUNT = { timeout: 10_000 };

const root = () => document.querySelector(".app")!;
const nav = () => within(screen.getByRole("navigation", { name: "Main navigation" }));

beforeEach(() => {
  prefersDark(true);
  window.localStorage.clear();
  window.localStorage.setItem(TOKEN_KEY, "token-1");
  setApiEndpoints(DEFAULT_API_BASE);
  document.documentElement.lang = "en";
  delete document.documentElement.dataset.compact;
});

afterEach(() => {
  vi.useRealTimers();
});

describe("AppShell", () => {
  it("goes to the sign-in page without a request when no token is stored", async () => {
    window.localStorage.removeItem(TOKEN_KEY);
    const fake = serve({});
    renderShell();
    await settle();
    expect(screen.getByText("Sign-in page")).toBeTruthy();
    expect(fake.fetch).not.toHaveBeenCalled();
    expect(FakeSocket.opened).toHaveLength(0);
  });

  it("goes to the sign-in page when the user cannot be read", async () => {
    vi.stubGlobal("location", { ...window.location, assign: vi.fn() });
    serve({});
    renderShell();
    await settle();
    expect(screen.getByText("Sign-in page")).toBeTruthy();
  });

  it("loads the user, the attention counts, the own officer row and the frame's subscription", async () => {
    const fake = serve({
      user: { username: "dispatcher", role: "dispatcher" },
      inbox: {
        counts: counts({ total: 1, new_dispatch: 150, escalated_dispatch: 2, overdue_reports: 3, roster_alerts: 4 }),
        items: [],
      },
      officers: [
        { username: "admin", status: "Off Duty", site: "", post_assignment: "" },
        { username: "dispatcher", status: "Available", site: "Main Facility", post_assignment: "" },
      ],
    });
    renderShell();
    expect(screen.getByText("Loading")).toBeTruthy();
    expect(screen.getByText("Loading access")).toBeTruthy();
    await settle();
    expect(screen.getAllByText("dispatcher")).toHaveLength(2);
    expect(screen.getByText("Dispatcher")).toBeTruthy();
    expect(screen.getByText("1 priority item")).toBeTruthy();
    expect(screen.getByText("2 escalated · 3 overdue · 4 roster")).toBeTruthy();
    expect(
      nav()
        .getByRole("link", { name: /Live Dispatch/ })
        .querySelector("em")?.textContent,
    ).toBe("99+");
    expect(
      nav()
        .getByRole("link", { name: /Operations Inbox/ })
        .querySelector("em")?.textContent,
    ).toBe("1");
    expect(
      nav()
        .getByRole("link", { name: /Live GPS/ })
        .querySelector("em"),
    ).toBeNull();
    expect(screen.getByText("OFFICER STATUS")).toBeTruthy();
    expect(screen.getByText("Available")).toBeTruthy();
    expect(screen.getByText("Main Facility")).toBeTruthy();
    // The frame's socket and, for a command role, the SOS alarm's.
    await vi.waitFor(() => expect(FakeSocket.opened).toHaveLength(2), LAZY_MOUNT);
    expect(fake.count("/operations/inbox")).toBe(1);

    await fake.message({ type: "connected", username: "dispatcher" });
    await settle();
    expect(fake.count("/operations/inbox")).toBe(2);
    expect(fake.count("/officers/status")).toBe(2);
    expect(fake.count("/auth/me")).toBe(1);
  });

  it.each([
    ["dispatcher", 1, 2],
    ["supervisor", 1, 2],
    ["staff", 0, 1],
    ["client", 0, 1],
  ])("mounts the SOS alarm for %s only when a command role", async (role, polls, sockets) => {
    const fake = serve({ user: { username: role, role } });
    renderShell();
    await settle();
    await vi.waitFor(() => expect(FakeSocket.opened).toHaveLength(sockets), LAZY_MOUNT);
    await vi.waitFor(() => expect(fake.count("/mobile/sos/active")).toBe(polls), LAZY_MOUNT);
  });

  it("keeps a calm attention line and no badges when the inbox cannot be read", async () => {
    serve({ user: { username: "staff", role: "staff" } });
    renderShell();
    await settle();
    expect(screen.getByText("No priority alerts")).toBeTruthy();
    expect(document.querySelectorAll("nav em")).toHaveLength(0);
    expect(document.querySelector(".officer-mini")).toBeNull();
  });

  it.each([
    ["system on a dark browser", { theme: "system" }, true, "app night", "night"],
    ["system on a light browser", { theme: "system" }, false, "app day", "day"],
    ["day", { theme: "day" }, true, "app day", "day"],
  ])("applies the theme preference %s", async (_case, stored, dark, className, storedTheme) => {
    prefersDark(dark);
    serve({ user: { username: "dispatcher", role: "dispatcher" }, preferences: { ...PREFERENCES, ...stored } });
    renderShell();
    await settle();
    expect(root().className).toBe(className);
    expect(window.localStorage.getItem("teskar_theme")).toBe(storedTheme);
  });

  it.each([
    ["pt", "Log out", "Quick actions", "pt"],
    ["", "Log out", "Quick actions", "en"],
    ["de", "Abmelden", "Schnellaktionen", "de"],
  ])("speaks language %j", async (language, logout, quick, code) => {
    serve({
      user: { username: "admin", role: "super-admin" },
      preferences: { ...PREFERENCES, language, compact_mode: true },
    });
    renderShell();
    await settle();
    expect(screen.getByRole("button", { name: logout })).toBeTruthy();
    expect(screen.getByText(quick.toUpperCase())).toBeTruthy();
    expect(screen.getByRole("link", { name: /Emergency SOS/ })).toBeTruthy();
    expect(document.documentElement.lang).toBe(code);
    expect(document.documentElement.dataset.compact).toBe("true");
    expect(window.localStorage.getItem("teskar_language")).toBe(code);
  });

  it.each([
    ["stores", false],
    ["keeps the new theme when it cannot store", true],
  ])("switches the theme and %s all five preferences", async (_case, failPut) => {
    const fake = serve({ user: { username: "dispatcher", role: "dispatcher" }, failPut });
    renderShell();
    await settle();
    expect(root().className).toBe("app night");
    const themeSwitch = screen.getByRole("button", { name: /Switch to day mode/ });
    expect(themeSwitch.textContent).toBe("☀  Switch to day mode");
    fireEvent.click(themeSwitch);
    await settle();
    expect(root().className).toBe("app day");
    expect(window.localStorage.getItem("teskar_theme")).toBe("day");
    const puts = fake.requests.filter((request) => request.method === "PUT");
    expect(puts).toHaveLength(1);
    expect(puts[0].body).toEqual({
      theme: "day",
      language: "en",
      timezone: "America/New_York",
      compact_mode: false,
      receive_eos_email: true,
    });
    expect(themeSwitch.textContent).toBe("☾  Switch to night mode");
  });

  it("marks only the exact Reports entry and the prefix entries active", async () => {
    serve({ user: { username: "admin", role: "admin" } });
    renderShell("/reports/new");
    await settle();
    const active = document.querySelectorAll("nav a.active");
    expect(Array.from(active).map((link) => link.textContent)).toEqual(["+Make a Report"]);
    expect(active[0].getAttribute("aria-current")).toBe("page");
    expect(nav().getByRole("link", { name: "Reports" }).getAttribute("aria-current")).toBeNull();
  });

  it("changes pages inside the frame, closing the narrow navigation and keeping the socket", async () => {
    // A staff user: the command roles' SOS alarm keeps a socket of its own.
    serve({ user: { username: "staff", role: "staff" } });
    renderShell();
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Open navigation" }));
    expect(document.querySelector("aside")!.className).toBe("mobile-open");
    expect(document.querySelector(".mobile-scrim")!.className).toBe("mobile-scrim show");
    fireEvent.click(nav().getByRole("link", { name: /Live GPS/ }));
    await settle();
    expect(screen.getByText("GPS page")).toBeTruthy();
    expect(document.querySelector("aside")!.className).toBe("");
    expect(FakeSocket.opened).toHaveLength(1);
    expect(FakeSocket.opened[0].closed).toBe(false);
  });

  it("reads the user once: a page change while the service is away stays in the frame", async () => {
    const service: Service = { user: { username: "staff", role: "staff" } };
    const fake = serve(service);
    renderShell();
    await settle();
    service.user = undefined;
    fireEvent.click(nav().getByRole("link", { name: /Live GPS/ }));
    await settle();
    fireEvent.click(nav().getByRole("link", { name: /Dashboard/ }));
    await settle();
    expect(screen.getByText("Dashboard page")).toBeTruthy();
    expect(screen.queryByText("Sign-in page")).toBeNull();
    expect(fake.count("/auth/me")).toBe(1);
  });

  it("opens the palette with Ctrl+K, finds an action and opens its page", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    serve({ user: { username: "admin", role: "admin" } });
    renderShell();
    await settle();
    const trigger = screen.getByRole("button", { name: /Search or run a command/ });
    trigger.focus();
    fireEvent.keyDown(window, { key: "K", ctrlKey: true });
    const dialog = screen.getByRole("dialog", { name: "Command search" });
    await act(async () => vi.advanceTimersByTime(25));
    const search = within(dialog).getByRole("searchbox");
    expect(document.activeElement).toBe(search);
    fireEvent.change(search, { target: { value: "geofence" } });
    expect(
      within(dialog)
        .getAllByRole("button")
        .map((b) => b.querySelector("strong")?.textContent),
    ).toEqual(["Live GPS", "Site Management"]);
    fireEvent.change(search, { target: { value: "nothing like this" } });
    expect(within(dialog).getByText("No matching command.")).toBeTruthy();
    fireEvent.change(search, { target: { value: "geofence" } });
    fireEvent.keyDown(search, { key: "Enter" });
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByText("GPS page")).toBeTruthy();
    expect(document.activeElement).toBe(trigger);
  });

  it("closes the palette with Escape, with Ctrl+K and on the backdrop only", async () => {
    serve({ user: { username: "client", role: "client" } });
    renderShell();
    await settle();
    const open = () => fireEvent.keyDown(window, { key: "k", metaKey: true });
    open();
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    open();
    fireEvent.mouseDown(screen.getByRole("dialog"));
    expect(screen.getByRole("dialog")).toBeTruthy();
    fireEvent.mouseDown(document.querySelector(".command-backdrop")!);
    expect(screen.queryByRole("dialog")).toBeNull();
    open();
    open();
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("signs out without a request", async () => {
    const fake = serve({ user: { username: "admin", role: "admin" } });
    renderShell();
    await settle();
    const before = fake.requests.length;
    fireEvent.click(screen.getByRole("button", { name: "Log out" }));
    await settle();
    expect(screen.getByText("Sign-in page")).toBeTruthy();
    expect(window.localStorage.getItem(TOKEN_KEY)).toBeNull();
    expect(fake.requests.length).toBe(before);
    expect(FakeSocket.opened[0].closed).toBe(true);
  });

  it("shows the service's texts as text", async () => {
    serve({
      user: { username: "<img src=x onerror=alert(1)>", role: "staff" },
      officers: [
        { username: "<img src=x onerror=alert(1)>", status: "<b>Available</b>", site: "", post_assignment: "" },
      ],
    });
    renderShell();
    await settle();
    expect(document.querySelector(".app img, .app b")).toBeNull();
    expect(screen.getByText("<b>Available</b>")).toBeTruthy();
    expect(screen.getByText("No current post assignment")).toBeTruthy();
  });
});
