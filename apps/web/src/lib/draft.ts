// Form fields that the service's answers fill and the user edits. An answer reaches only the
// fields the user has left as they were last filled: what is typed while a save or a reload is
// on its way is never overwritten. A save's answer also reaches the fields still holding what
// the save sent, so they show what the service stored (which may differ from what was sent).

import { useCallback, useMemo, useState } from "react";

export interface Draft<T extends object> {
  /** What the fields hold. */
  values: T;
  /** Each field as last filled from an answer. */
  filled: T;
}

/** Fields just filled from `values`: nothing changed by the user. */
export function draftOf<T extends object>(values: T): Draft<T> {
  return { values, filled: values };
}

function same(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  return typeof a === "object" && typeof b === "object" && JSON.stringify(a) === JSON.stringify(b);
}

/** Whether the user has changed `field` since it was last filled. */
export function isChanged<T extends object>(draft: Draft<T>, field: keyof T): boolean {
  return !same(draft.values[field], draft.filled[field]);
}

/** The user's change of some fields. */
export function editDraft<T extends object>(draft: Draft<T>, changes: Partial<T>): Draft<T> {
  return { ...draft, values: { ...draft.values, ...changes } };
}

/**
 * An answer's values for the fields it names. A field takes its value when the user has not
 * changed it since it was last filled, or when it still holds what a save sent (`sent`, the
 * fields that save's body carried); every other field keeps what the user typed.
 */
export function fillDraft<T extends object>(draft: Draft<T>, answer: Partial<T>, sent: Partial<T> = {}): Draft<T> {
  const values = { ...draft.values };
  const filled = { ...draft.filled };
  for (const field of Object.keys(answer) as Array<keyof T>) {
    const untouched = same(values[field], filled[field]);
    const asSent = field in sent && same(values[field], sent[field]);
    if (untouched || asSent) values[field] = answer[field] as T[keyof T];
    filled[field] = answer[field] as T[keyof T];
  }
  return { values, filled };
}

export interface DraftFields<T extends object> {
  /** What the fields hold; null until the first fill. */
  values: T | null;
  /** The fields as last filled; null until the first fill. */
  filled: T | null;
  edit: (changes: Partial<T>) => void;
  /** A reload's answer (see fillDraft); the first fill takes every field. */
  fill: (answer: Partial<T>) => void;
  /** A save's answer to a body that carried `sent`. */
  saved: (sent: Partial<T>, answer: Partial<T>) => void;
  /** Fields of another record: every field takes `values`, whatever was typed. */
  reset: (values: T | null) => void;
}

/**
 * A form's fields that follow `source`, the fields as the latest answer the page holds fills
 * them: each change of it fills the fields the user has not changed (fillDraft). For a form
 * shown only once its answer is there.
 */
export function useFollowingDraft<T extends object>(source: T): DraftFields<T> & { values: T; filled: T } {
  const draft = useDraft(source);
  const signature = JSON.stringify(source);
  const [shown, setShown] = useState(signature);
  if (shown !== signature) {
    setShown(signature);
    draft.fill(source);
  }
  return draft as DraftFields<T> & { values: T; filled: T };
}

/** The state of one form's fields, filled by answers as fillDraft says. */
export function useDraft<T extends object>(initial: T | null = null): DraftFields<T> {
  const [draft, setDraft] = useState<Draft<T> | null>(() => (initial ? draftOf(initial) : null));
  const edit = useCallback((changes: Partial<T>) => setDraft((held) => (held ? editDraft(held, changes) : held)), []);
  const saved = useCallback(
    (sent: Partial<T>, answer: Partial<T>) =>
      setDraft((held) => (held ? fillDraft(held, answer, sent) : draftOf(answer as T))),
    [],
  );
  const fill = useCallback((answer: Partial<T>) => saved({}, answer), [saved]);
  const reset = useCallback((values: T | null) => setDraft(values ? draftOf(values) : null), []);
  const actions = useMemo(() => ({ edit, fill, saved, reset }), [edit, fill, saved, reset]);
  return { values: draft?.values ?? null, filled: draft?.filled ?? null, ...actions };
}
