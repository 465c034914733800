// A page's error line and success line. A load's text shows where the line stands; the text
// that answers the user's action is also brought into view, since the action may have been
// started far below the lines (a create form under a directory, a card deep in a board).

import { useCallback, useMemo, useState } from "react";

export type AnswerKind = "error" | "success";

/** The last action's answer: a new object each time, so that each answer is shown anew. */
export interface Answer {
  kind: AnswerKind;
}

export interface Notices {
  error: string;
  success: string;
  /** The last action's answer, for the notice lines to bring into view; null before any. */
  answered: Answer | null;
  /** A load's texts: shown in place, the page is not moved. */
  setError: (text: string) => void;
  setSuccess: (text: string) => void;
  /** The outcome of the user's action: shown and brought into view. */
  answerError: (text: string) => void;
  answerSuccess: (text: string) => void;
}

export function useNotices(initialSuccess = ""): Notices {
  const [error, setError] = useState("");
  const [success, setSuccess] = useState(initialSuccess);
  const [answered, setAnswered] = useState<Answer | null>(null);
  const answerError = useCallback((text: string) => {
    setError(text);
    setAnswered({ kind: "error" });
  }, []);
  const answerSuccess = useCallback((text: string) => {
    setSuccess(text);
    setAnswered({ kind: "success" });
  }, []);
  const setters = useMemo(() => ({ setError, setSuccess, answerError, answerSuccess }), [answerError, answerSuccess]);
  return { error, success, answered, ...setters };
}
