// The service's word lists (generated into api-schema.ts) as a request needs them: a text
// read from an answer or a form goes into a request body only as one of its words.

/** True when `value` is one of `words`. */
export function isWord<T extends string>(words: ReadonlyArray<T>, value: string): value is T {
  return words.some((word) => word === value);
}

/** `value` when it is one of `words`, else `fallback` (the service's own default). */
export function wordOr<T extends string>(words: ReadonlyArray<T>, value: string, fallback: T): T {
  return isWord(words, value) ? value : fallback;
}

/** `value` when it is one of `words`, else nothing: the field is left out of the body. */
export function wordOrNothing<T extends string>(words: ReadonlyArray<T>, value: string): T | undefined {
  return isWord(words, value) ? value : undefined;
}

/** `value` as one of `words`; any other text is a fault of the caller, which offered it. */
export function word<T extends string>(words: ReadonlyArray<T>, value: string): T {
  if (!isWord(words, value)) throw new Error(`"${value}" is not one of ${words.join(", ")}`);
  return value;
}
