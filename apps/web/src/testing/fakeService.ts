// A stand-in for the service in page tests: answers the API client's requests by path from a
// table the test may change at any time, can hold every answer until the test lets it go, and
// fakes the realtime socket so the test can deliver messages.

import { act } from "@testing-library/react";
import { vi } from "vitest";
import { TOKEN_KEY, getApiBase } from "../lib/api";

export interface Reply {
  status: number;
  body: unknown;
}

class FakeSocket {
  static opened: FakeSocket[] = [];
  onmessage: ((event: { data: string }) => void) | null = null;
  onopen: (() => void) | null = null;
  onclose: ((event: { code: number }) => void) | null = null;
  closed = false;
  constructor(public url: string) {
    FakeSocket.opened.push(this);
  }
  send() {}
  close() {
    this.closed = true;
  }
}

/** Lets pending promises and React's updates run. */
export async function settle(): Promise<void> {
  await act(async () => {
    for (let turn = 0; turn < 5; turn += 1) await Promise.resolve();
    await new Promise((resume) => setTimeout(resume, 0));
  });
}

/**
 * Installs the fake: `answers` maps request paths (under the API base) to 200 bodies; a path
 * missing from it answers 404. Stores a token so that pages open their socket.
 */
export function fakeService(answers: Record<string, unknown>) {
  const replies = new Map<string, Reply>(Object.entries(answers).map(([path, body]) => [path, { status: 200, body }]));
  const asked: string[] = [];
  let held: Array<() => void> | null = null;
  vi.stubGlobal(
    "fetch",
    vi.fn(async (address: RequestInfo | URL) => {
      const path = String(address).slice(getApiBase().length);
      asked.push(path);
      if (held) await new Promise<void>((go) => held!.push(go));
      // Read when answering, so a change made while the request was held counts.
      const reply = replies.get(path) ?? { status: 404, body: { detail: "Not Found" } };
      return new Response(JSON.stringify(reply.body), { status: reply.status });
    }),
  );
  FakeSocket.opened = [];
  vi.stubGlobal("WebSocket", FakeSocket);
  window.localStorage.setItem(TOKEN_KEY, "token-1");

  return {
    /** Answers `path` with `body` and `status` from now on. */
    answer(path: string, body: unknown, status = 200) {
      replies.set(path, { status, body });
    },
    /** How many requests of `path` were sent so far. */
    count(path: string): number {
      return asked.filter((seen) => seen === path).length;
    },
    /** Every request path sent so far, in order. */
    asked,
    /** Holds every answer from now until `release`. */
    hold() {
      held = [];
    },
    /** Lets the held answers go and stops holding. */
    async release() {
      const waiting = held ?? [];
      held = null;
      waiting.forEach((go) => go());
      await settle();
    },
    /** Delivers `message` on every open socket. */
    async message(message: unknown) {
      await act(async () => {
        for (const socket of FakeSocket.opened.filter((open) => !open.closed))
          socket.onmessage?.({ data: JSON.stringify(message) });
      });
    },
    sockets: () => FakeSocket.opened,
  };
}
