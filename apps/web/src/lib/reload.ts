// Loads of a page that loads more than once (realtime messages, "Refresh", timers, after its
// own changes). Loads never overlap: an answer requested before a change could otherwise land
// after a later one and put back a state the service has already left.

import { useEffect, useMemo, useRef, useState } from "react";

/** What a load hands back: the step that puts its answer on screen, or nothing to apply. */
export type Applier = (() => void) | void;
export type Load = () => Promise<Applier>;

// Spacing of loads that follow each other for realtime messages: a burst of events (a hundred
// GPS fixes in a second) then costs a load a second, not one after another without pause.
export const EVENT_RELOAD_SPACING_MS = 1_000;

export interface ReloadOptions {
  // A load that follows a running one starts at least this long after it started; a change's
  // load never waits.
  spacingMs?: number;
}

/**
 * The queue behind `useReload`, free of React. At most one load runs; triggers while it runs
 * fold into one more load after it; `changed` also drops the running load's answer. After
 * `stop` nothing starts and nothing applies.
 */
export class ReloadQueue {
  private running = false;
  private again = false;
  private dropped = false;
  private stopped = false;
  // Resolved by the next load that starts; a dropped load hands its callers on to the next.
  private waiting: Array<() => void> = [];
  // The callers the running load answers.
  private covered: Array<() => void> = [];
  // Ends the pause before a spaced load early (a change, or stop).
  private endPause: (() => void) | null = null;

  constructor(
    private readonly load: Load,
    private readonly onRunning: (running: boolean) => void = () => {},
    private readonly options: ReloadOptions = {},
  ) {}

  /** Asks for a load; resolves once a load started after this call has applied (or on stop). */
  reload(): Promise<void> {
    if (this.stopped) return Promise.resolve();
    return new Promise((resolve) => {
      this.waiting.push(resolve);
      if (this.running) this.again = true;
      else void this.run();
    });
  }

  /**
   * For a change whose answer the page applies itself: the running load was requested before
   * it, so its answer is dropped; one more load follows.
   */
  changed(): Promise<void> {
    if (this.running) this.dropped = true;
    const loaded = this.reload();
    this.endPause?.();
    return loaded;
  }

  /** Ends the queue: the running load's answer is never applied, waiting callers resolve. */
  stop(): void {
    this.stopped = true;
    this.endPause?.();
    this.resolveWaiting([...this.covered.splice(0), ...this.waiting.splice(0)]);
  }

  /** Takes the queue back into use after `stop` (a component mounted again). */
  restart(): void {
    this.stopped = false;
  }

  private async run(): Promise<void> {
    this.running = true;
    this.onRunning(true);
    let startedAt = 0;
    for (let first = true; ; first = false) {
      // A dropped load's successor is a change's load: it never waits.
      if (!first && !this.dropped) await this.pause(startedAt);
      if (this.stopped) break;
      startedAt = Date.now();
      this.again = false;
      this.dropped = false;
      this.covered = this.waiting.splice(0);
      let apply: Applier;
      try {
        apply = await this.load();
      } catch {
        // A load reports its own failures through what it applies; a throw applies nothing.
        apply = undefined;
      }
      if (this.stopped) break;
      if (this.dropped) {
        this.waiting.unshift(...this.covered.splice(0));
        continue;
      }
      try {
        apply?.();
      } catch (failure) {
        // A faulty answer must not end the page's loading for good.
        console.error(failure);
      }
      this.resolveWaiting(this.covered.splice(0));
      if (!this.again) break;
    }
    this.running = false;
    if (!this.stopped) this.onRunning(false);
  }

  // Waits until the spacing after the previous load's start has passed, or a change comes.
  private pause(previousStart: number): Promise<void> {
    const wait = (this.options.spacingMs ?? 0) - (Date.now() - previousStart);
    if (wait <= 0) return Promise.resolve();
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        this.endPause = null;
        resolve();
      }, wait);
      this.endPause = () => {
        clearTimeout(timer);
        this.endPause = null;
        resolve();
      };
    });
  }

  private resolveWaiting(callers: Array<() => void>): void {
    for (const resolve of callers) resolve();
  }
}

export interface Reloader {
  /** A load now, or one more after the running one; resolves once fresh data is applied. */
  reload: () => Promise<void>;
  /** After a change the page applied from its own answer: drops a running load, loads again. */
  changed: () => Promise<void>;
  /** Whether a load is running. */
  loading: boolean;
}

/**
 * The page's loads through one `ReloadQueue`. `load` fetches and answers the step that shows
 * the result (errors included); the latest `load` given is the one run. Nothing applies after
 * the component is unmounted.
 */
export function useReload(load: Load, options: ReloadOptions = {}): Reloader {
  const latest = useRef(load);
  latest.current = load;
  const [loading, setLoading] = useState(false);
  const queue = useRef<ReloadQueue | null>(null);
  if (queue.current === null) queue.current = new ReloadQueue(() => latest.current(), setLoading, options);
  const current = queue.current;
  useEffect(() => {
    current.restart();
    return () => current.stop();
  }, [current]);
  const actions = useMemo(() => ({ reload: () => current.reload(), changed: () => current.changed() }), [current]);
  return { ...actions, loading };
}

/** Calls the latest `callback` every `ms` milliseconds while mounted and `enabled`. */
export function useInterval(callback: () => void, ms: number, enabled = true): void {
  const latest = useRef(callback);
  latest.current = callback;
  useEffect(() => {
    if (!enabled) return;
    const timer = window.setInterval(() => latest.current(), ms);
    return () => window.clearInterval(timer);
  }, [ms, enabled]);
}
