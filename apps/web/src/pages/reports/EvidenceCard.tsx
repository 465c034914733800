import { useEffect, useState } from "react";
import { apiDownload, apiJson, apiPath, failureText, saveDownload } from "../../lib/api";
import { localDateTimeText } from "../../lib/localTime";
import type { EvidenceOut } from "../../lib/records";
import { extensionLabel, removeQuestion } from "./reportDetail";

interface EvidenceCardProps {
  reportId: string;
  evidence: EvidenceOut;
  canRemove: boolean;
  onRemoved: () => void;
}

/** One evidence item: its preview or extension, its name and time, "Download" and "Remove". */
export function EvidenceCard({ reportId, evidence, canRemove, onRemoved }: EvidenceCardProps) {
  const [error, setError] = useState("");
  const image = evidence.content_type.startsWith("image/");
  const filePath = apiPath`/reports/${reportId}/evidence/${evidence.id}`;
  const [picture, setPicture] = useState<string | null>(null);

  // The picture of an image item, fetched once; its object address is released on unmount.
  useEffect(() => {
    if (!image) return;
    let live = true;
    let address: string | null = null;
    apiDownload(`${filePath}?inline=true`).then(
      (answer) => {
        if (!live) return;
        address = URL.createObjectURL(answer.bytes);
        setPicture(address);
      },
      (failure: unknown) => {
        if (live) setError(failureText(failure, "Preview unavailable"));
      },
    );
    return () => {
      live = false;
      if (address !== null) URL.revokeObjectURL(address);
    };
  }, [filePath, image]);

  const download = async () => {
    try {
      const answer = await apiDownload(filePath);
      saveDownload(answer.bytes, evidence.original_name || answer.filename);
    } catch (failure) {
      setError(failureText(failure, "Download failed"));
    }
  };

  const remove = async () => {
    if (!window.confirm(removeQuestion(evidence.original_name))) return;
    try {
      await apiJson(filePath, { method: "DELETE" });
      onRemoved();
    } catch (failure) {
      setError(failureText(failure, "Unable to remove evidence"));
    }
  };

  return (
    <article className="evidence-card">
      {image ? (
        picture !== null ? (
          <img className="evidence-preview" src={picture} alt={evidence.original_name} />
        ) : (
          <div className="evidence-preview">{error || "Loading preview…"}</div>
        )
      ) : (
        <div className="file-preview">
          <strong>{extensionLabel(evidence.original_name)}</strong>
          <span>Supporting file</span>
        </div>
      )}
      <div className="evidence-meta">
        <strong>{evidence.original_name}</strong>
        <p>
          {evidence.content_type} · Added {localDateTimeText(evidence.uploaded_at)}
        </p>
        {!image && error ? <p className="error-text">{error}</p> : null}
        <div className="buttonrow">
          <button type="button" className="secondary compact" onClick={() => void download()}>
            Download
          </button>
          {canRemove ? (
            <button type="button" className="danger-button compact" onClick={() => void remove()}>
              Remove
            </button>
          ) : null}
        </div>
      </div>
    </article>
  );
}
