// Long lists and tables drawn for the rows in view only: thousands of rows cost seconds of style
// and layout each time they are drawn or shown again, the rows in view a few milliseconds.
// Spacers above and below the drawn rows keep the list its full height, so scrolling and the
// scroll bar behave as if every row were there.

import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefCallback } from "react";

/** Lists up to this many rows are drawn whole: cheap enough, and every row stays findable. */
export const WINDOWED_FROM = 200;
// Rows drawn beyond each edge of the view, so that a scroll step never shows an empty band.
const OVERSCAN = 10;
// Rows drawn before the first measurement.
const FIRST_DRAWING = 50;

/** Rows `first` (included) to `last` (excluded) of a list. */
export interface RowRange {
  first: number;
  last: number;
}

/**
 * The rows of a list of `count` rows, `pitch` px from one row's top to the next, that meet the
 * band from `top` to `bottom` (px from the top of row 0), with `overscan` rows more on each side.
 * A band outside the list gives the rows at its nearer end.
 */
export function rowsInBand(count: number, pitch: number, top: number, bottom: number, overscan: number): RowRange {
  const clamp = (row: number) => Math.min(count, Math.max(0, row));
  const first = clamp(Math.floor(top / pitch) - overscan);
  const last = clamp(Math.ceil(Math.max(top, bottom) / pitch) + overscan);
  return { first: Math.min(first, Math.max(0, count - 1)), last: Math.max(last, Math.min(count, first + 1)) };
}

const CLIPPING = new Set(["auto", "scroll", "hidden", "clip"]);

/** The part of the window's height not clipped by a scrolling ancestor of `element` (or itself). */
function visibleBand(element: HTMLElement): { top: number; bottom: number } {
  let top = 0;
  let bottom = window.innerHeight;
  for (let node: HTMLElement | null = element; node && node !== document.documentElement; node = node.parentElement) {
    if (!CLIPPING.has(getComputedStyle(node).overflowY)) continue;
    const box = node.getBoundingClientRect();
    top = Math.max(top, box.top + node.clientTop);
    bottom = Math.min(bottom, box.top + node.clientTop + node.clientHeight);
  }
  return { top, bottom };
}

export interface RowWindow extends RowRange {
  // Heights of the spacers before and after the drawn rows (0: no spacer).
  before: number;
  after: number;
  /** For the element whose children are the rows (and the spacers, marked `data-spacer`). */
  rowsRef: RefCallback<HTMLElement>;
}

/**
 * Which of `count` rows to draw: all of them up to WINDOWED_FROM, else those in view. Rows are
 * taken to be about equally tall; `estimatedPitch` (px from one row's top to the next) serves
 * until drawn rows are measured. It measures after each drawing and on every scroll or resize,
 * and not while the rows are out of sight (a hidden tab keeps its layout untouched).
 */
export function useRowWindow(count: number, estimatedPitch: number): RowWindow {
  const windowed = count > WINDOWED_FROM;
  const [range, setRange] = useState<RowRange>({ first: 0, last: FIRST_DRAWING });
  const [pitch, setPitch] = useState(estimatedPitch);
  const [gap, setGap] = useState(0);
  const element = useRef<HTMLElement | null>(null);
  const inSight = useRef(true);
  // A list that changed since the last measurement draws at least one row, which the next
  // measurement starts from.
  const first = Math.max(0, Math.min(range.first, count - 1));
  const shown = windowed
    ? { first, last: Math.max(Math.min(range.last, count), Math.min(count, first + 1)) }
    : { first: 0, last: count };
  const latest = useRef({ count, shown, pitch });
  latest.current = { count, shown, pitch };

  const measure = useCallback(() => {
    const rows = element.current;
    const { count: total, shown: drawn, pitch: known } = latest.current;
    if (!rows || total <= WINDOWED_FROM || !inSight.current) return;
    const drawnRows = [...rows.children].filter((child) => !child.hasAttribute("data-spacer"));
    if (drawnRows.length === 0) return;
    const firstTop = drawnRows[0].getBoundingClientRect().top;
    const lastTop = drawnRows[drawnRows.length - 1].getBoundingClientRect().top;
    const measured = drawnRows.length > 1 ? (lastTop - firstTop) / (drawnRows.length - 1) : 0;
    const rowPitch = measured > 0 ? measured : known;
    if (measured > 0 && Math.abs(measured - known) > 0.5) setPitch(measured);
    setGap(Number.parseFloat(getComputedStyle(rows).rowGap) || 0);
    const origin = firstTop - drawn.first * rowPitch;
    const band = visibleBand(rows);
    const next = rowsInBand(total, rowPitch, band.top - origin, band.bottom - origin, OVERSCAN);
    setRange((current) => (current.first === next.first && current.last === next.last ? current : next));
  }, []);

  // After every drawing: the rows may have moved or changed height.
  useLayoutEffect(measure);

  useEffect(() => {
    if (!windowed) return;
    let frame = 0;
    const soon = () => {
      if (frame === 0) frame = requestAnimationFrame(() => ((frame = 0), measure()));
    };
    const options = { capture: true, passive: true };
    window.addEventListener("scroll", soon, options);
    window.addEventListener("resize", soon);
    const sight =
      typeof IntersectionObserver === "undefined"
        ? null
        : new IntersectionObserver((entries) => {
            inSight.current = entries[entries.length - 1].isIntersecting;
            soon();
          });
    const rows = element.current;
    if (rows) sight?.observe(rows);
    // A Tab scrolls the list at once but its scroll event waits for a frame: measured on every
    // focus move, the rows after the focused one are drawn before the next key, however many
    // keys come between two frames.
    rows?.addEventListener("focusin", measure);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener("scroll", soon, options);
      window.removeEventListener("resize", soon);
      rows?.removeEventListener("focusin", measure);
      sight?.disconnect();
    };
  }, [windowed, measure]);

  const rowsRef = useCallback((node: HTMLElement | null) => {
    element.current = node;
  }, []);
  const spacer = (rows: number) => (rows > 0 ? Math.max(0, rows * pitch - gap) : 0);
  return { ...shown, before: spacer(shown.first), after: spacer(count - shown.last), rowsRef };
}
