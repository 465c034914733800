import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { usePageActions, type Clears } from "./pageActions";

// An action the test ends when it likes: `succeed` with a value or `fail` with a failure.
function held<T>() {
  let succeed!: (value: T) => void;
  let fail!: (failure: unknown) => void;
  const promise = new Promise<T>((resolve, reject) => {
    succeed = resolve;
    fail = reject;
  });
  return { action: () => promise, succeed, fail };
}

// A page whose lines both hold a text from earlier.
function pageWithTexts() {
  const page = renderHook(() => usePageActions("Earlier success."));
  act(() => page.result.current.setError("Earlier failure."));
  return page;
}

describe("page actions", () => {
  it.each<[string, "run" | "attempt", Clears | undefined, string, string]>([
    ["run clears the error line unless told", "run", undefined, "", "Earlier success."],
    ["run told to clear both", "run", "both", "", ""],
    ["run told to clear none", "run", "none", "Earlier failure.", "Earlier success."],
    ["attempt clears nothing unless told", "attempt", undefined, "Earlier failure.", "Earlier success."],
    ["attempt told to clear the error line", "attempt", "error", "", "Earlier success."],
    ["attempt told to clear both", "attempt", "both", "", ""],
  ])("%s before the action starts", async (_name, runner, clears, error, success) => {
    const page = pageWithTexts();
    const pending = held<void>();
    let done!: Promise<unknown>;
    act(() => {
      done = page.result.current[runner](pending.action, "Fallback.", clears);
    });
    expect(page.result.current.error).toBe(error);
    expect(page.result.current.success).toBe(success);
    await act(async () => {
      pending.succeed();
      await done;
    });
  });

  it("is busy exactly while a run's action runs, and answers what the action answered", async () => {
    const page = renderHook(() => usePageActions());
    const pending = held<string>();
    let done!: Promise<string | undefined>;
    act(() => {
      done = page.result.current.run(pending.action, "Fallback.");
    });
    expect(page.result.current.busy).toBe(true);
    let answer: string | undefined;
    await act(async () => {
      pending.succeed("stored");
      answer = await done;
    });
    expect(answer).toBe("stored");
    expect(page.result.current.busy).toBe(false);
  });

  it("never sets busy for an attempt", async () => {
    const page = renderHook(() => usePageActions());
    const pending = held<void>();
    let done!: Promise<unknown>;
    act(() => {
      done = page.result.current.attempt(pending.action, "Fallback.");
    });
    expect(page.result.current.busy).toBe(false);
    await act(async () => {
      pending.fail(new Error("Refused."));
      await done;
    });
    expect(page.result.current.busy).toBe(false);
    expect(page.result.current.error).toBe("Refused.");
  });

  it.each([
    ["a failure's message", new Error("Site name already exists"), "Site name already exists"],
    ["the fallback for a failure without a message", new Error(""), "Unable to save site."],
    ["the fallback for a rejection that is no error", "plain text", "Unable to save site."],
  ])("shows %s as the answering error, clears busy and answers undefined", async (_name, failure, text) => {
    const page = renderHook(() => usePageActions());
    const pending = held<string>();
    let done!: Promise<string | undefined>;
    act(() => {
      done = page.result.current.run(pending.action, "Unable to save site.");
    });
    let answer: string | undefined = "not answered";
    await act(async () => {
      pending.fail(failure);
      answer = await done;
    });
    expect(answer).toBeUndefined();
    expect(page.result.current.error).toBe(text);
    expect(page.result.current.answered).toEqual({ kind: "error" });
    expect(page.result.current.busy).toBe(false);
  });
});
