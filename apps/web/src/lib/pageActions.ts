// A page's two message lines and its one busy flag, with the usual shape of an action: busy
// while it runs, the error line cleared first, a failure shown as its message or the fallback.

import { useCallback, useState } from "react";
import { failureText } from "./api";

export interface PageActions {
  error: string;
  success: string;
  busy: boolean;
  setError: (text: string) => void;
  setSuccess: (text: string) => void;
  /**
   * Runs `action` with busy set and the error cleared; a rejection becomes the error text
   * (`fallback` when it carries no message). Resolves when the action has ended either way.
   */
  run: (action: () => Promise<void>, fallback: string) => Promise<void>;
}

export function usePageActions(): PageActions {
  const [error, setError] = useState("");
  const [success, setSuccess] = useState("");
  const [busy, setBusy] = useState(false);
  const run = useCallback(async (action: () => Promise<void>, fallback: string) => {
    setBusy(true);
    setError("");
    try {
      await action();
    } catch (failure) {
      setError(failureText(failure, fallback));
    } finally {
      setBusy(false);
    }
  }, []);
  return { error, success, busy, setError, setSuccess, run };
}
