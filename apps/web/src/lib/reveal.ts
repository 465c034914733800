// Bringing what answers the user's action into view: the notice of an action's outcome, a
// panel the action opened. Only the user's own action moves the page; loads never do.

/**
 * Scrolls the window the least that shows `element`, or not at all when it is in view whole.
 * An element taller than the window shows from its top, where its heading is. Its scroll
 * margin (the stylesheet's) keeps it clear of the sticky top bar.
 */
export function bringIntoView(element: Element | null): void {
  if (!element) return;
  const { top, bottom } = element.getBoundingClientRect();
  const margin = Number.parseFloat(getComputedStyle(element).scrollMarginTop) || 0;
  const height = window.innerHeight;
  if (top >= margin && bottom <= height) return;
  element.scrollIntoView({ block: bottom - top <= height - margin ? "nearest" : "start" });
}
