import type { ChangeEvent, Dispatch, SetStateAction } from "react";

// The keys of `T` whose values are of type `V`.
type KeysOf<T, V> = { [K in keyof T]-?: T[K] extends V ? K : never }[keyof T];

/** The props that tie fields to one record of values: its value and the change of it. */
export interface FieldBinding<T> {
  text: (key: KeysOf<T, string>) => { value: string; onChange: (value: string) => void };
  check: (key: KeysOf<T, boolean>) => { checked: boolean; onChange: (checked: boolean) => void };
  // A choice among numbers (a risk level): shown as its text, kept as a number.
  number: (key: KeysOf<T, number>) => { value: number; onChange: (value: string) => void };
}

/** Binds fields to `values`: each field shows its key's value and hands `edit` its change. */
export function bindFields<T extends object>(values: T, edit: (changes: Partial<T>) => void): FieldBinding<T> {
  const change = (key: keyof T, value: unknown) => edit({ [key]: value } as Partial<T>);
  return {
    text: (key) => ({ value: values[key] as string, onChange: (value) => change(key, value) }),
    check: (key) => ({ checked: values[key] as boolean, onChange: (checked) => change(key, checked) }),
    number: (key) => ({ value: values[key] as number, onChange: (value) => change(key, Number(value)) }),
  };
}

/** The change handler of a control outside the field components that hands on its value. */
export function onValue(use: (value: string) => void) {
  return (event: ChangeEvent<HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement>) => use(event.target.value);
}

/** The change handler of a file picker that hands on the files picked (none when it is cleared). */
export function onFiles(use: (files: File[]) => void) {
  return (event: ChangeEvent<HTMLInputElement>) => use(Array.from(event.target.files ?? []));
}

/** The `edit` of a record held in React state: each change is merged into the record held. */
export function editing<T extends object>(set: Dispatch<SetStateAction<T>>): (changes: Partial<T>) => void {
  return (changes) => set((held) => ({ ...held, ...changes }));
}
