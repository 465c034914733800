import type { FormEvent, ReactNode } from "react";
import { EmptyState } from "../../components/EmptyState";
import { PanelToolbar } from "../../components/PanelToolbar";

interface EditorPanelProps {
  title: string;
  text?: string;
  // The editor of the selected record; none while nothing is selected, when `empty` shows.
  children: ReactNode | null;
  empty: { title: string; text: string };
}

/** The editor beside an administration page's directory. */
export function EditorPanel({ title, text, children, empty }: EditorPanelProps) {
  return (
    <div className="panel admin-editor">
      <PanelToolbar title={title} text={text} />
      {children ?? <EmptyState title={empty.title} text={empty.text} />}
    </div>
  );
}

interface CreatePanelProps {
  title: string;
  text: string;
  onSubmit: () => void;
  // The create form's fields and buttons.
  children: ReactNode;
}

/** The create form below an administration page's directory and editor. */
export function CreatePanel({ title, text, onSubmit, children }: CreatePanelProps) {
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSubmit();
  };
  return (
    <section className="panel create-admin-panel">
      <PanelToolbar title={title} text={text} />
      <form className="form form-grid" onSubmit={submit}>
        {children}
      </form>
    </section>
  );
}
