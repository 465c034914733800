import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_API_BASE, TOKEN_KEY, setApiEndpoints } from "./api";
import { subscribeRealtime } from "./realtime";
import { FakeSocket, installFakeSocket } from "../testing/fakeSocket";

let assign: ReturnType<typeof vi.fn>;

beforeEach(() => {
  vi.useFakeTimers();
  installFakeSocket();
  assign = vi.fn();
  vi.stubGlobal("location", { ...window.location, assign });
  window.localStorage.clear();
  window.localStorage.setItem(TOKEN_KEY, "tok en+/=");
  setApiEndpoints("https://hub.example.test/api/v1");
});

afterEach(() => {
  vi.useRealTimers();
  setApiEndpoints(DEFAULT_API_BASE);
});

describe("subscribeRealtime", () => {
  it("opens one socket on the realtime address with the token percent-encoded", () => {
    const stop = subscribeRealtime(() => {});
    expect(FakeSocket.opened.map((socket) => socket.url)).toEqual([
      "wss://hub.example.test/api/v1/ws/operations?token=tok%20en%2B%2F%3D",
    ]);
    stop();
  });

  it("pings every 20 s once open and stops pinging when closed", () => {
    const stop = subscribeRealtime(() => {});
    const socket = FakeSocket.opened[0];
    vi.advanceTimersByTime(40_000);
    expect(socket.sent).toEqual([]);
    socket.open();
    vi.advanceTimersByTime(19_999);
    expect(socket.sent).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(socket.sent).toEqual(["ping"]);
    vi.advanceTimersByTime(40_000);
    expect(socket.sent).toEqual(["ping", "ping", "ping"]);
    socket.serverClose();
    vi.advanceTimersByTime(60_000);
    expect(socket.sent).toHaveLength(3);
    stop();
  });

  it("reconnects 3 s after a close, again and again", () => {
    const stop = subscribeRealtime(() => {});
    FakeSocket.opened[0].serverClose();
    vi.advanceTimersByTime(2_999);
    expect(FakeSocket.opened).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(FakeSocket.opened).toHaveLength(2);
    FakeSocket.opened[1].serverClose(1011);
    vi.advanceTimersByTime(3_000);
    expect(FakeSocket.opened).toHaveLength(3);
    stop();
  });

  it("never reconnects once stopped, even for a close that arrives later", () => {
    const stop = subscribeRealtime(() => {});
    const socket = FakeSocket.opened[0];
    socket.open();
    stop();
    expect(socket.closed).toBe(true);
    socket.serverClose();
    vi.advanceTimersByTime(60_000);
    expect(FakeSocket.opened).toHaveLength(1);
    expect(socket.sent).toEqual([]);
  });

  it("stops waiting to reconnect when stopped during the pause", () => {
    const stop = subscribeRealtime(() => {});
    FakeSocket.opened[0].serverClose();
    vi.advanceTimersByTime(1_000);
    stop();
    vi.advanceTimersByTime(10_000);
    expect(FakeSocket.opened).toHaveLength(1);
  });

  it("opens no socket without a token, not even after one is stored", () => {
    window.localStorage.removeItem(TOKEN_KEY);
    const stop = subscribeRealtime(() => {});
    window.localStorage.setItem(TOKEN_KEY, "late");
    vi.advanceTimersByTime(60_000);
    expect(FakeSocket.opened).toHaveLength(0);
    stop();
  });

  it("stays idle when the token is gone at reconnection time", () => {
    const stop = subscribeRealtime(() => {});
    window.localStorage.removeItem(TOKEN_KEY);
    FakeSocket.opened[0].serverClose();
    vi.advanceTimersByTime(60_000);
    expect(FakeSocket.opened).toHaveLength(1);
    stop();
  });

  it("signs out on a 4401 close instead of reconnecting", () => {
    const stop = subscribeRealtime(() => {});
    FakeSocket.opened[0].serverClose(4401);
    vi.advanceTimersByTime(60_000);
    expect(FakeSocket.opened).toHaveLength(1);
    expect(window.localStorage.getItem(TOKEN_KEY)).toBeNull();
    expect(assign).toHaveBeenCalledExactlyOnceWith("/login");
    stop();
  });

  it("hands on parsed messages and ignores bad JSON and failing subscribers", () => {
    const received: unknown[] = [];
    const stop = subscribeRealtime((message) => {
      received.push(message);
      if ((message as { type?: string }).type === "boom") throw new Error("subscriber failed");
    });
    const socket = FakeSocket.opened[0];
    socket.open();
    socket.message('{"type":"connected","username":"admin"}');
    socket.message("not json {");
    socket.message('{"type":"boom"}');
    socket.message('{"type":"dispatch.created","entity_id":"DSP-1"}');
    expect(received).toEqual([
      { type: "connected", username: "admin" },
      { type: "boom" },
      { type: "dispatch.created", entity_id: "DSP-1" },
    ]);
    expect(socket.closed).toBe(false);
    stop();
  });

  it("gives every subscription its own socket", () => {
    const stops = [subscribeRealtime(() => {}), subscribeRealtime(() => {})];
    expect(FakeSocket.opened).toHaveLength(2);
    stops[0]();
    expect(FakeSocket.opened.map((socket) => socket.closed)).toEqual([true, false]);
    stops[1]();
  });
});
