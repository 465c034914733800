import { Fragment } from "react";

/** A `<dl>` of term and value pairs, in the order given (terms are the keys: each once). */
export function DefinitionList({ rows }: { rows: ReadonlyArray<readonly [string, string]> }) {
  return (
    <dl>
      {rows.map(([term, value]) => (
        <Fragment key={term}>
          <dt>{term}</dt>
          <dd>{value}</dd>
        </Fragment>
      ))}
    </dl>
  );
}
