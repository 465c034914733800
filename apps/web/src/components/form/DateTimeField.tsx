import { TextField, type TextFieldProps } from "./TextField";

export interface DateTimeFieldProps extends Omit<TextFieldProps, "type" | "value"> {
  // What is picked: a local date and time to the minute (the default), a date, or a time.
  kind?: "datetime-local" | "date" | "time";
  value?: string;
}

/** A labelled date, time or date-and-time input; its value is the browser's text form of it. */
export function DateTimeField({ kind = "datetime-local", ...field }: DateTimeFieldProps) {
  return <TextField {...field} type={kind} />;
}
