// The report form's rules: category, type, SOP and risk; the evidence checks; the create request.

import { dateInputToUtcMidnight, localInputToUtc } from "../../lib/localTime";
import type { CategoryOut, ReportCreate } from "../../lib/records";
import { splitRecipients } from "../../lib/recipients";
import { MAX_EVIDENCE_BYTES, MAX_EVIDENCE_FILES } from "./evidence";

export const DEFAULT_RISK = 3;
export const RISK_LEVELS = [
  [1, "1 · Minimal"],
  [2, "2 · Low"],
  [3, "3 · Moderate"],
  [4, "4 · High"],
  [5, "5 · Critical"],
] as const;

/** The four choices the form holds itself. */
export interface Classification {
  category: string;
  subcategory: string;
  sop: string;
  risk: number;
}

export const EMPTY_CLASSIFICATION: Classification = { category: "", subcategory: "", sop: "", risk: DEFAULT_RISK };

type Definition = Pick<CategoryOut, "category" | "subcategory" | "sop" | "default_risk">;

function fromDefinition(definition: Definition): Classification {
  return {
    category: definition.category,
    subcategory: definition.subcategory,
    sop: definition.sop,
    risk: definition.default_risk,
  };
}

/** The distinct category names, in order of first occurrence. */
export function categoryNames(definitions: readonly Definition[]): string[] {
  return [...new Set(definitions.map((definition) => definition.category))];
}

export function definitionsOf<D extends Definition>(definitions: readonly D[], category: string): D[] {
  return definitions.filter((definition) => definition.category === category);
}

/** What the form starts from once the definitions arrive: the first of them, if any. */
export function initialClassification(definitions: readonly Definition[]): Classification {
  return definitions.length > 0 ? fromDefinition(definitions[0]) : EMPTY_CLASSIFICATION;
}

/** A chosen category takes its first definition; a category without one empties the rest. */
export function chooseCategory(definitions: readonly Definition[], category: string): Classification {
  const first = definitionsOf(definitions, category)[0];
  return first ? fromDefinition(first) : { ...EMPTY_CLASSIFICATION, category };
}

/**
 * A chosen type takes SOP and risk from the category's definition with that subcategory; when
 * there is none ("General" without a definition of its own) SOP and risk stay as they were.
 */
export function chooseType(
  definitions: readonly Definition[],
  current: Classification,
  subcategory: string,
): Classification {
  const match = definitionsOf(definitions, current.category).find(
    (definition) => definition.subcategory === subcategory,
  );
  return match ? { ...current, subcategory, sop: match.sop, risk: match.default_risk } : { ...current, subcategory };
}

interface Sized {
  name: string;
  size: number;
}

/** Why the chosen files cannot go out with a new report, "" when they can. */
export function evidenceRefusal(files: readonly Sized[]): string {
  if (files.length > MAX_EVIDENCE_FILES) return "Select no more than five evidence files for the initial submission.";
  if (files.some((file) => file.size > MAX_EVIDENCE_BYTES)) return "Each evidence file must be 10 MB or smaller.";
  return "";
}

/** "2 files selected · 1.50 MB total", or the picker's hint when nothing is chosen. */
export function selectionText(files: readonly Sized[]): string {
  if (files.length === 0) return "Images, PDF, Word, text, or CSV. Maximum 10 MB per file.";
  const total = files.reduce((sum, file) => sum + file.size, 0) / 1_048_576;
  return `${files.length} ${files.length === 1 ? "file" : "files"} selected · ${total.toFixed(2)} MB total`;
}

/** A chosen file's size: whole kibibytes and " KB". */
export function sizeText(size: number): string {
  return `${(size / 1024).toFixed(0)} KB`;
}

/** The form's text inputs as they stand at submit. */
export interface ReportInputs {
  site: string;
  location_area: string;
  comments: string;
  actions_taken: string;
  people_involved: string;
  notifications: string;
  external_reference: string;
  follow_up_required: boolean;
  assigned_to: string;
  due_date: string;
  occurred_at: string;
  email_recipients: string;
}

/** The create request: texts trimmed, the due date as UTC midnight, the observed time local. */
export function createRequest(inputs: ReportInputs, classification: Classification): ReportCreate {
  return {
    site: inputs.site.trim(),
    location_area: inputs.location_area.trim(),
    category: classification.category.trim(),
    subcategory: classification.subcategory.trim(),
    sop: classification.sop.trim(),
    risk: Number(classification.risk),
    comments: inputs.comments.trim(),
    actions_taken: inputs.actions_taken.trim(),
    people_involved: inputs.people_involved.trim(),
    notifications: inputs.notifications.trim(),
    external_reference: inputs.external_reference.trim(),
    follow_up_required: inputs.follow_up_required,
    assigned_to: inputs.assigned_to.trim(),
    due_date: dateInputToUtcMidnight(inputs.due_date),
    occurred_at: localInputToUtc(inputs.occurred_at),
    email_recipients: splitRecipients(inputs.email_recipients),
  };
}

/** The error line after the report was created and its evidence refused. */
export function createdButText(reportId: string, message: string): string {
  return `Report ${reportId} was created, but the evidence upload failed: ${message}. Open Reports to review the saved record.`;
}
