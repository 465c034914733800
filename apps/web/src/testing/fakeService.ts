// A stand-in for the service in component and page tests: answers the code's requests from a
// table by path and from handlers the test adds, both of which it may change at any time; keeps
// every request; can hold every answer until the test lets it go; and fakes the realtime socket
// so the test can deliver messages.

import { act } from "@testing-library/react";
import { vi } from "vitest";
import { TOKEN_KEY, getApiBase } from "../lib/api";
import { FakeSocket, installFakeSocket } from "./fakeSocket";

/** An answer sent as JSON: `status` (200 when left out) and `body` (no body when left out). */
export interface Reply {
  status?: number;
  body?: unknown;
}

/** What a handler answers: a Reply, or a Response sent as it is. */
export type Answer = Reply | Response;

export interface SentRequest {
  method: string;
  /** The address under the API base with its query, or the whole address outside it. */
  path: string;
  /** `${method} ${path}`, which handlers' patterns are matched against. */
  line: string;
  url: URL;
  init: RequestInit;
  /** The body: parsed when it is JSON, as it was given otherwise (FormData, text). */
  body: unknown;
}

/**
 * Answers a request whose line matched its pattern, or returns undefined to leave it to older
 * handlers and the table. A handler that throws or rejects fails the fetch, as a network error.
 */
export type Handler = (
  request: SentRequest,
  match: RegExpExecArray,
) => Answer | undefined | Promise<Answer | undefined>;

/** Lets pending promises and React's updates run. */
export async function settle(): Promise<void> {
  await act(async () => {
    for (let turn = 0; turn < 5; turn += 1) await Promise.resolve();
    await new Promise((resume) => setTimeout(resume, 0));
  });
}

function parsedBody(body: RequestInit["body"]): unknown {
  if (body === undefined || body === null) return undefined;
  if (typeof body !== "string") return body;
  try {
    return JSON.parse(body);
  } catch {
    return body;
  }
}

function sentRequest(address: RequestInfo | URL, init: RequestInit = {}): SentRequest {
  const whole = String(address);
  const base = getApiBase();
  const path = whole.startsWith(base) ? whole.slice(base.length) : whole;
  const method = init.method ?? "GET";
  return { method, path, line: `${method} ${path}`, url: new URL(whole), init, body: parsedBody(init.body) };
}

const response = (answer: Answer) =>
  answer instanceof Response ? answer : new Response(JSON.stringify(answer.body), { status: answer.status ?? 200 });

/**
 * Installs the fake: `answers` maps request paths (under the API base, with their query) to 200
 * bodies, whatever the method; a request no handler answers and the table lacks answers 404.
 * Stores `token` (unless it is null) so that pages open their socket.
 */
export function fakeService(answers: Record<string, unknown> = {}, { token = "token-1" as string | null } = {}) {
  const replies = new Map<string, Reply>(Object.entries(answers).map(([path, body]) => [path, { status: 200, body }]));
  const handlers: Array<{ pattern: RegExp; handler: Handler }> = [];
  const requests: SentRequest[] = [];
  const asked: string[] = [];
  let held: Array<() => void> | null = null;

  // Read when answering, so a change made while the request was held counts.
  async function answerOf(request: SentRequest): Promise<Answer> {
    for (const { pattern, handler } of [...handlers].reverse()) {
      const match = pattern.exec(request.line);
      const answer = match && (await handler(request, match));
      if (answer) return answer;
    }
    return replies.get(request.path) ?? { status: 404, body: { detail: "Not Found" } };
  }

  const fetchMock = vi.fn(async (address: RequestInfo | URL, init?: RequestInit) => {
    const request = sentRequest(address, init);
    requests.push(request);
    asked.push(request.path);
    if (held) await new Promise<void>((go) => held!.push(go));
    return response(await answerOf(request));
  });
  vi.stubGlobal("fetch", fetchMock);
  installFakeSocket();
  if (token !== null) window.localStorage.setItem(TOKEN_KEY, token);

  return {
    /** Answers `path` with `body` and `status` from now on. */
    answer(path: string, body: unknown, status = 200) {
      replies.set(path, { status, body });
    },
    /** Lets `handler` answer the requests whose line matches `pattern`, before older handlers and the table. */
    on(pattern: RegExp, handler: Handler) {
      handlers.push({ pattern, handler });
    },
    /** How many requests of `path` were sent so far. */
    count(path: string): number {
      return asked.filter((seen) => seen === path).length;
    },
    /** Every request path sent so far, in order. */
    asked,
    /** Every request sent so far, in order. */
    requests,
    /** The stub in fetch's place, for checks of the exact arguments. */
    fetch: fetchMock,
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
    /** Delivers `message` as JSON on every socket not closed. */
    async message(message: unknown) {
      await act(async () => {
        for (const socket of FakeSocket.opened.filter((open) => !open.closed)) socket.message(JSON.stringify(message));
      });
    },
    /** Every socket opened since the fake was installed. */
    sockets: () => FakeSocket.opened,
  };
}

/** The running fake service. */
export type FakeService = ReturnType<typeof fakeService>;
