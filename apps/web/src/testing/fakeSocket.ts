// A stand-in for the browser's WebSocket that the test drives by hand: it keeps every socket
// the code opens, records what the client sends and whether it closed the socket, and plays the
// server's side (accepting, sending, closing).

import { vi } from "vitest";

export class FakeSocket {
  /** Every socket opened since installFakeSocket, in order. */
  static opened: FakeSocket[] = [];
  sent: string[] = [];
  closed = false;
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onopen: (() => void) | null = null;
  onclose: ((event: { code: number }) => void) | null = null;
  onerror: (() => void) | null = null;

  constructor(public url: string) {
    FakeSocket.opened.push(this);
  }
  send(text: string) {
    this.sent.push(text);
  }
  close() {
    this.closed = true;
  }
  /** The server accepts the connection. */
  open() {
    this.onopen?.();
  }
  /** The server sends `data` as it is (a string: text the client must parse). */
  message(data: unknown) {
    this.onmessage?.({ data });
  }
  /** The server ends the connection with `code`. */
  serverClose(code = 1006) {
    this.onclose?.({ code });
  }
}

/** Puts FakeSocket in WebSocket's place (until the test ends) with no socket opened yet. */
export function installFakeSocket(): void {
  FakeSocket.opened = [];
  vi.stubGlobal("WebSocket", FakeSocket);
}
