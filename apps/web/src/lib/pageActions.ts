// A page's two message lines and its one busy flag, with the usual shape of an action: busy
// while it runs, the lines it names cleared first, its outcome shown and brought into view (a
// failure as its message or the fallback).

import { useCallback, useState } from "react";
import { failureText } from "./api";
import { useNotices, type Notices } from "./notices";

/** Which lines an action clears before it starts. */
export type Clears = "error" | "both" | "none";

/** Runs one action: answers what it answered, or undefined when it failed (its failure shown). */
export type ActionRunner = <T>(action: () => Promise<T>, fallback: string, clears?: Clears) => Promise<T | undefined>;

export interface PageActions extends Notices {
  busy: boolean;
  /**
   * Runs `action` with busy set and the lines of `clears` emptied (the error line unless told);
   * a rejection becomes the answering error text (`fallback` when it carries no message).
   * Resolves when the action has ended either way.
   */
  run: ActionRunner;
  /**
   * Like `run` but leaves the busy flag alone and clears nothing unless told: for what may go on
   * beside the page's actions (a download, a look-up).
   */
  attempt: ActionRunner;
}

export function usePageActions(initialSuccess = ""): PageActions {
  const notices = useNotices(initialSuccess);
  const { setError, setSuccess, answerError } = notices;
  const [busy, setBusy] = useState(false);
  const attempt: ActionRunner = useCallback(
    async (action, fallback, clears = "none") => {
      if (clears !== "none") setError("");
      if (clears === "both") setSuccess("");
      try {
        return await action();
      } catch (failure) {
        answerError(failureText(failure, fallback));
        return undefined;
      }
    },
    [setError, setSuccess, answerError],
  );
  const run: ActionRunner = useCallback(
    async (action, fallback, clears = "error") => {
      setBusy(true);
      try {
        return await attempt(action, fallback, clears);
      } finally {
        setBusy(false);
      }
    },
    [attempt],
  );
  return { ...notices, busy, run, attempt };
}
