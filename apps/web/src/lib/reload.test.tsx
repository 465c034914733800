import { act, render, screen } from "@testing-library/react";
import { useEffect, useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { ReloadQueue, useReload, type Applier } from "./reload";

// A load whose answers the test hands out one at a time, in the order they were asked for.
function deferredLoads() {
  const pending: Array<(apply: Applier) => void> = [];
  const applied: string[] = [];
  let started = 0;
  const load = () => {
    started += 1;
    return new Promise<Applier>((resolve) => pending.push(resolve));
  };
  const answer = async (name: string) => {
    const resolve = pending.shift();
    if (!resolve) throw new Error(`no load is waiting for "${name}"`);
    resolve(() => applied.push(name));
    // Lets the queue see the answer and start what follows.
    for (let turn = 0; turn < 5; turn += 1) await Promise.resolve();
  };
  return { load, answer, applied, started: () => started, waiting: () => pending.length };
}

describe("ReloadQueue", () => {
  it("folds every trigger during a load into one more load", async () => {
    const loads = deferredLoads();
    const queue = new ReloadQueue(loads.load);
    const first = queue.reload();
    const during = [queue.reload(), queue.reload(), queue.reload()];
    expect(loads.started()).toBe(1);
    await loads.answer("first");
    expect(loads.started()).toBe(2);
    await first;
    await loads.answer("second");
    await Promise.all(during);
    expect(loads.applied).toEqual(["first", "second"]);
    expect(loads.started()).toBe(2);
    expect(loads.waiting()).toBe(0);
  });

  it("drops the running load's answer after a change and loads once more", async () => {
    const loads = deferredLoads();
    const queue = new ReloadQueue(loads.load);
    const before = queue.reload();
    const change = queue.changed();
    await loads.answer("requested before the change");
    expect(loads.applied).toEqual([]);
    await loads.answer("after the change");
    await Promise.all([before, change]);
    expect(loads.applied).toEqual(["after the change"]);
  });

  it("loads at once for a change while idle", async () => {
    const loads = deferredLoads();
    const queue = new ReloadQueue(loads.load);
    const change = queue.changed();
    expect(loads.started()).toBe(1);
    await loads.answer("only");
    await change;
    expect(loads.applied).toEqual(["only"]);
  });

  it("applies nothing and starts nothing once stopped", async () => {
    const loads = deferredLoads();
    const queue = new ReloadQueue(loads.load);
    const running = queue.reload();
    void queue.reload();
    queue.stop();
    await running;
    await loads.answer("late");
    await queue.reload();
    expect(loads.applied).toEqual([]);
    expect(loads.started()).toBe(1);
  });

  it("keeps loading after a load that throws or whose answer fails to apply", async () => {
    let calls = 0;
    const applied: number[] = [];
    const queue = new ReloadQueue(async () => {
      calls += 1;
      if (calls === 1) throw new Error("network down");
      if (calls === 2)
        return () => {
          throw new Error("bad answer");
        };
      return () => applied.push(calls);
    });
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    await queue.reload();
    await queue.reload();
    await queue.reload();
    expect(applied).toEqual([3]);
    expect(logged).toHaveBeenCalledTimes(1);
    logged.mockRestore();
  });

  it("reports whether a load runs, across loads that follow each other", async () => {
    const loads = deferredLoads();
    const states: boolean[] = [];
    const queue = new ReloadQueue(loads.load, (running) => states.push(running));
    void queue.reload();
    void queue.reload();
    await loads.answer("one");
    await loads.answer("two");
    expect(states).toEqual([true, false]);
  });
});

describe("ReloadQueue with spacing", () => {
  it("starts a folded load only after the spacing, a change's load at once", async () => {
    vi.useFakeTimers();
    try {
      const loads = deferredLoads();
      const queue = new ReloadQueue(loads.load, () => {}, { spacingMs: 1_000 });
      void queue.reload();
      void queue.reload();
      await loads.answer("first");
      expect(loads.started()).toBe(1);
      await vi.advanceTimersByTimeAsync(999);
      expect(loads.started()).toBe(1);
      await vi.advanceTimersByTimeAsync(1);
      expect(loads.started()).toBe(2);
      void queue.reload();
      await loads.answer("second");
      expect(loads.started()).toBe(2);
      void queue.changed();
      await vi.advanceTimersByTimeAsync(0);
      expect(loads.started()).toBe(3);
      await loads.answer("after the change");
      expect(loads.applied).toEqual(["first", "second", "after the change"]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("turns a burst of triggers during loads into one load a second", async () => {
    vi.useFakeTimers();
    try {
      let started = 0;
      const queue = new ReloadQueue(
        async () => {
          started += 1;
          await new Promise((done) => setTimeout(done, 350));
        },
        () => {},
        { spacingMs: 1_000 },
      );
      for (let event = 0; event < 100; event += 1) {
        void queue.reload();
        await vi.advanceTimersByTimeAsync(18);
      }
      await vi.advanceTimersByTimeAsync(5_000);
      expect(started).toBe(3);
    } finally {
      vi.useRealTimers();
    }
  });
});

function Counter({ load }: { load: () => Promise<Applier> }) {
  const [shown, setShown] = useState("nothing");
  const { reload, loading } = useReload(async () => {
    const text = await load();
    return () => setShown(String(text));
  });
  useEffect(() => {
    void reload();
  }, [reload]);
  return (
    <p>
      {shown} {loading ? "loading" : "idle"}
    </p>
  );
}

describe("useReload", () => {
  it("shows the answer and the loading state", async () => {
    const pending: Array<(text: Applier) => void> = [];
    const load = () => new Promise<Applier>((resolve) => pending.push(resolve));
    const view = render(<Counter load={load} />);
    expect(screen.getByText("nothing loading")).toBeTruthy();
    await act(async () => pending.shift()!("first" as unknown as Applier));
    expect(screen.getByText("first idle")).toBeTruthy();
    view.unmount();
  });

  it("never applies a load that finishes after unmount", async () => {
    const pending: Array<(text: Applier) => void> = [];
    let applied = 0;
    function Late() {
      const { reload } = useReload(() =>
        new Promise<Applier>((resolve) => pending.push(resolve)).then(() => () => (applied += 1)),
      );
      useEffect(() => void reload(), [reload]);
      return null;
    }
    const view = render(<Late />);
    view.unmount();
    await act(async () => pending.forEach((resolve) => resolve(undefined)));
    expect(applied).toBe(0);
  });
});
