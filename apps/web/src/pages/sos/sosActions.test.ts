// @vitest-environment node
import { describe, expect, it } from "vitest";
import { emergency } from "../../components/SosAlarmOverlay/emergencyFixture";
import { actionRequest, confirmedAll, dismissConfirmations, queueAfter, resolveConfirmations } from "./sosActions";

const A = emergency({ sos_id: "SOS-A" });
const B = emergency({ sos_id: "SOS-B", username: "manager" });

describe("confirmations", () => {
  it.each([
    [[true, true], true, 2],
    [[true, false], false, 2],
    [[false, true], false, 1],
  ])("answers %j confirm: %s after %i questions", (answers, confirmed, asked) => {
    const questions: string[] = [];
    const ask = (question: string) => {
      questions.push(question);
      return answers[questions.length - 1];
    };
    expect(confirmedAll(resolveConfirmations(B), ask)).toBe(confirmed);
    expect(questions).toHaveLength(asked);
  });

  it("name the emergency and the officer", () => {
    expect(resolveConfirmations(B)).toEqual([
      "Resolve SOS SOS-B for manager?\n\nOnly resolve after the officer's safety and disposition have been confirmed.",
      "FINAL CONFIRMATION\n\nMark manager's SOS as RESOLVED and stop the active emergency state?\n\nThis action is recorded in the audit history.",
    ]);
    expect(dismissConfirmations(B)[0]).toBe(
      "Dismiss the resolved SOS screen for manager?\n\nThe permanent SOS record and audit history will remain available.",
    );
  });
});

describe("action requests and their answers", () => {
  it("posts the command note to the encoded id", () => {
    const { path, init } = actionRequest(emergency({ sos_id: "SOS 1/2" }), "acknowledge");
    expect(path).toBe("/mobile/sos/SOS%201%2F2/acknowledge");
    expect(init.method).toBe("POST");
    expect(JSON.parse(String(init.body))).toEqual({
      note: "Command acknowledged desktop SOS alarm and silenced the audible alarm.",
    });
    expect(JSON.parse(String(actionRequest(A, "resolve").init.body)).note).toBe(
      "Command confirmed officer disposition and resolved SOS.",
    );
  });

  it("a resolve takes the emergency out of the queue; an acknowledgement replaces it in place", () => {
    const acknowledged = { ...A, status: "Acknowledged" };
    expect(queueAfter([A, B], acknowledged, "acknowledge")).toEqual([acknowledged, B]);
    expect(queueAfter([A, B], { ...A, status: "Resolved" }, "resolve")).toEqual([B]);
  });
});
