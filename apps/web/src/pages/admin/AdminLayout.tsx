import type { ReactNode } from "react";
import { PageNotices } from "../../components/Notice";
import { PageHeader } from "../../components/PageHeader";
import type { Notices } from "../../lib/notices";

interface AdminLayoutProps {
  title: string;
  description: string;
  notices: Pick<Notices, "error" | "success" | "answered">;
  onRefresh: () => void;
  // The directory panel, the editor panel beside it and the create panel below them.
  directory: ReactNode;
  editor: ReactNode;
  create: ReactNode;
}

/** The layout the three administration pages share. */
export function AdminLayout({ title, description, notices, onRefresh, directory, editor, create }: AdminLayoutProps) {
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
      <PageNotices error={notices.error} success={notices.success} answered={notices.answered} />
      <section className="grid admin-management-layout">
        {directory}
        {editor}
      </section>
      {create}
    </>
  );
}
