// The end-of-shift page's own sentences.

import { endOfShiftStatusValues } from "../../lib/api-schema";

/** What a failed step shows when its failure carries no message. */
export const FALLBACK = {
  load: "Unable to load end-of-shift workspace.",
  preview: "Unable to build shift preview.",
  submit: "Unable to submit end-of-shift report.",
  open: "Unable to load shift report.",
  review: "Unable to save review.",
  email: "Unable to send shift report.",
  pdf: "Unable to download PDF.",
} as const;

export const PREVIEW_DONE = "Shift activity snapshot refreshed.";
export const submittedText = (id: string) => `${id} submitted.`;
export const reviewedText = (status: string) => `Shift report marked ${status}.`;
export const emailResultText = (status: string) => `Email result: ${status}.`;

export const REVIEW_STATUSES = endOfShiftStatusValues;
