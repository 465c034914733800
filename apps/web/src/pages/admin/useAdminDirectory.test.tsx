import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_API_BASE, setApiEndpoints } from "../../lib/api";
import { useAdminDirectory } from "./useAdminDirectory";

interface Row {
  id: number;
  name: string;
}

// The directory answers, in turn: each call of fetch takes the next one.
function directoryAnswers(...answers: Array<Row[] | { status: number; detail: string }>) {
  const fetchMock = vi.fn<typeof fetch>(async () => {
    const answer = answers.shift();
    if (!answer) throw new Error("no more answers");
    if (Array.isArray(answer)) return new Response(JSON.stringify(answer));
    return new Response(JSON.stringify({ detail: answer.detail }), { status: answer.status });
  });
  vi.stubGlobal("fetch", fetchMock);
  return fetchMock;
}

beforeEach(() => {
  window.localStorage.setItem("teskar_token", "token");
  setApiEndpoints(DEFAULT_API_BASE);
});

afterEach(() => window.localStorage.clear());

const byId = (a: Row, b: Row) => a.id === b.id;

describe("useAdminDirectory", () => {
  it.each([
    ["the same record of the new list", byId, [{ id: 2, name: "renamed" }, { id: 3, name: "c" }], { id: 2, name: "renamed" }],
    ["nothing when the record is gone", byId, [{ id: 3, name: "c" }], null],
    ["the edited copy without a rule", undefined, [{ id: 2, name: "renamed" }], { id: 2, name: "edited" }],
  ])("a load puts back %s", async (_, sameRecord, reloaded, selected) => {
    directoryAnswers(
      [
        { id: 1, name: "a" },
        { id: 2, name: "b" },
      ],
      reloaded,
    );
    const { result } = renderHook(() =>
      useAdminDirectory<Row>({ path: "/rows", loadFallback: "Unable to load rows.", clearErrorOnLoad: true, sameRecord }),
    );
    await waitFor(() => expect(result.current.records).toHaveLength(2));
    act(() => result.current.select({ id: 2, name: "edited" }));
    await act(() => result.current.reload());
    expect(result.current.records).toEqual(reloaded);
    expect(result.current.selected).toEqual(selected);
  });

  it.each([
    [true, ""],
    [false, "Earlier refusal"],
  ])("a load that clears the error first (%s) leaves %j", async (clearErrorOnLoad, error) => {
    directoryAnswers([], []);
    const { result } = renderHook(() =>
      useAdminDirectory<Row>({ path: "/rows", loadFallback: "Unable to load rows.", clearErrorOnLoad }),
    );
    await waitFor(() => expect(fetch).toHaveBeenCalledTimes(1));
    act(() => result.current.setError("Earlier refusal"));
    await act(() => result.current.reload());
    expect(result.current.error).toBe(error);
  });

  it("shows a failed load's detail and keeps the list it had", async () => {
    directoryAnswers([{ id: 1, name: "a" }], { status: 403, detail: "Insufficient role" });
    const { result } = renderHook(() =>
      useAdminDirectory<Row>({ path: "/rows", loadFallback: "Unable to load rows.", clearErrorOnLoad: true }),
    );
    await waitFor(() => expect(result.current.records).toHaveLength(1));
    await act(() => result.current.reload());
    expect(result.current.error).toBe("Insufficient role");
    expect(result.current.records).toEqual([{ id: 1, name: "a" }]);
  });

  it("after a change that succeeded loads again; after a refused one shows the refusal and loads nothing", async () => {
    const fetchMock = directoryAnswers([], [{ id: 5, name: "new" }]);
    const { result } = renderHook(() =>
      useAdminDirectory<Row>({ path: "/rows", loadFallback: "Unable to load rows.", clearErrorOnLoad: true }),
    );
    await waitFor(() => expect(fetchMock).toHaveBeenCalledTimes(1));
    await act(() => result.current.change(async () => result.current.setSuccess("new created."), "Unable to create."));
    await waitFor(() => expect(result.current.records).toEqual([{ id: 5, name: "new" }]));
    expect(result.current.success).toBe("new created.");

    await act(() =>
      result.current.change(async () => Promise.reject(new Error("A site with this name already exists")), "Unable to create."),
    );
    expect(result.current.error).toBe("A site with this name already exists");
    expect(result.current.busy).toBe(false);
    expect(fetchMock).toHaveBeenCalledTimes(2);
  });
});
