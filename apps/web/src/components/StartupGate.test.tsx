import { act, fireEvent, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_API_BASE, TOKEN_KEY, getApiBase, getWsBase, setApiEndpoints } from "../lib/api";
import type { DesktopContext } from "../lib/desktop";
import { fakeService } from "../testing/fakeService";
import { StartupGate } from "./StartupGate";

function profile(mode: "standalone" | "site_server", apiUrl: string): DesktopContext {
  return {
    version: "1.0.0",
    connection_mode: mode,
    api_url: apiUrl,
    ws_url: "",
    site_server_url: mode === "site_server" ? apiUrl : "",
    data_directory: "/data",
    config_path: "/data/desktop-client-config.json",
    api_running: mode === "standalone",
    configuration_locked: true,
  };
}

const STANDALONE = profile("standalone", "http://127.0.0.1:8765/api/v1");
const SITE_SERVER = profile("site_server", "https://hub.example.test/api/v1");

type Invoke = (command: string, args?: unknown) => Promise<unknown>;

function installBridge(invoke: Invoke) {
  const spy = vi.fn(invoke);
  vi.stubGlobal("desktopHost", { invoke: spy });
  return spy;
}

// Every request of the gate (its health checks) takes `answer`; the stub in fetch's place is returned.
function stubHealth(answer: (address: string) => Promise<Response>) {
  const service = fakeService({}, { token: null });
  service.on(/^/, ({ url }) => answer(url.href));
  return service.fetch;
}

const healthy = async () => new Response('{"status":"ok","service":"hub","version":"1.0.0"}', { status: 200 });
const unreachable = async () => Promise.reject(new TypeError("Failed to fetch"));

function renderGate(strict = false) {
  const tree = (
    <StartupGate>
      <p>Page content</p>
    </StartupGate>
  );
  return render(strict ? <StrictMode>{tree}</StrictMode> : tree);
}

