import type { ReactNode } from "react";

export type NoticeKind = "error" | "success" | "warning" | "info";

const CLASS_NAMES: Record<NoticeKind, string> = {
  error: "error notice",
  success: "success notice",
  warning: "warning-notice notice",
  info: "info-notice notice",
};

/**
 * One message line above a page's content; nothing when `text` is empty. `children`, when
 * given, are shown in place of `text` (a line with a bold lead). Errors are announced at once,
 * the others politely.
 */
export function Notice({
  kind,
  text,
  children,
}: {
  kind: NoticeKind;
  text: string | null | undefined;
  children?: ReactNode;
}) {
  if (!text) return null;
  return (
    <div className={CLASS_NAMES[kind]} role={kind === "error" ? "alert" : "status"}>
      {children ?? text}
    </div>
  );
}

/** A page's error and success notices, in that order. */
export function PageNotices({ error, success }: { error?: string; success?: string }) {
  return (
    <>
      <Notice kind="error" text={error} />
      <Notice kind="success" text={success} />
    </>
  );
}
