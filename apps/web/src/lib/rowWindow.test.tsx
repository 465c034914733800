import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { WindowedList } from "../components/WindowedRows";
import { rowsInBand, WINDOWED_FROM } from "./rowWindow";

describe("rowsInBand", () => {
  it.each([
    // count, pitch, top, bottom, overscan, first, last
    ["the band at the list's top", 1000, 40, 0, 400, 0, 0, 10],
    ["a band cutting rows at both edges", 1000, 40, 390, 810, 0, 9, 21],
    ["overscan on both sides", 1000, 40, 400, 800, 5, 5, 25],
    ["overscan clipped at the list's top", 1000, 40, 40, 200, 5, 0, 10],
    ["the band at the list's end", 1000, 40, 39_600, 40_000, 10, 980, 1000],
    ["a band below the list: its last row", 1000, 40, 90_000, 90_400, 0, 999, 1000],
    ["a band above the list: its first row", 1000, 40, -900, -500, 0, 0, 1],
    ["an empty band: the row it meets", 1000, 40, 420, 420, 0, 10, 11],
    ["a fractional pitch", 500, 56.5, 565, 1130, 0, 10, 20],
    ["no rows", 0, 40, 0, 400, 10, 0, 0],
  ])("%s", (_, count, pitch, top, bottom, overscan, first, last) => {
    expect(rowsInBand(count, pitch, top, bottom, overscan)).toEqual({ first, last });
  });
});

// A scrolling list 400 px tall whose top sits 100 px down the window, and rows 40 px apart: the
// layout jsdom does not do, answered from each row's place.
const LIST_TOP = 100;
const LIST_HEIGHT = 400;
const PITCH = 40;

function box(top: number, height: number): DOMRect {
  return { top, bottom: top + height, left: 0, right: 300, width: 300, height, x: 0, y: top, toJSON: () => ({}) };
}

let listElement: HTMLElement | null = null;

beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
    return this.classList.contains("test-list") ? LIST_HEIGHT : 0;
  });
  vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
    const row = this.getAttribute("data-row");
    if (this.classList.contains("test-list")) return box(LIST_TOP, LIST_HEIGHT);
    if (row === null) return box(0, 0);
    return box(LIST_TOP - (listElement?.scrollTop ?? 0) + Number(row) * PITCH, PITCH - 4);
  });
});

afterEach(() => {
  vi.restoreAllMocks();
  listElement = null;
});

const numbers = (count: number) => Array.from({ length: count }, (_, index) => index);

function List({ rows }: { rows: number[] }) {
  return (
    <div
      style={{ overflowY: "auto", height: LIST_HEIGHT }}
      className="test-list"
      ref={(node) => void (listElement = node)}
    >
      <WindowedList
        className="rows"
        rows={rows}
        pitch={PITCH}
        row={(row) => (
          <p key={row} data-row={row}>
            Row {row}
          </p>
        )}
      />
    </div>
  );
}

// The list scrolled to `top`, and the frame after its scroll event.
async function scrollTo(top: number) {
  await act(async () => {
    listElement!.scrollTop = top;
    listElement!.dispatchEvent(new Event("scroll"));
    await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
  });
}

const drawnRows = (container: HTMLElement) =>
  [...container.querySelectorAll("[data-row]")].map((row) => Number(row.getAttribute("data-row")));
const spacers = (container: HTMLElement) =>
  [...container.querySelectorAll<HTMLElement>("[data-spacer]")].map((spacer) => spacer.style.height);

describe("WindowedList", () => {
  it(`draws every row of a list of ${WINDOWED_FROM}, without spacers`, () => {
    const { container } = render(<List rows={numbers(WINDOWED_FROM)} />);
    expect(drawnRows(container)).toEqual(numbers(WINDOWED_FROM));
    expect(spacers(container)).toEqual([]);
  });

  it("draws the rows in the list's view of a longer list, a spacer standing for the rest", () => {
    const { container } = render(<List rows={numbers(WINDOWED_FROM + 1)} />);
    // 10 rows in view and 10 beyond its lower edge.
    expect(drawnRows(container)).toEqual(numbers(20));
    expect(spacers(container)).toEqual([`${(WINDOWED_FROM + 1 - 20) * PITCH}px`]);
  });

  it("draws the rows scrolled into view, spacers keeping the list its full height", async () => {
    const { container } = render(<List rows={numbers(3000)} />);
    await scrollTo(1000 * PITCH + 20);
    // Rows 1000 to 1010 meet the view (the first and the last in part), with 10 more each side.
    expect(drawnRows(container)).toEqual(numbers(31).map((offset) => 990 + offset));
    expect(spacers(container)).toEqual([`${990 * PITCH}px`, `${(3000 - 1021) * PITCH}px`]);

    await scrollTo(3000 * PITCH - LIST_HEIGHT);
    expect(drawnRows(container).slice(-1)).toEqual([2999]);
    expect(spacers(container)).toHaveLength(1);
  });

  it("draws the last rows of a list shortened below the rows drawn, then those in view", async () => {
    const { container, rerender } = render(<List rows={numbers(3000)} />);
    await scrollTo(2900 * PITCH);
    rerender(<List rows={numbers(400)} />);
    expect(drawnRows(container).slice(-1)).toEqual([399]);
    // The browser moves the view to the shorter list's end, and says so.
    await scrollTo(400 * PITCH - LIST_HEIGHT);
    expect(drawnRows(container)).toEqual(numbers(20).map((offset) => 380 + offset));
    expect(spacers(container)).toEqual([`${380 * PITCH}px`]);
  });

  it("draws the rows after a focused one at once, before the frame of the scroll it caused", () => {
    const { container } = render(<List rows={numbers(3000)} />);
    // Keys faster than frames: each focus move scrolls its row into view, and no scroll event
    // comes until the next frame. After 15 moves from row 0, rows up to 10 beyond row 15's
    // view are there to move on to.
    for (let row = 1; row <= 15; row += 1) {
      act(() => {
        const target = container.querySelector<HTMLElement>(`[data-row="${row}"]`)!;
        listElement!.scrollTop = Math.max(0, (row + 1) * PITCH - LIST_HEIGHT);
        target.dispatchEvent(new FocusEvent("focusin", { bubbles: true }));
      });
    }
    expect(drawnRows(container).slice(-1)).toEqual([15 + 10]);
  });
});
