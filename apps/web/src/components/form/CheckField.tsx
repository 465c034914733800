import type { InputHTMLAttributes } from "react";
import { useFieldNotes, type FieldProps } from "./fieldNotes";

type CheckAttributes = Omit<
  InputHTMLAttributes<HTMLInputElement>,
  "type" | "checked" | "onChange" | "className" | "children"
>;

export interface CheckFieldProps extends FieldProps, CheckAttributes {
  // Without `checked` the box keeps its state itself (read from its form by `name`).
  checked?: boolean;
  onChange?: (checked: boolean) => void;
}

/** A check box followed by its label (in a `check-label` row unless told another class). */
export function CheckField({
  label,
  hint,
  error,
  className = "check-label",
  checked,
  onChange,
  ...input
}: CheckFieldProps) {
  const { described, notes } = useFieldNotes(hint, error);
  return (
    <label className={className}>
      <input
        {...input}
        {...described}
        type="checkbox"
        checked={checked}
        onChange={onChange && ((event) => onChange(event.target.checked))}
      />
      {label}
      {notes}
    </label>
  );
}
