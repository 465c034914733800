// Bringing what answers the user's action into view: the notice of an action's outcome, a
// panel the action opened. Only the user's own action moves the page; loads never do.

/** The band of the window, top and bottom, in which the boxes that scroll `element` show it. */
function visibleBand(element: Element): { top: number; bottom: number } {
  let top = 0;
  let bottom = window.innerHeight;
  for (let box = element.parentElement; box && box !== document.body; box = box.parentElement) {
    if (getComputedStyle(box).overflowY === "visible") continue;
    const edges = box.getBoundingClientRect();
    top = Math.max(top, edges.top);
    bottom = Math.min(bottom, edges.bottom);
  }
  return { top, bottom };
}

/**
 * Scrolls the window (and the boxes that scroll `element`, such as a sticky detail panel) the
 * least that shows `element`, or not at all when it is in view whole. An element taller than the
 * window shows from its top, where its heading is. Its scroll margin (the stylesheet's) keeps it
 * clear of the sticky top bar.
 */
export function bringIntoView(element: Element | null): void {
  if (!element) return;
  const { top, bottom } = element.getBoundingClientRect();
  const margin = Number.parseFloat(getComputedStyle(element).scrollMarginTop) || 0;
  const band = visibleBand(element);
  if (top >= Math.max(margin, band.top) && bottom <= band.bottom) return;
  const height = window.innerHeight;
  element.scrollIntoView({ block: bottom - top <= height - margin ? "nearest" : "start" });
}
