import { describe, expect, it } from "vitest";
import { report } from "./fixtures";
import {
  auditActorLine,
  auditChange,
  chosenFilesText,
  deliveryLine,
  deliveryRecipients,
  dueSummary,
  extensionLabel,
  headerDescription,
  shownMoment,
  shownText,
  typeText,
  uploadRefusal,
  workflowInputsOf,
  workflowRequest,
} from "./reportDetail";

const NOW = new Date("2026-01-15T15:00:00");

describe("summary and display texts", () => {
  it.each([
    ["yesterday, Monitoring", { due_date: "2026-01-14T00:00:00", status: "Monitoring" }, "1/14/2026 · OVERDUE", true],
    ["yesterday, Closed", { due_date: "2026-01-14T00:00:00", status: "Closed" }, "1/14/2026", false],
    ["tomorrow, Open", { due_date: "2026-01-16T00:00:00", status: "Open" }, "1/16/2026", false],
    ["no due date", { due_date: null, status: "Open" }, "Not set", false],
  ])("due %s", (_case, fields, text, overdue) => {
    expect(dueSummary(fields, NOW)).toEqual({ text, overdue });
  });

  it.each([
    ["  Checked the door \n", "Checked the door"],
    ["   ", "Not recorded"],
    ["", "Not recorded"],
  ])("free text %j shows %j", (text, shown) => {
    expect(shownText(text)).toBe(shown);
  });

  it("shows dates in local time and names what is missing", () => {
    expect(shownMoment("2026-01-15T14:05:00Z")).toBe("1/15/2026, 9:05:00 AM");
    expect(shownMoment(null)).toBe("Not recorded");
    expect(typeText({ subcategory: "", sop: "Patrol SOP 4" })).toBe("Patrol SOP 4");
    expect(typeText({ subcategory: "Hazard", sop: "Patrol SOP 4" })).toBe("Hazard");
    expect(typeText({ subcategory: " ", sop: "" })).toBe("Not recorded");
    expect(headerDescription({ site: "Depot", category: "", submitted_by: "staff" })).toBe(
      "Depot · Operational report · Submitted by staff",
    );
  });
});

describe("the workflow request", () => {
  const stored = report({
    status: "Monitoring",
    assigned_to: "staff",
    due_date: "2026-03-20T00:00:00",
    follow_up_required: true,
  });

  it("starts from the stored report", () => {
    expect(workflowInputsOf(stored)).toEqual({
      status: "Monitoring",
      assigned_to: "staff",
      due_date: "2026-03-20",
      follow_up_required: true,
      action_taken: "",
      note: "",
    });
  });

  it.each([
    [
      "an assigner sends the assignee",
      { assigned_to: "manager", action_taken: "  Called the client \n", note: " ok " },
      true,
      {
        status: "Monitoring",
        assigned_to: "manager",
        due_date: "2026-03-20T00:00:00.000Z",
        follow_up_required: true,
        action_taken: "Called the client",
        note: "ok",
      },
    ],
    [
      "anyone else sends no assigned_to key",
      { assigned_to: "manager" },
      false,
      {
        status: "Monitoring",
        due_date: "2026-03-20T00:00:00.000Z",
        follow_up_required: true,
        action_taken: "",
        note: "",
      },
    ],
    [
      "an emptied due date goes out as null",
      { due_date: "", assigned_to: "" },
      true,
      { status: "Monitoring", assigned_to: "", due_date: null, follow_up_required: true, action_taken: "", note: "" },
    ],
    [
      "an empty status choice sends the stored one",
      { status: "" },
      false,
      {
        status: "Monitoring",
        due_date: "2026-03-20T00:00:00.000Z",
        follow_up_required: true,
        action_taken: "",
        note: "",
      },
    ],
  ])("%s", (_case, change, assigner, body) => {
    const request = workflowRequest({ ...workflowInputsOf(stored), ...change }, stored, assigner);
    expect(request).toStrictEqual(body);
  });

  it("refuses a sixth file per upload and counts the chosen ones", () => {
    expect(uploadRefusal(new Array(5).fill(null))).toBe("");
    expect(uploadRefusal(new Array(6).fill(null))).toBe("Select no more than five evidence files per upload.");
    expect([chosenFilesText(0), chosenFilesText(1), chosenFilesText(3)]).toEqual([
      "Up to five files, 10 MB each.",
      "1 file selected",
      "3 files selected",
    ]);
  });
});

describe("evidence and history entries", () => {
  it.each([
    ["photo.JPG", "JPG"],
    ["notes.v2.txt", "TXT"],
    ["README", "README"],
    ["archive.", "FILE"],
    [".env", "ENV"],
  ])("%s is labelled %s", (name, label) => {
    expect(extensionLabel(name)).toBe(label);
  });

  it.each([
    [
      { old_value: "Open", new_value: "Resolved" },
      { from: "Open", to: "Resolved" },
    ],
    [
      { old_value: "", new_value: "photo.png" },
      { from: "—", to: "photo.png" },
    ],
    [
      { old_value: "photo.png", new_value: "" },
      { from: "photo.png", to: "—" },
    ],
    [{ old_value: "", new_value: "" }, null],
  ])("change %j", (event, change) => {
    expect(auditChange(event)).toEqual(change);
  });

  it("names the actor, the field, the recipients and the initiator", () => {
    expect(auditActorLine({ actor: "manager", field: "status" })).toBe("manager · status");
    expect(auditActorLine({ actor: "manager", field: "" })).toBe("manager");
    expect(deliveryRecipients({ recipients: [] })).toBe("No recipients configured");
    expect(deliveryRecipients({ recipients: ["a@x.org", "b@x.org"] })).toBe("a@x.org, b@x.org");
    expect(deliveryLine({ created_at: "2026-01-15T14:05:00Z", initiated_by: "", error: "" })).toBe(
      "1/15/2026, 9:05:00 AM · Initiated by System",
    );
    expect(
      deliveryLine({ created_at: "2026-01-15T14:05:00Z", initiated_by: "manager", error: "SMTP is disabled" }),
    ).toBe("1/15/2026, 9:05:00 AM · Initiated by manager · SMTP is disabled");
  });
});
