import { useEffect, useState } from "react";
import { apiJson, failureText } from "../../lib/api";
import { useRealtime } from "../../lib/realtime";
import type { ReportOut } from "../../lib/records";
import { EVENT_RELOAD_SPACING_MS, useReload } from "../../lib/reload";

export const REPORT_LIST_PATH = "/reports?limit=1000";

/**
 * The newest 1,000 reports the user may see, loaded on mounting, on `reload` and on every
 * realtime message (the greeting too). A failed load shows `fallback` unless it carries a
 * message, and keeps the list shown.
 */
export function useReportList(fallback: string) {
  const [reports, setReports] = useState<ReportOut[]>([]);
  const [error, setError] = useState("");
  const { reload } = useReload(
    async () => {
      setError("");
      try {
        const list = await apiJson<ReportOut[]>(REPORT_LIST_PATH);
        return () => setReports(list);
      } catch (failure) {
        return () => setError(failureText(failure, fallback));
      }
    },
    { spacingMs: EVENT_RELOAD_SPACING_MS },
  );
  useEffect(() => {
    void reload();
  }, [reload]);
  useRealtime(() => void reload());
  return { reports, error, setError, reload };
}
