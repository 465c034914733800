import { useRef, type KeyboardEvent, type ReactNode } from "react";

export interface Tab<Key extends string> {
  key: Key;
  label: ReactNode;
}

interface TabRowProps<Key extends string> {
  // The row's classes ("workspace-tabs", "tab-row roster-tabs", "report-tabs"…).
  className: string;
  // The row's name for assistive technology.
  label: string;
  tabs: readonly Tab<Key>[];
  active: Key;
  onChoose: (key: Key) => void;
}

/**
 * A page's row of tab buttons, the open one with class `active`. Every tab is reached by Tab;
 * the arrow keys, Home and End move between them too.
 */
export function TabRow<Key extends string>({ className, label, tabs, active, onChoose }: TabRowProps<Key>) {
  const row = useRef<HTMLDivElement>(null);
  const moveFocus = (event: KeyboardEvent<HTMLButtonElement>, index: number) => {
    const last = tabs.length - 1;
    const target =
      event.key === "ArrowRight"
        ? index === last
          ? 0
          : index + 1
        : event.key === "ArrowLeft"
          ? index === 0
            ? last
            : index - 1
          : event.key === "Home"
            ? 0
            : event.key === "End"
              ? last
              : null;
    if (target === null) return;
    event.preventDefault();
    row.current?.querySelectorAll<HTMLButtonElement>("[role='tab']")[target]?.focus();
  };
  return (
    <div className={className} role="tablist" aria-label={label} ref={row}>
      {tabs.map((tab, index) => (
        <button
          key={tab.key}
          type="button"
          role="tab"
          aria-selected={tab.key === active}
          className={tab.key === active ? "active" : undefined}
          onClick={() => onChoose(tab.key)}
          onKeyDown={(event) => moveFocus(event, index)}
        >
          {tab.label}
        </button>
      ))}
    </div>
  );
}

/**
 * One tab's panel, kept laid out while another tab is open (class `tab-panel`): showing it again
 * costs a frame, not the style and layout of everything in it. Hidden, it takes no room, and
 * nothing in it is shown, focused, found or read out.
 */
export function TabPanel({ label, shown, children }: { label: string; shown: boolean; children: ReactNode }) {
  return (
    <div
      role="tabpanel"
      aria-label={label}
      className="tab-panel"
      hidden={!shown}
      aria-hidden={shown ? undefined : true}
    >
      {children}
    </div>
  );
}
