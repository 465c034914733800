// Recipient boxes: free text holding e-mail addresses, one list when sent.

/** The addresses of `text`: split at every run of commas, semicolons and line breaks, trimmed, blanks dropped. */
export function splitRecipients(text: string): string[] {
  return text
    .split(/[,;\r\n]+/)
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "");
}

/** A stored list as one box's text. */
export function joinRecipients(recipients: readonly string[] | null | undefined): string {
  return (recipients ?? []).join("; ");
}
