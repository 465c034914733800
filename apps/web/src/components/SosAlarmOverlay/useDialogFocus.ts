import { useEffect, type RefObject } from "react";

const FOCUSABLE = "a[href], button:not(:disabled), input:not(:disabled), [tabindex]:not([tabindex='-1'])";

/**
 * Keeps keyboard focus inside `dialog` while `shown`: focus moves into it when it appears, Tab
 * and Shift+Tab wrap around its controls, focus that leaves (or whose control goes) is brought
 * back, and the element
 * that had focus before gets it again when the dialog goes.
 */
export function useDialogFocus(dialog: RefObject<HTMLElement | null>, shown: boolean): void {
  useEffect(() => {
    const element = dialog.current;
    if (!shown || !element) return;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    element.focus();

    const wrap = (event: KeyboardEvent) => {
      if (event.key !== "Tab") return;
      const controls = [...element.querySelectorAll<HTMLElement>(FOCUSABLE)];
      if (controls.length === 0) {
        event.preventDefault();
        return;
      }
      const first = controls[0];
      const last = controls[controls.length - 1];
      const active = document.activeElement;
      if (event.shiftKey && (active === first || active === element)) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && active === last) {
        event.preventDefault();
        first.focus();
      }
    };
    const keepInside = (event: FocusEvent) => {
      if (event.target instanceof Node && !element.contains(event.target)) element.focus();
    };
    // A focused card that goes (resolved) would leave focus on the page behind.
    const lost = new MutationObserver(() => {
      if (!element.contains(document.activeElement)) element.focus();
    });
    lost.observe(element, { childList: true, subtree: true });
    element.addEventListener("keydown", wrap);
    document.addEventListener("focusin", keepInside);
    return () => {
      lost.disconnect();
      element.removeEventListener("keydown", wrap);
      document.removeEventListener("focusin", keepInside);
      if (before?.isConnected) before.focus();
    };
  }, [dialog, shown]);
}
