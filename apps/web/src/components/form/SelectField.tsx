import type { ReactNode, SelectHTMLAttributes } from "react";
import { useFieldNotes, type FieldProps } from "./fieldNotes";

/** A choice: its value shown as it is, or a value with the text shown for it. */
export type Choice = string | number | readonly [value: string | number, text: string];

type SelectAttributes = Omit<
  SelectHTMLAttributes<HTMLSelectElement>,
  "value" | "onChange" | "className" | "children" | "multiple"
>;

interface ChoicesProps {
  // Choices after `children` (the fixed first choices, "All sites" and the like).
  choices?: readonly Choice[];
  children?: ReactNode;
}

export interface SelectFieldProps extends FieldProps, SelectAttributes, ChoicesProps {
  // Without `value` the field keeps its choice itself (read from its form by `name`).
  value?: string | number;
  onChange?: (value: string) => void;
}

export interface SelectManyFieldProps extends FieldProps, SelectAttributes, ChoicesProps {
  value: readonly string[];
  onChange: (values: string[]) => void;
}

function Options({ choices = [], children }: ChoicesProps) {
  return (
    <>
      {children}
      {choices.map((choice) => {
        const [value, text] = typeof choice === "object" ? choice : [choice, String(choice)];
        return (
          <option key={value} value={value}>
            {text}
          </option>
        );
      })}
    </>
  );
}

/** A labelled drop-down list of one choice. */
export function SelectField({
  label,
  hint,
  error,
  className,
  value,
  onChange,
  choices,
  children,
  ...select
}: SelectFieldProps) {
  const { described, notes } = useFieldNotes(hint, error);
  return (
    <label className={className}>
      {label}
      <select {...select} {...described} value={value} onChange={onChange && ((event) => onChange(event.target.value))}>
        <Options choices={choices}>{children}</Options>
      </select>
      {notes}
    </label>
  );
}

/** A labelled list of several choices at once. */
export function SelectManyField(props: SelectManyFieldProps) {
  const { label, hint, error, className, value, onChange, choices, children, ...select } = props;
  const { described, notes } = useFieldNotes(hint, error);
  return (
    <label className={className}>
      {label}
      <select
        {...select}
        {...described}
        multiple
        value={[...value]}
        onChange={(event) => onChange(Array.from(event.target.selectedOptions, (option) => option.value))}
      >
        <Options choices={choices}>{children}</Options>
      </select>
      {notes}
    </label>
  );
}
