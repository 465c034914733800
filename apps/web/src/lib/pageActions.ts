// A page's two message lines and its one busy flag, with the usual shape of an action: busy
// while it runs, the lines it names cleared first, its outcome shown and brought into view (a
// failure as its message or the fallback).

import { useCallback, useState } from "react";
import { failureText } from "./api";
import { useNotices, type Notices } from "./notices";

/** Which lines an action clears before it starts. */
export type Clears = "error" | "both" | "none";

export interface PageActions extends Notices {
  busy: boolean;
  /**
   * Runs `action` with busy set and the lines of `clears` emptied (the error line unless told);
   * a rejection becomes the answering error text (`fallback` when it carries no message).
   * Resolves when the action has ended either way.
   */
  run: (action: () => Promise<void>, fallback: string, clears?: Clears) => Promise<void>;
}

export function usePageActions(initialSuccess = ""): PageActions {
  const notices = useNotices(initialSuccess);
  const { setError, setSuccess, answerError } = notices;
  const [busy, setBusy] = useState(false);
  const run = useCallback(
    async (action: () => Promise<void>, fallback: string, clears: Clears = "error") => {
      setBusy(true);
      if (clears !== "none") setError("");
      if (clears === "both") setSuccess("");
      try {
        await action();
      } catch (failure) {
        answerError(failureText(failure, fallback));
      } finally {
        setBusy(false);
      }
    },
    [setError, setSuccess, answerError],
  );
  return { ...notices, busy, run };
}
