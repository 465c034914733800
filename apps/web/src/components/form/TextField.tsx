import type { InputHTMLAttributes } from "react";
import { useFieldNotes, type FieldProps } from "./fieldNotes";

type InputAttributes = Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "className" | "children">;

export interface TextFieldProps extends FieldProps, InputAttributes {
  // Without `value` the field keeps what is typed itself (read from its form by `name`).
  value?: string | number;
  onChange?: (value: string) => void;
}

/** A labelled input of one line (text, e-mail, password, number, search…). */
export function TextField({ label, hint, error, className, value, onChange, ...input }: TextFieldProps) {
  const { described, notes } = useFieldNotes(hint, error);
  return (
    <label className={className}>
      {label}
      <input {...input} {...described} value={value} onChange={onChange && ((event) => onChange(event.target.value))} />
      {notes}
    </label>
  );
}
