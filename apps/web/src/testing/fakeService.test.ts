import { beforeEach, describe, expect, it } from "vitest";
import { DEFAULT_API_BASE, TOKEN_KEY, setApiEndpoints } from "../lib/api";
import { fakeService } from "./fakeService";
import { FakeSocket } from "./fakeSocket";

const API = DEFAULT_API_BASE;
const answered = async (address: string, init?: RequestInit) => {
  const response = await fetch(address, init);
  return { status: response.status, body: await response.text() };
};

beforeEach(() => {
  setApiEndpoints(DEFAULT_API_BASE);
  window.localStorage.clear();
});

describe("fakeService answers", () => {
  it.each([
    [
      "the table by path and query, whatever the method",
      `${API}/sites?active=1`,
      { method: "DELETE" },
      200,
      '["Gate"]',
    ],
    ["404 for a path the table lacks", `${API}/sites`, undefined, 404, '{"detail":"Not Found"}'],
    ["the newest matching handler first", `${API}/orders/7`, { method: "PUT" }, 409, '{"detail":"newest"}'],
    ["an older handler when the newer one passes", `${API}/orders/7`, undefined, 200, '{"id":"7"}'],
    ["a handler's Response as it is", "https://hub.example.test/health", undefined, 503, "down"],
  ])("%s", async (_case, address, init, status, body) => {
    const service = fakeService({ "/sites?active=1": ["Gate"] });
    service.on(/^\w+ \/orders\/(\d+)$/, (_request, [, id]) => ({ body: { id } }));
    service.on(/ \/orders\//, ({ method }) =>
      method === "PUT" ? { status: 409, body: { detail: "newest" } } : undefined,
    );
    service.on(/^GET https:\/\/hub\.example\.test\/health$/, () => new Response("down", { status: 503 }));
    expect(await answered(address, init)).toEqual({ status, body });
  });

  it("fails the fetch with what a handler throws", async () => {
    const service = fakeService();
    service.on(/^/, () => Promise.reject(new TypeError("Failed to fetch")));
    await expect(fetch(`${API}/x`)).rejects.toThrow("Failed to fetch");
    expect(service.asked).toEqual(["/x"]);
  });

  it("keeps every request with its body parsed when it is JSON", async () => {
    const service = fakeService();
    const form = new FormData();
    await fetch(`${API}/reports`, { method: "POST", body: '{"risk":3}' });
    await fetch(`${API}/reports/RPT-1/evidence`, { method: "POST", body: form });
    await fetch(`${API}/notes`, { method: "PUT", body: "not json {" });
    await fetch("http://127.0.0.1:8765/health");
    expect(service.requests.map(({ line, body }) => [line, body])).toEqual([
      ["POST /reports", { risk: 3 }],
      ["POST /reports/RPT-1/evidence", form],
      ["PUT /notes", "not json {"],
      ["GET http://127.0.0.1:8765/health", undefined],
    ]);
    expect(service.count("/reports")).toBe(1);
  });

  it("reads the table as it is when held requests are released", async () => {
    const service = fakeService({ "/sites": ["old"] });
    service.hold();
    const pending = answered(`${API}/sites`);
    service.answer("/sites", ["new"]);
    await service.release();
    expect(await pending).toEqual({ status: 200, body: '["new"]' });
  });
});

describe("fakeService set-up", () => {
  it.each([
    ["stores its token by default", undefined, "token-1"],
    ["leaves the stored token alone with null", null, "kept"],
  ])("%s", (_case, token, stored) => {
    window.localStorage.setItem(TOKEN_KEY, "kept");
    fakeService({}, token === undefined ? undefined : { token });
    expect(window.localStorage.getItem(TOKEN_KEY)).toBe(stored);
  });

  it("delivers messages as JSON to the sockets the code has not closed", async () => {
    const service = fakeService();
    const [open, closed] = [new WebSocket("ws://a"), new WebSocket("ws://b")] as unknown as FakeSocket[];
    const received: Array<[string, unknown]> = [];
    for (const socket of [open, closed]) socket.onmessage = ({ data }) => received.push([socket.url, data]);
    closed.close();
    await service.message({ type: "connected" });
    expect(received).toEqual([["ws://a", '{"type":"connected"}']]);
    expect(service.sockets()).toEqual([open, closed]);
  });
});
