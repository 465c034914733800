// The command center's two emergency actions and the dismissal of a closed emergency: their
// confirmations, requests and the texts shown after them.
import { apiPath } from "../../lib/api";
import type { EmergencyAction, EmergencyOut } from "../../lib/records";

export type SosAction = "acknowledge" | "resolve";

export const ACTION_NOTES: Record<SosAction, string> = {
  acknowledge: "Command acknowledged desktop SOS alarm and silenced the audible alarm.",
  resolve: "Command confirmed officer disposition and resolved SOS.",
};

export const ACTION_FALLBACK = "Emergency action failed";

/** The running-action mark of `action` on `emergency`: "{sos_id}:{action}". */
export const actionKey = (emergency: EmergencyOut, action: SosAction) => `${emergency.sos_id}:${action}`;

export function actionRequest(emergency: EmergencyOut, action: SosAction): { path: string; init: RequestInit } {
  const body: EmergencyAction = { note: ACTION_NOTES[action] };
  return {
    path: apiPath`/mobile/sos/${emergency.sos_id}/` + action,
    init: { method: "POST", body: JSON.stringify(body) },
  };
}

/** The two confirmations asked before resolving, in turn. */
export function resolveConfirmations(emergency: EmergencyOut): [string, string] {
  return [
    `Resolve SOS ${emergency.sos_id} for ${emergency.username}?\n\nOnly resolve after the officer's safety and disposition have been confirmed.`,
    `FINAL CONFIRMATION\n\nMark ${emergency.username}'s SOS as RESOLVED and stop the active emergency state?\n\nThis action is recorded in the audit history.`,
  ];
}

/** The two confirmations asked before dismissing a closed emergency's screen. */
export function dismissConfirmations(emergency: EmergencyOut): [string, string] {
  return [
    `Dismiss the resolved SOS screen for ${emergency.username}?\n\nThe permanent SOS record and audit history will remain available.`,
    "FINAL CONFIRMATION\n\nClose this resolved emergency view and return to the active SOS queue?",
  ];
}

/** Asks each question in turn; true only when every one is confirmed (a cancel asks no further). */
export function confirmedAll(questions: readonly string[], ask: (question: string) => boolean): boolean {
  return questions.every((question) => ask(question));
}

export function actionMessage(answer: EmergencyOut, action: SosAction): string {
  return action === "acknowledge"
    ? "SOS acknowledged. The alarm is silenced, but the emergency remains active until it is resolved."
    : `SOS RESOLVED — ${answer.username}'s safety and disposition were confirmed.`;
}

/** The queue after an action's answer: a resolved emergency leaves it, an acknowledged one is replaced. */
export function queueAfter(queue: readonly EmergencyOut[], answer: EmergencyOut, action: SosAction): EmergencyOut[] {
  if (action === "resolve") return queue.filter((emergency) => emergency.sos_id !== answer.sos_id);
  return queue.map((emergency) => (emergency.sos_id === answer.sos_id ? answer : emergency));
}

export function dismissMessage(next: EmergencyOut | undefined): string {
  return next ? `Displaying active SOS ${next.sos_id}.` : "Resolved SOS dismissed. No active emergency alerts remain.";
}
