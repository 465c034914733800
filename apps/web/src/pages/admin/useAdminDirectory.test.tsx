import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { DEFAULT_API_BASE, setApiEndpoints } from "../../lib/api";
import { fakeService } from "../../testing/fakeService";
import { useAdminDirectory } from "./useAdminDirectory";

interface Row {
  id: number;
  name: string;
}

// The directory answers, in turn: each call of fetch takes the next one.
function directoryAnswers(...answers: Array<Row[] | { status: number; detail: string }>) {
  const service = fakeService({}, { token: null });
  service.on(/^/, () => {
    const answer = answers.shift();
    if (!answer) throw new Error("no more answers");
    if (Array.isArray(answer)) return { body: answer };
    return { status: answer.status, body: { detail: answer.detail } };
  });
  return service.fetch;
}

beforeEach(() => {
  window.localStorage.setItem("teskar_token", "token");
  setApiEndpoints(DEFAULT_API_BASE);
});

afterEach(() => window.localStorage.clear());

const byId = (a: Row, b: Row) => a.id === b.id;
const rows = { path: "/rows", loadFallback: "Unable to load rows.", sameRecord: byId };
const firstList: Row[] = [
  { id: 1, name: "a" },
  { id: 2, name: "b" },
];

describe("useAdminDirectory", () => {
  it.each<[string, boolean, Row[], Row | null]>([
    [
      "the same record's new copy",
      true,
      [
        { id: 2, name: "renamed" },
        { id: 3, name: "c" },
      ],
      { id: 2, name: "renamed" },
    ],
    ["nothing when the record is gone", true, [{ id: 3, name: "c" }], null],
    ["the editor's copy when loads are not followed", false, [{ id: 2, name: "renamed" }], { id: 2, name: "b" }],
  ])("a load puts back %s", async (_, followLoads, reloaded, selected) => {
    directoryAnswers(firstList, reloaded);
    const { result } = renderHook(() => useAdminDirectory<Row>({ ...rows, clearErrorOnLoad: true, followLoads }));
    await waitFor(() => expect(result.current.records).toHaveLength(2));
    act(() => result.current.select(firstList[1]));
    await act(() => result.current.reload());
    expect(result.current.records).toEqual(reloaded);
    expect(result.current.selected).toEqual(selected);
  });

  it("a field typed in the editor survives a load and a save's answer; the fields as sent take what was stored", async () => {
    directoryAnswers(firstList, [{ id: 2, name: "b", note: "from another client" } as Row]);
    const { result } = renderHook(() =>
      useAdminDirectory<Row & { note?: string }>({ ...rows, clearErrorOnLoad: true, followLoads: true }),
    );
    await waitFor(() => expect(result.current.records).toHaveLength(2));
    act(() => result.current.select({ ...firstList[1], note: "" }));
    act(() => result.current.edit({ name: "typed" }));
    await act(() => result.current.reload());
    expect(result.current.selected).toEqual({ id: 2, name: "typed", note: "from another client" });

    // Saved as " Gate " and stored trimmed, while the user went on typing in the note.
    act(() => result.current.edit({ name: " Gate " }));
    const sent = { name: " Gate ", note: "from another client" };
    act(() => result.current.edit({ note: "typed after the click" }));
    act(() => result.current.stored(sent, { id: 2, name: "Gate", note: "from another client" }));
    expect(result.current.selected).toEqual({ id: 2, name: "Gate", note: "typed after the click" });

    // An answer for a record the editor has left does not come back into it.
    act(() => result.current.select(firstList[0]));
    act(() => result.current.stored({ name: "b" }, { id: 2, name: "b" }));
    expect(result.current.selected).toEqual(firstList[0]);
  });

  it.each([
    [true, ""],
    [false, "Earlier refusal"],
  ])("a load that clears the error first (%s) leaves %j", async (clearErrorOnLoad, error) => {
    directoryAnswers([], []);
    const { result } = renderHook(() => useAdminDirectory<Row>({ ...rows, clearErrorOnLoad, followLoads: true }));
    await waitFor(() => expect(fetch).toHaveBeenCalledTimes(1));
    act(() => result.current.setError("Earlier refusal"));
    await act(() => result.current.reload());
    expect(result.current.error).toBe(error);
  });

  it("shows a failed load's detail and keeps the list it had", async () => {
    directoryAnswers([{ id: 1, name: "a" }], { status: 403, detail: "Insufficient role" });
    const { result } = renderHook(() => useAdminDirectory<Row>({ ...rows, clearErrorOnLoad: true, followLoads: true }));
    await waitFor(() => expect(result.current.records).toHaveLength(1));
    await act(() => result.current.reload());
    expect(result.current.error).toBe("Insufficient role");
    expect(result.current.records).toEqual([{ id: 1, name: "a" }]);
  });

  it("after a change that succeeded loads again; after a refused one shows the refusal and loads nothing", async () => {
    const fetchMock = directoryAnswers([], [{ id: 5, name: "new" }]);
    const { result } = renderHook(() => useAdminDirectory<Row>({ ...rows, clearErrorOnLoad: true, followLoads: true }));
    await waitFor(() => expect(fetchMock).toHaveBeenCalledTimes(1));
    await act(() => result.current.change(async () => result.current.setSuccess("new created."), "Unable to create."));
    await waitFor(() => expect(result.current.records).toEqual([{ id: 5, name: "new" }]));
    expect(result.current.success).toBe("new created.");

    await act(() =>
      result.current.change(
        async () => Promise.reject(new Error("A site with this name already exists")),
        "Unable to create.",
      ),
    );
    expect(result.current.error).toBe("A site with this name already exists");
    expect(result.current.busy).toBe(false);
    expect(fetchMock).toHaveBeenCalledTimes(2);
  });
});
