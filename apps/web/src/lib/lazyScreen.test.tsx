import { act, render, screen } from "@testing-library/react";
import { Suspense } from "react";
import { describe, expect, it, vi } from "vitest";
import { lazyScreen } from "./lazyScreen";

function Page() {
  return <h1>Page drawn</h1>;
}

// The import of a chunk, answered when the test says.
function deferredImport() {
  let resolve: (module: { default: typeof Page }) => void = () => {};
  const importer = vi.fn(() => new Promise<{ default: typeof Page }>((done) => (resolve = done)));
  return { importer, arrive: () => resolve({ default: Page }) };
}

const inSuspense = (Screen: () => React.ReactElement) => (
  <Suspense fallback={<p>Waiting for the chunk</p>}>
    <Screen />
  </Suspense>
);

describe("lazyScreen", () => {
  it("draws at once, without a fallback, once its chunk is in", async () => {
    const chunk = deferredImport();
    const Screen = lazyScreen(chunk.importer);
    const loaded = Screen.load();
    chunk.arrive();
    await loaded;
    render(inSuspense(Screen));
    // The first commit holds the page: nothing suspended on the way.
    expect(screen.getByRole("heading").textContent).toBe("Page drawn");
    expect(screen.queryByText("Waiting for the chunk")).toBeNull();
    expect(chunk.importer).toHaveBeenCalledTimes(1);
  });

  it("suspends to its boundary before its chunk is in, then draws it", async () => {
    const chunk = deferredImport();
    const Screen = lazyScreen(chunk.importer);
    // Suspending work is awaited inside act, or React keeps its retry to itself.
    await act(async () => {
      render(inSuspense(Screen));
    });
    expect(screen.getByText("Waiting for the chunk")).toBeTruthy();
    await act(async () => chunk.arrive());
    expect(screen.getByRole("heading").textContent).toBe("Page drawn");
    // Drawing and loading share the one import.
    await Screen.load();
    expect(chunk.importer).toHaveBeenCalledTimes(1);
  });

  it("hands a failed import to its caller", async () => {
    const Screen = lazyScreen(() => Promise.reject(new Error("chunk missing")));
    await expect(Screen.load()).rejects.toThrow("chunk missing");
  });
});
