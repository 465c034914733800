import type { WindowForm } from "./shiftRequest";

/** Sets one field of the window form. */
export type FormChange = <Key extends keyof WindowForm>(key: Key, value: WindowForm[Key]) => void;
