import { useEffect, useRef } from "react";
import { getToken, getWsBase, signOut } from "./api";

export const PING_INTERVAL_MS = 20_000;
export const RECONNECT_DELAY_MS = 3_000;
// The service closes a socket with this code for a refused or expired token.
export const UNAUTHORIZED_CLOSE_CODE = 4401;

/**
 * Follows the operations socket: every message that parses as JSON goes to `onMessage`, a
 * closed socket reconnects after 3 s while a token is stored, and a close for a refused token
 * signs out like a 401 answer. Returns the function that ends the subscription.
 */
export function subscribeRealtime(onMessage: (message: unknown) => void): () => void {
  let socket: WebSocket | null = null;
  let pingTimer: number | undefined;
  let reconnectTimer: number | undefined;
  let stopped = false;

  const stop = () => {
    stopped = true;
    window.clearInterval(pingTimer);
    window.clearTimeout(reconnectTimer);
    socket?.close();
  };

  const connect = () => {
    const token = getToken();
    if (stopped || token === "") return;
    const current = new WebSocket(`${getWsBase()}?token=${encodeURIComponent(token)}`);
    socket = current;
    current.onmessage = (event: MessageEvent) => {
      try {
        onMessage(JSON.parse(String(event.data)));
      } catch {
        // A malformed message or a failing subscriber must not end the subscription.
      }
    };
    current.onopen = () => {
      pingTimer = window.setInterval(() => current.send("ping"), PING_INTERVAL_MS);
    };
    current.onclose = (event: CloseEvent) => {
      window.clearInterval(pingTimer);
      if (stopped) return;
      if (event.code === UNAUTHORIZED_CLOSE_CODE) {
        // A refused token never becomes valid again: reconnecting would only repeat the refusal.
        stop();
        signOut();
        return;
      }
      reconnectTimer = window.setTimeout(connect, RECONNECT_DELAY_MS);
    };
  };

  connect();
  return stop;
}

/**
 * One realtime subscription while the calling component is mounted and `enabled` is true; each
 * message goes to the latest `onMessage`.
 */
export function useRealtime(onMessage: (message: unknown) => void, enabled = true): void {
  const latest = useRef(onMessage);
  useEffect(() => {
    latest.current = onMessage;
  });
  useEffect(() => {
    if (!enabled) return;
    return subscribeRealtime((message) => latest.current(message));
  }, [enabled]);
}
