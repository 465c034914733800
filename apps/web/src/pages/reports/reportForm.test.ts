import { describe, expect, it } from "vitest";
import {
  EMPTY_CLASSIFICATION,
  categoryNames,
  chooseCategory,
  chooseType,
  createRequest,
  createdButText,
  evidenceRefusal,
  initialClassification,
  selectionText,
  sizeText,
  type ReportInputs,
} from "./reportForm";

const definitions = [
  { category: "Safety", subcategory: "Hazard", sop: "Protect the area", default_risk: 3 },
  { category: "Guest Conduct", subcategory: "Disruptive Behavior", sop: "De-escalate", default_risk: 2 },
  { category: "Safety", subcategory: "", sop: "General safety SOP", default_risk: 4 },
  { category: "Safety", subcategory: "Spill", sop: "Cone the spill", default_risk: 2 },
];

describe("category, type, SOP and risk", () => {
  it("starts from the first definition, or empty with risk 3 without any", () => {
    expect(initialClassification(definitions)).toEqual({
      category: "Safety",
      subcategory: "Hazard",
      sop: "Protect the area",
      risk: 3,
    });
    expect(initialClassification([])).toEqual(EMPTY_CLASSIFICATION);
    expect(EMPTY_CLASSIFICATION.risk).toBe(3);
    expect(categoryNames(definitions)).toEqual(["Safety", "Guest Conduct"]);
  });

  it.each([
    [
      "a category takes its first definition",
      "Guest Conduct",
      { category: "Guest Conduct", subcategory: "Disruptive Behavior", sop: "De-escalate", risk: 2 },
    ],
    ["an unknown category empties the rest", "Medical", { category: "Medical", subcategory: "", sop: "", risk: 3 }],
  ])("%s", (_case, category, expected) => {
    expect(chooseCategory(definitions, category)).toEqual(expected);
  });

  const shown = { category: "Safety", subcategory: "Spill", sop: "Typed by hand", risk: 5 };
  it.each([
    [
      "a definition's type takes its SOP and risk",
      "Hazard",
      { ...shown, subcategory: "Hazard", sop: "Protect the area", risk: 3 },
    ],
    [
      "General with a definition of its own takes it",
      "",
      { ...shown, subcategory: "", sop: "General safety SOP", risk: 4 },
    ],
  ])("%s", (_case, subcategory, expected) => {
    expect(chooseType(definitions, shown, subcategory)).toEqual(expected);
  });

  it("General without a definition of its own keeps the SOP and risk shown", () => {
    const conduct = { category: "Guest Conduct", subcategory: "Disruptive Behavior", sop: "Edited", risk: 5 };
    expect(chooseType(definitions, conduct, "")).toEqual({ ...conduct, subcategory: "" });
  });
});

describe("evidence checks before any request", () => {
  const files = (count: number, size: number) => Array.from({ length: count }, (_, n) => ({ name: `f${n}.png`, size }));
  it.each([
    ["five files of 10,485,760 bytes pass", files(5, 10_485_760), ""],
    ["no file passes", [], ""],
    ["six files are refused", files(6, 10), "Select no more than five evidence files for the initial submission."],
    [
      "one of 10,485,761 bytes is refused",
      [...files(1, 10), { name: "big.pdf", size: 10_485_761 }],
      "Each evidence file must be 10 MB or smaller.",
    ],
    [
      "six files, one too big: the count is named",
      [...files(5, 1), { name: "big.pdf", size: 10_485_761 }],
      "Select no more than five evidence files for the initial submission.",
    ],
  ])("%s", (_case, chosen, refusal) => {
    expect(evidenceRefusal(chosen)).toBe(refusal);
  });

  it.each([
    [[], "Images, PDF, Word, text, or CSV. Maximum 10 MB per file."],
    [[{ name: "a.png", size: 1_572_864 }], "1 file selected · 1.50 MB total"],
    [
      [
        { name: "a.png", size: 1_048_576 },
        { name: "b.txt", size: 5_000 },
      ],
      "2 files selected · 1.00 MB total",
    ],
  ])("selection of %j reads %j", (chosen, text) => {
    expect(selectionText(chosen)).toBe(text);
  });

  it.each([
    [0, "0 KB"],
    [511, "0 KB"],
    [1536, "2 KB"],
    [10_485_760, "10240 KB"],
  ])("%s bytes are %s", (size, text) => {
    expect(sizeText(size)).toBe(text);
  });
});

describe("the create request", () => {
  const inputs: ReportInputs = {
    site: "  Main Facility ",
    location_area: " Lobby ",
    comments: "   ",
    actions_taken: " Called EMS ",
    people_involved: "",
    notifications: " Supervisor ",
    external_reference: " PR-9 ",
    follow_up_required: true,
    assigned_to: "  manager ",
    due_date: "2026-03-20",
    occurred_at: "2026-03-19T22:30",
    email_recipients: " a@x.org,\nb@x.org ;; c@x.org\r\n",
  };
  const classification = { category: " Safety ", subcategory: " Hazard ", sop: " Cone it ", risk: 4 };

  it("trims every text, sends dates in UTC and splits the recipients", () => {
    expect(createRequest(inputs, classification)).toEqual({
      site: "Main Facility",
      location_area: "Lobby",
      category: "Safety",
      subcategory: "Hazard",
      sop: "Cone it",
      risk: 4,
      comments: "",
      actions_taken: "Called EMS",
      people_involved: "",
      notifications: "Supervisor",
      external_reference: "PR-9",
      follow_up_required: true,
      assigned_to: "manager",
      due_date: "2026-03-20T00:00:00.000Z",
      occurred_at: "2026-03-20T02:30:00.000Z",
      email_recipients: ["a@x.org", "b@x.org", "c@x.org"],
    });
  });

  it("sends empty dates as null and an empty box as no recipients", () => {
    const request = createRequest({ ...inputs, due_date: "", occurred_at: "", email_recipients: "" }, classification);
    expect([request.due_date, request.occurred_at, request.email_recipients]).toEqual([null, null, []]);
  });

  it("names the created report in the upload failure", () => {
    expect(createdButText("RPT-1", "Unsupported evidence type: tool.exe")).toBe(
      "Report RPT-1 was created, but the evidence upload failed: Unsupported evidence type: tool.exe. Open Reports to review the saved record.",
    );
  });
});
