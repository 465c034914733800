import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { onValue } from "./form";
import { paletteMatches, type PaletteAction } from "./frame/navigation";

interface CommandPaletteProps {
  open: boolean;
  // Every action of the frame; the palette offers those `role` may run.
  actions: readonly PaletteAction[];
  role: string | undefined;
  onClose: () => void;
  onChoose: (path: string) => void;
}

const FOCUSABLE = "input, button:not([disabled])";

/**
 * The "Command search" dialog: finds the pages and actions `role` may open. It keeps focus
 * inside while open and gives it back to where it was when it closes.
 */
export function CommandPalette({ open, actions: offered, role, onClose, onChoose }: CommandPaletteProps) {
  const [search, setSearch] = useState("");
  const field = useRef<HTMLInputElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  useEffect(() => {
    close.current = onClose;
  });

  useEffect(() => {
    if (!open) return;
    const returnTo = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    setSearch("");
    const focusTimer = window.setTimeout(() => field.current?.focus(), 25);
    const closeOnEscape = (event: globalThis.KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        close.current();
      }
    };
    document.addEventListener("keydown", closeOnEscape);
    return () => {
      window.clearTimeout(focusTimer);
      document.removeEventListener("keydown", closeOnEscape);
      returnTo?.focus();
    };
  }, [open]);

  if (!open) return null;
  const actions = paletteMatches(offered, role, search);

  const choose = (path: string) => {
    onClose();
    onChoose(path);
  };

  // Tab and Shift+Tab cycle through the dialog's own controls.
  const keepFocusInside = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== "Tab" || !panel.current) return;
    const controls = Array.from(panel.current.querySelectorAll<HTMLElement>(FOCUSABLE));
    if (controls.length === 0) return;
    const first = controls[0];
    const last = controls[controls.length - 1];
    const inside = panel.current.contains(document.activeElement);
    if (event.shiftKey && (document.activeElement === first || !inside)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && (document.activeElement === last || !inside)) {
      event.preventDefault();
      first.focus();
    }
  };

  return (
    <div
      className="command-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        ref={panel}
        className="command-palette"
        role="dialog"
        aria-modal="true"
        aria-label="Command search"
        onKeyDown={keepFocusInside}
      >
        <div className="command-search-row">
          <span aria-hidden="true">⌕</span>
          <input
            ref={field}
            type="search"
            value={search}
            onChange={onValue(setSearch)}
            onKeyDown={(event) => {
              if (event.key === "Enter" && actions.length > 0) {
                event.preventDefault();
                choose(actions[0].path);
              }
            }}
            placeholder="Search pages and actions…"
            aria-label="Search pages and actions"
            autoComplete="off"
          />
          <kbd>Esc</kbd>
        </div>
        <div className="command-results">
          {actions.length === 0 ? (
            <p className="command-empty">No matching command.</p>
          ) : (
            actions.map((action) => (
              <button type="button" key={action.path} onClick={() => choose(action.path)}>
                <span className="command-icon" aria-hidden="true">
                  {action.icon}
                </span>
                <span>
                  <strong>{action.label}</strong>
                  <small>{action.description}</small>
                </span>
                <span className="command-arrow" aria-hidden="true">
                  →
                </span>
              </button>
            ))
          )}
        </div>
      </div>
    </div>
  );
}