// Lets pending promises and timers up to `ms` run.
async function elapse(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

function statusText() {
  return screen.getByRole("status").textContent;
}

beforeEach(() => {
  vi.useFakeTimers();
  setApiEndpoints(DEFAULT_API_BASE);
  window.localStorage.clear();
});

afterEach(() => {
  vi.useRealTimers();
  setApiEndpoints(DEFAULT_API_BASE);
});

describe("StartupGate", () => {
  it("shows the page at once in a plain browser, asking nothing", async () => {
    const fetchMock = stubHealth(healthy);
    renderGate();
    expect(screen.getByText("Page content")).toBeTruthy();
    await elapse(5_000);
    expect(fetchMock).not.toHaveBeenCalled();
    expect(getApiBase()).toBe(DEFAULT_API_BASE);
  });

  it("applies the profile and shows the page after one healthy answer", async () => {
    const invoke = installBridge(async () => ({ ...SITE_SERVER, ws_url: "wss://push.example.test/ws" }));
    let release!: () => void;
    const fetchMock = stubHealth(
      () => new Promise<Response>((resolve) => (release = () => void healthy().then(resolve))),
    );
    renderGate();
    expect(statusText()).toBe("Reading the desktop connection profile…");
    await elapse();
    expect(statusText()).toBe("Site Server Mode — checking https://hub.example.test/api/v1");
    expect(screen.getByText("Site Server Mode").tagName).toBe("STRONG");
    expect(getApiBase()).toBe("https://hub.example.test/api/v1");
    expect(getWsBase()).toBe("wss://push.example.test/ws");
    release();
    await elapse();
    expect(screen.getByText("Page content")).toBeTruthy();
    expect(invoke).toHaveBeenCalledExactlyOnceWith("desktop_context", undefined);
    expect(fetchMock).toHaveBeenCalledExactlyOnceWith("https://hub.example.test/health", { cache: "no-store" });
  });

  it.each([
    ["standalone", STANDALONE, 40, 500, "Standalone Mode", "Failed to fetch"],
    [
      "site server",
      SITE_SERVER,
      10,
      1000,
      "Site Server Mode",
      "Failed to fetch Confirm the site server is running, this computer is on the approved network, and its HTTPS certificate is trusted.",
    ],
  ])("%s: counts the tries, then shows the failure screen", async (_mode, context, tries, pause, label, finalText) => {
    installBridge(async () => context);
    const fetchMock = stubHealth(unreachable);
    renderGate();
    await elapse();
    expect(statusText()).toBe(`${label} — connecting to ${context.api_url} · attempt 1 of ${tries}`);
    await elapse(pause * (tries - 2));
    expect(statusText()).toBe(`${label} — connecting to ${context.api_url} · attempt ${tries - 1} of ${tries}`);
    expect(fetchMock).toHaveBeenCalledTimes(tries - 1);
    expect(screen.queryByRole("button", { name: "Retry connection" })).toBeNull();
    await elapse(pause - 1);
    expect(fetchMock).toHaveBeenCalledTimes(tries - 1);
    await elapse(1);
    expect(fetchMock).toHaveBeenCalledTimes(tries);
    expect(screen.getByRole("heading").textContent).toBe("Operations server needs attention");
    expect(statusText()).toBe(finalText);
    expect(
      screen.getByText("Retry after checking the local service, network, hostname, and certificate."),
    ).toBeTruthy();
    expect(screen.getByRole("button", { name: "Restore Standalone Mode" })).toBeTruthy();
    await elapse(60_000);
    expect(fetchMock).toHaveBeenCalledTimes(tries);
  });

  it.each([
    [
      "a 200 without status ok",
      async () => new Response('{"status":"starting"}'),
      "The local hub did not report a healthy status.",
    ],
    ["a 200 that is not JSON", async () => new Response("<html>"), "The local hub did not report a healthy status."],
    ["a 503", async () => new Response('{"status":"ok"}', { status: 503 }), "Health check returned 503"],
    [
      "a failure without text",
      async () => Promise.reject(new Error("")),
      "The operations service could not be reached.",
    ],
  ])("fails every try on %s", async (_case, answer, finalText) => {
    installBridge(async () => STANDALONE);
    const fetchMock = stubHealth(answer);
    renderGate();
    await elapse(40 * 500);
    expect(fetchMock).toHaveBeenCalledTimes(40);
    expect(statusText()).toBe(finalText);
    expect(screen.queryByText("Page content")).toBeNull();
  });

  it.each([
    [
      "a plain-text rejection",
      async () => Promise.reject("desktop state unavailable"),
      "Unable to read the desktop connection profile.",
    ],
    ["an error", async () => Promise.reject(new Error("IPC channel closed")), "IPC channel closed"],
    ["no profile", async () => null, "Unable to read the desktop connection profile."],
    [
      "an address without http",
      async () => profile("site_server", "ftp://hub.example.test/api/v1"),
      "The API endpoint must begin with http:// or https://",
    ],
  ])("fails at once on %s, with no recovery without a profile", async (_case, invoke, text) => {
    installBridge(invoke);
    const fetchMock = stubHealth(healthy);
    renderGate();
    await elapse();
    expect(statusText()).toBe(text);
    expect(fetchMock).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Retry connection" })).toBeTruthy();
    expect(getApiBase()).toBe(DEFAULT_API_BASE);
  });

  it("retries from the failure screen with a fresh profile", async () => {
    let up = false;
    installBridge(async () => STANDALONE);
    const fetchMock = stubHealth(() => (up ? healthy() : unreachable()));
    renderGate();
    await elapse(40 * 500);
    up = true;
    fireEvent.click(screen.getByRole("button", { name: "Retry connection" }));
    expect(screen.getByRole("heading").textContent).toBe("Preparing FOLM Local Operations");
    expect(screen.getByRole("progressbar")).toBeTruthy();
    await elapse();
    expect(screen.getByText("Page content")).toBeTruthy();
    expect(fetchMock).toHaveBeenCalledTimes(41);
  });

  it("applies only the newest check when an older one is cancelled", async () => {
    // Strict mode runs the check twice; the first run's late site-server profile must not win.
    let calls = 0;
    installBridge(async () => {
      calls += 1;
      if (calls === 1) {
        await new Promise((resume) => setTimeout(resume, 1_000));
        return SITE_SERVER;
      }
      return STANDALONE;
    });
    const fetchMock = stubHealth(unreachable);
    renderGate(true);
    await elapse(1_500);
    expect(calls).toBe(2);
    expect(screen.getByText("Standalone Mode")).toBeTruthy();
    expect(getApiBase()).toBe("http://127.0.0.1:8765/api/v1");
    await elapse(40 * 500);
    expect(fetchMock.mock.calls.every(([address]) => address === "http://127.0.0.1:8765/health")).toBe(true);
    expect(fetchMock).toHaveBeenCalledTimes(40);
    expect(statusText()).toBe("Failed to fetch");
  });

  describe("standalone recovery", () => {
    async function failedSiteServer(update: Invoke) {
      let restored = false;
      const invoke = installBridge(async (command, args) => {
        if (command === "update_desktop_connection_config") {
          const answer = await update(command, args);
          restored = true;
          return answer;
        }
        return restored ? STANDALONE : SITE_SERVER;
      });
      const fetchMock = stubHealth(async (address?: unknown) =>
        String(address).startsWith("http://127.0.0.1") ? healthy() : unreachable(),
      );
      window.localStorage.setItem(TOKEN_KEY, "workstation-token");
      renderGate();
      await elapse(10 * 1000);
      expect(screen.getByRole("heading").textContent).toBe("Operations server needs attention");
      return { invoke, fetchMock };
    }

    const field = () => screen.getByRole("textbox", { name: "Administrative confirmation" });
    const restore = () => screen.getByRole("button", { name: /Restor/ }) as HTMLButtonElement;

    it.each([
      ["  unlatched  ", false],
      ["UNLATCHED", false],
      ["unlatch", true],
      ["UNLATCHED now", true],
      ["", true],
    ])("typed %j leaves the button disabled: %s", async (typed, disabled) => {
      await failedSiteServer(async () => STANDALONE);
      fireEvent.change(field(), { target: { value: typed } });
      expect(restore().disabled).toBe(disabled);
    });

    it("restores standalone mode, drops the token and checks the local service", async () => {
      let finish!: () => void;
      const { invoke } = await failedSiteServer(() => new Promise((resolve) => (finish = () => resolve(STANDALONE))));
      fireEvent.change(field(), { target: { value: " Unlatched" } });
      fireEvent.click(restore());
      await elapse();
      expect(restore().textContent).toBe("Restoring…");
      expect(restore().disabled).toBe(true);
      finish();
      await elapse();
      expect(invoke).toHaveBeenCalledWith("update_desktop_connection_config", {
        connectionMode: "standalone",
        siteServerUrl: "",
        configurationLocked: true,
        administratorConfirmed: true,
      });
      expect(window.localStorage.getItem(TOKEN_KEY)).toBeNull();
      expect(screen.getByText("Page content")).toBeTruthy();
      expect(getApiBase()).toBe("http://127.0.0.1:8765/api/v1");
    });

    it.each([
      ["a plain-text rejection", "locked by policy", "Unable to restore Standalone Mode."],
      ["an error", new Error("The administrator must confirm the change"), "The administrator must confirm the change"],
    ])("shows %s and stays on the failure screen", async (_case, failure, text) => {
      await failedSiteServer(async () => Promise.reject(failure));
      fireEvent.change(field(), { target: { value: "UNLATCHED" } });
      fireEvent.click(restore());
      await elapse();
      expect(statusText()).toBe(text);
      expect(restore().textContent).toBe("Restore Standalone Mode");
      expect(restore().disabled).toBe(false);
      expect(window.localStorage.getItem(TOKEN_KEY)).toBe("workstation-token");
      expect(screen.queryByText("Page content")).toBeNull();
    });
  });
});
