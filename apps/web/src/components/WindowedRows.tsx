import type { ReactNode } from "react";
import { useRowWindow, type RowWindow } from "../lib/rowWindow";

interface WindowedProps<Row> {
  rows: readonly Row[];
  // About the distance from one row's top to the next, in px, until drawn rows are measured.
  pitch: number;
  // Draws one row, with its own key; `index` is its place in `rows`.
  row: (item: Row, index: number) => ReactNode;
}

// The drawn rows between the spacers that stand for the others.
function drawnRows<Row>(drawn: RowWindow, { rows, row }: WindowedProps<Row>, spacer: (height: number) => ReactNode) {
  return (
    <>
      {drawn.before > 0 ? spacer(drawn.before) : null}
      {rows.slice(drawn.first, drawn.last).map((item, offset) => row(item, drawn.first + offset))}
      {drawn.after > 0 ? spacer(drawn.after) : null}
    </>
  );
}

/**
 * A table body of many rows, the rows in view drawn (useRowWindow). Each row gives its place in
 * the table (`aria-rowindex`, the header row being 1) for the table's `aria-rowcount`.
 */
export function WindowedTableBody<Row>(props: WindowedProps<Row> & { columns: number }) {
  const drawn = useRowWindow(props.rows.length, props.pitch);
  return (
    <tbody ref={drawn.rowsRef}>
      {drawnRows(drawn, props, (height) => (
        <tr data-spacer aria-hidden="true">
          <td colSpan={props.columns} style={{ height, padding: 0, border: 0 }} />
        </tr>
      ))}
    </tbody>
  );
}

/** A block of many rows (`className` lays them out), the rows in view drawn (useRowWindow). */
export function WindowedList<Row>(props: WindowedProps<Row> & { className: string }) {
  const drawn = useRowWindow(props.rows.length, props.pitch);
  return (
    <div className={props.className} ref={drawn.rowsRef}>
      {drawnRows(drawn, props, (height) => (
        <div data-spacer aria-hidden="true" style={{ height, flex: "none" }} />
      ))}
    </div>
  );
}
