import type { TextareaHTMLAttributes } from "react";
import { useFieldNotes, type FieldProps } from "./fieldNotes";

type TextAreaAttributes = Omit<
  TextareaHTMLAttributes<HTMLTextAreaElement>,
  "value" | "onChange" | "className" | "children"
>;

export interface TextAreaFieldProps extends FieldProps, TextAreaAttributes {
  // Without `value` the field keeps what is typed itself (read from its form by `name`).
  value?: string;
  onChange?: (value: string) => void;
}

/** A labelled text area of several lines. */
export function TextAreaField({ label, hint, error, className, value, onChange, ...area }: TextAreaFieldProps) {
  const { described, notes } = useFieldNotes(hint, error);
  return (
    <label className={className}>
      {label}
      <textarea
        {...area}
        {...described}
        value={value}
        onChange={onChange && ((event) => onChange(event.target.value))}
      />
      {notes}
    </label>
  );
}
