import { render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router-dom";
import { describe, expect, it, vi } from "vitest";
import { App } from "../../App";

function jsonResponse(body: unknown, status = 200): Response {
  return new Response(JSON.stringify(body), {
    status,
    headers: { "Content-Type": "application/json" },
  });
}

function renderStartPage(fetchImpl: () => Promise<Response>) {
  const fetchMock = vi.fn<typeof fetch>(fetchImpl);
  vi.stubGlobal("fetch", fetchMock);
  render(
    <MemoryRouter initialEntries={["/"]}>
      <App />
    </MemoryRouter>,
  );
  return fetchMock;
}

describe("start page", () => {
  it("shows the product name and the service's health answer", async () => {
    const fetchMock = renderStartPage(async () =>
      jsonResponse({ status: "ok", service: "Y.M.I.R. FOLM Local Hub API", version: "1.0.0" }),
    );

    expect(screen.getByRole("heading", { name: "Y.M.I.R. FOLM" })).toBeTruthy();
    expect(await screen.findByText("Service: ok · Y.M.I.R. FOLM Local Hub API 1.0.0")).toBeTruthy();
    expect(fetchMock).toHaveBeenCalledOnce();
    expect(fetchMock).toHaveBeenCalledWith("http://127.0.0.1:8765/health", expect.anything());
  });

  it.each([
    ["the request fails", () => Promise.reject(new TypeError("Failed to fetch"))],
    ["the service answers 503", async () => jsonResponse({ detail: "Service unavailable" }, 503)],
    ["the status is not ok", async () => jsonResponse({ status: "starting", service: "api", version: "1.0.0" })],
    ["the answer lacks a version", async () => jsonResponse({ status: "ok", service: "api" })],
    ["the answer is not JSON", async () => new Response("<html>proxy error</html>", { status: 200 })],
  ])("says the service is unreachable when %s", async (_case, fetchImpl) => {
    renderStartPage(fetchImpl);

    expect(await screen.findByText("Unable to reach the local service.")).toBeTruthy();
    expect(screen.queryByText(/^Service:/)).toBeNull();
  });
});
