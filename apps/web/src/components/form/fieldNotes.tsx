import { useId, type ReactNode } from "react";

/** What a field's control says of its notes, and the notes themselves. */
export interface FieldNotes {
  described: { "aria-describedby"?: string; "aria-invalid"?: true };
  notes: ReactNode;
}

/**
 * A field's hint and error, each shown under its control when given and tied to it as its
 * description; an error also marks the control invalid and is announced when it appears.
 */
export function useFieldNotes(hint: ReactNode | undefined, error: string | undefined): FieldNotes {
  const id = useId();
  const hintId = hint ? `${id}hint` : undefined;
  const errorId = error ? `${id}error` : undefined;
  const describedBy = [hintId, errorId].filter(Boolean).join(" ");
  return {
    described: {
      ...(describedBy ? { "aria-describedby": describedBy } : {}),
      ...(error ? { "aria-invalid": true } : {}),
    },
    notes: (
      <>
        {hint ? <small id={hintId}>{hint}</small> : null}
        {error ? (
          <small id={errorId} className="error-text" role="alert">
            {error}
          </small>
        ) : null}
      </>
    ),
  };
}

/** What every field takes besides its control's own attributes. */
export interface FieldProps {
  label: ReactNode;
  hint?: ReactNode;
  error?: string;
  // The classes of the field's label (its place in the form's grid).
  className?: string;
}
