// Evidence uploads, shared by the report form and the report detail page.

import { apiJson, apiPath } from "../../lib/api";
import type { EvidenceOut } from "../../lib/records";

// What the file pickers offer; the service decides on the extension.
export const EVIDENCE_ACCEPT = "image/png,image/jpeg,image/webp,application/pdf,.doc,.docx,.txt,.csv";
export const MAX_EVIDENCE_FILES = 5;
export const MAX_EVIDENCE_BYTES = 10_485_760;

/** Every file in one multipart request, each as a part named `files`. */
export function evidenceBody(files: readonly File[]): FormData {
  const body = new FormData();
  for (const file of files) body.append("files", file, file.name);
  return body;
}

/** One upload of all `files` to the report. */
export function uploadEvidence(reportId: string, files: readonly File[]): Promise<EvidenceOut[]> {
  return apiJson<EvidenceOut[]>(apiPath`/reports/${reportId}/evidence`, { method: "POST", body: evidenceBody(files) });
}
