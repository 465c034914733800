import { describe, expect, it } from "vitest";
import type { DesktopContext } from "../../lib/desktop";
import { fakeService } from "../../testing/fakeService";
import {
  NEEDS_HTTPS,
  UNHEALTHY,
  connectionModeLabel,
  editingAllowed,
  endpointChangedText,
  siteServerHealthAddress,
  testSiteServer,
} from "./desktopConnection";

const CONTEXT: DesktopContext = {
  version: "1.0.0",
  connection_mode: "standalone",
  api_url: "http://127.0.0.1:8765/api/v1",
  ws_url: "ws://127.0.0.1:8765/api/v1/ws/operations",
  site_server_url: "",
  data_directory: "C:/TESKAR",
  config_path: "C:/TESKAR/desktop-client-config.json",
  api_running: true,
  configuration_locked: true,
};

describe("the unlock rule", () => {
  it.each([
    [true, "", false],
    [true, "UNLATCHED", true],
    [true, "  unlatched ", true],
    [true, "UnLatched", true],
    [true, "unlatch", false],
    [true, "UNLATCHED!", false],
    [true, "UN LATCHED", false],
    [false, "", true],
    [false, "anything", true],
  ])("locked %s, typed %j: %s", (configuration_locked, typed, allowed) => {
    expect(editingAllowed({ ...CONTEXT, configuration_locked }, typed)).toBe(allowed);
  });

  it("allows nothing before a profile has arrived", () => {
    expect(editingAllowed(null, "UNLATCHED")).toBe(false);
  });
});

describe("the site-server health address", () => {
  it.each([
    ["https://teskar.example.com", "https://teskar.example.com/health"],
    ["https://teskar.example.com/", "https://teskar.example.com/health"],
    ["https://teskar.example.com/api/v1", "https://teskar.example.com/health"],
    ["  https://teskar.example.com/api/v1//  ", "https://teskar.example.com/health"],
    ["HTTPS://Teskar.Example.com", "HTTPS://Teskar.Example.com/health"],
    ["https://hub.example.com:8443/teskar", "https://hub.example.com:8443/teskar/health"],
  ])("%j is tested at %s", (typed, address) => {
    expect(siteServerHealthAddress(typed)).toBe(address);
  });

  it.each(["http://teskar.example.com/api/v1", "teskar.example.com", "", "ftp://teskar.example.com"])(
    "%j is refused",
    (typed) => {
      expect(() => siteServerHealthAddress(typed)).toThrow(NEEDS_HTTPS);
    },
  );
});

// Every request is answered with `status` and `body`; the stub in fetch's place is returned.
function answering(status: number, body: string) {
  const service = fakeService({}, { token: null });
  service.on(/^/, () => new Response(body, { status }));
  return service.fetch;
}

describe("the connection test", () => {
  it.each([
    [{ status: "ok", version: "1.0.0" }, "Connection passed: TESKAR server v1.0.0"],
    [{ status: "ok" }, "Connection passed: TESKAR server"],
    [{ status: "ok", service: "Site hub", version: "2.1" }, "Connection passed: Site hub v2.1"],
    [{ status: "ok", service: "Site hub" }, "Connection passed: Site hub"],
    [{ status: "ok", service: "", version: "" }, "Connection passed: TESKAR server"],
  ])("a healthy answer %j reads %j", async (body, text) => {
    const fetchMock = answering(200, JSON.stringify(body));
    await expect(testSiteServer("https://teskar.example.com")).resolves.toBe(text);
    expect(fetchMock).toHaveBeenCalledExactlyOnceWith("https://teskar.example.com/health", { cache: "no-store" });
  });

  it.each([
    [503, JSON.stringify({ status: "ok" }), "Health check returned 503"],
    [404, "not found", "Health check returned 404"],
    [200, JSON.stringify({ status: "degraded" }), UNHEALTHY],
    [200, "<html>portal</html>", UNHEALTHY],
  ])("answered %i %s it fails with %j", async (status, body, message) => {
    answering(status, body);
    await expect(testSiteServer("https://teskar.example.com/api/v1")).rejects.toThrow(message);
  });

  it("refuses an http address without sending anything", async () => {
    const fetchMock = answering(200, JSON.stringify({ status: "ok" }));
    await expect(testSiteServer("http://teskar.example.com")).rejects.toThrow(NEEDS_HTTPS);
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it("passes on a network failure's own message", async () => {
    fakeService({}, { token: null }).on(/^/, () => Promise.reject(new TypeError("Failed to fetch")));
    await expect(testSiteServer("https://teskar.example.com")).rejects.toThrow("Failed to fetch");
  });
});

describe("labels and save texts", () => {
  it.each([
    ["site_server", "Site Server Mode"],
    ["standalone", "Standalone/Demo Mode"],
    ["", "Standalone/Demo Mode"],
    ["other", "Standalone/Demo Mode"],
  ])("mode %j reads %j", (mode, label) => {
    expect(connectionModeLabel(mode)).toBe(label);
  });

  it("announces the return to sign-in with the returned mode's label", () => {
    expect(endpointChangedText("site_server")).toBe(
      "Site Server Mode saved. The desktop endpoint changed, so this workstation will return to secure sign-in.",
    );
    expect(endpointChangedText("standalone")).toBe(
      "Standalone/Demo Mode saved. The desktop endpoint changed, so this workstation will return to secure sign-in.",
    );
  });
});
