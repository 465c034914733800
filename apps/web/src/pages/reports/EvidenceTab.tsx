import type { ChangeEvent } from "react";
import { EmptyState } from "../../components/EmptyState";
import type { EvidenceOut } from "../../lib/records";
import { EVIDENCE_ACCEPT } from "./evidence";
import { EvidenceCard } from "./EvidenceCard";

interface EvidenceTabProps {
  reportId: string;
  evidence: readonly EvidenceOut[];
  canAdd: boolean;
  canRemove: boolean;
  onAdd: (files: File[]) => void;
  onRemoved: () => void;
}

/** The evidence cards and, for editors, "Add evidence". */
export function EvidenceTab({ reportId, evidence, canAdd, canRemove, onAdd, onRemoved }: EvidenceTabProps) {
  const add = (event: ChangeEvent<HTMLInputElement>) => {
    const files = Array.from(event.target.files ?? []);
    // Emptied at once, so that the same file can be chosen again.
    event.target.value = "";
    if (files.length > 0) onAdd(files);
  };
  return (
    <section className="panel" aria-labelledby="evidence-title">
      <div className="toolbar">
        <div>
          <h2 id="evidence-title">Photo and file evidence</h2>
          <p>
            Authenticated evidence remains attached to the report and is included in detailed exports when supported.
          </p>
        </div>
        {canAdd ? (
          <label className="secondary file-button">
            Add evidence
            <input type="file" multiple accept={EVIDENCE_ACCEPT} onChange={add} />
          </label>
        ) : null}
      </div>
      <div className="evidence-grid">
        {evidence.length === 0 ? (
          <EmptyState
            title="No evidence attached"
            text="Add photographs or supporting files from the workflow tab."
            className="full-width"
          />
        ) : (
          evidence.map((item) => (
            <EvidenceCard
              key={item.id}
              reportId={reportId}
              evidence={item}
              canRemove={canRemove}
              onRemoved={onRemoved}
            />
          ))
        )}
      </div>
    </section>
  );
}
