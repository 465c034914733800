import type { ReactNode } from "react";
import { PageNotices } from "../../components/Notice";
import { PageHeader } from "../../components/PageHeader";

interface AdminLayoutProps {
  title: string;
  description: string;
  error: string;
  success: string;
  onRefresh: () => void;
  // The directory panel, the editor panel beside it and the create panel below them.
  directory: ReactNode;
  editor: ReactNode;
  create: ReactNode;
}

/** The layout the three administration pages share. */
export function AdminLayout({ title, description, error, success, onRefresh, directory, editor, create }: AdminLayoutProps) {
  return (
    <>
      <PageHeader
        eyebrow="ADMINISTRATION"
        title={title}
        description={description}
        actions={
          <button type="button" className="secondary" onClick={onRefresh}>
            Refresh
          </button>
        }
      />
      <PageNotices error={error} success={success} />
      <section className="grid admin-management-layout">
        {directory}
        {editor}
      </section>
      {create}
    </>
  );
}
