import { useLayoutEffect, useRef, type ReactNode } from "react";
import type { Answer } from "../lib/notices";
import { bringIntoView } from "../lib/reveal";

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
 * the others politely. Each new `reveal` (the answer of an action that this line shows) brings
 * the line into view.
 */
export function Notice({
  kind,
  text,
  reveal = null,
  children,
}: {
  kind: NoticeKind;
  text: string | null | undefined;
  reveal?: Answer | null;
  children?: ReactNode;
}) {
  const line = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    if (reveal) bringIntoView(line.current);
  }, [reveal]);
  if (!text) return null;
  return (
    <div ref={line} className={CLASS_NAMES[kind]} role={kind === "error" ? "alert" : "status"}>
      {children ?? text}
    </div>
  );
}

/** Which of a page's lines shows `answered`: the line of its kind, or none. */
export function revealOf(answered: Answer | null | undefined, kind: "error" | "success"): Answer | null {
  return answered?.kind === kind ? answered : null;
}

/** A page's error and success notices, in that order; the one answering an action comes into view. */
export function PageNotices({
  error,
  success,
  answered = null,
}: {
  error?: string;
  success?: string;
  answered?: Answer | null;
}) {
  return (
    <>
      <Notice kind="error" text={error} reveal={revealOf(answered, "error")} />
      <Notice kind="success" text={success} reveal={revealOf(answered, "success")} />
    </>
  );
}
