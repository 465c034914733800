import type { ReactNode } from "react";

/** A panel's heading row (`toolbar`): its title, the line under it, and what stands on its right. */
export function PanelToolbar({ title, text, children }: { title: string; text?: ReactNode; children?: ReactNode }) {
  return (
    <div className="toolbar">
      <div>
        <h2>{title}</h2>
        {text ? <p>{text}</p> : null}
      </div>
      {children}
    </div>
  );
}
