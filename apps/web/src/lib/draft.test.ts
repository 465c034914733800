import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { draftOf, editDraft, fillDraft, isChanged, useDraft, useFollowingDraft, type Draft } from "./draft";

interface Fields {
  note: string;
  watch: string;
  recipients: string[];
}

const stored: Fields = { note: "Radio check", watch: "80", recipients: ["a@example.com"] };
const edited = (changes: Partial<Fields>): Draft<Fields> => editDraft(draftOf(stored), changes);

describe("fillDraft", () => {
  it.each<[string, Draft<Fields>, Partial<Fields>, Partial<Fields>, Fields]>([
    [
      "a reload reaches the fields the user left alone",
      edited({ note: "Radio check, gate 4" }),
      { note: "Radio check", watch: "75", recipients: ["b@example.com"] },
      {},
      { note: "Radio check, gate 4", watch: "75", recipients: ["b@example.com"] },
    ],
    [
      "a save's answer reaches a field still as sent, though the service stored another value",
      edited({ watch: "0" }),
      { ...stored, watch: "80" },
      { watch: "0" },
      stored,
    ],
    [
      "text typed after the click survives the save's answer",
      edited({ note: "Radio check, gate 4 clear" }),
      { ...stored, note: "Radio check, gate 4" },
      { note: "Radio check, gate 4" },
      { ...stored, note: "Radio check, gate 4 clear" },
    ],
    [
      "a field the save did not carry keeps what was typed",
      edited({ note: "typed, not saved", watch: "0" }),
      { ...stored, watch: "80" },
      { watch: "0" },
      { ...stored, note: "typed, not saved" },
    ],
    ["an answer naming some fields leaves the others", draftOf(stored), { note: "" }, {}, { ...stored, note: "" }],
    [
      "lists are compared by their entries, not by identity",
      draftOf(stored),
      { recipients: ["c@example.com"] },
      { recipients: ["a@example.com"] },
      { ...stored, recipients: ["c@example.com"] },
    ],
  ])("%s", (_case, draft, answer, sent, shown) => {
    expect(fillDraft(draft, answer, sent).values).toEqual(shown);
  });

  it("a field kept against one answer stays changed, so the next reload keeps it too", () => {
    const kept = fillDraft(edited({ note: "mine" }), { note: "theirs" });
    expect(isChanged(kept, "note")).toBe(true);
    expect(fillDraft(kept, { note: "theirs again" }).values.note).toBe("mine");
    // Typed back to what the service holds, it follows the service again.
    const same = editDraft(kept, { note: "theirs" });
    expect(fillDraft(same, { note: "newest" }).values.note).toBe("newest");
  });
});

describe("useDraft and useFollowingDraft", () => {
  it("fills at first from the first answer, then as fillDraft says; reset takes every field", () => {
    const { result } = renderHook(() => useDraft<Fields>());
    expect(result.current.values).toBeNull();
    act(() => result.current.fill(stored));
    act(() => result.current.edit({ note: "typed" }));
    act(() => result.current.fill({ ...stored, watch: "90" }));
    expect(result.current.values).toEqual({ ...stored, note: "typed", watch: "90" });
    act(() => result.current.reset(stored));
    expect(result.current.values).toEqual(stored);
  });

  it("follows a changed source into the fields left alone, on the same render", () => {
    const { result, rerender } = renderHook(({ source }) => useFollowingDraft(source), {
      initialProps: { source: stored },
    });
    act(() => result.current.edit({ note: "typed" }));
    rerender({ source: { ...stored, note: "reloaded", watch: "70" } });
    expect(result.current.values).toEqual({ ...stored, note: "typed", watch: "70" });
    // An equal source (a new object of a reload) changes nothing.
    rerender({ source: { ...stored, note: "reloaded", watch: "70" } });
    expect(result.current.values.note).toBe("typed");
  });
});
