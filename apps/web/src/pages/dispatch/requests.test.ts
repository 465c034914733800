// @vitest-environment node
import { describe, expect, it } from "vitest";
import { assignmentCheckPath, createBody, EMPTY_CREATE, isDispatchEvent, statusBody } from "./requests";

describe("realtime messages that reload the board", () => {
  it.each([
    [{ type: "dispatch.created", entity_id: "D1" }, true],
    [{ type: "dispatch.updated", status: "On Scene" }, true],
    [{ type: "dispatch.escalation_acknowledged" }, true],
    [{ type: "officer.status" }, true],
    [{ type: "connected", username: "dispatcher" }, false],
    [{ type: "report.created" }, false],
    [{ type: "gps.updated" }, false],
    [{ type: "sos.activated" }, false],
    [{ entity_id: "D1" }, false],
    [{ type: 7 }, false],
    [null, false],
    ["dispatch.updated", false],
  ])("%o: %j", (message, reloads) => {
    expect(isDispatchEvent(message)).toBe(reloads);
  });
});

describe("create body", () => {
  it("splits recipients at commas, semicolons and line breaks, trimmed, blanks and a trailing comma dropped", () => {
    const body = createBody({
      ...EMPTY_CREATE,
      recipients: " one@example.com , two@example.com;\n three@example.com ,",
    });
    expect(body.email_recipients).toEqual(["one@example.com", "two@example.com", "three@example.com"]);
  });

  it("trims every text field and keeps the chosen priority", () => {
    expect(
      createBody({
        priority: "Urgent",
        site: " Main Facility ",
        location: " Dock 3 ",
        officer: " staff ",
        title: "  Alarm  ",
        instructions: "\n Check the door. \n",
        linkedReport: " RPT-1 ",
        recipients: "",
        overrideReason: "  Covering for a call-off ",
      }),
    ).toEqual({
      priority: "Urgent",
      site: "Main Facility",
      location_area: "Dock 3",
      title: "Alarm",
      instructions: "Check the door.",
      assigned_to: "staff",
      linked_report_id: "RPT-1",
      email_recipients: [],
      assignment_override_reason: "Covering for a call-off",
    });
  });
});

describe("workspace status step", () => {
  it.each([
    ["an untouched note", "Officer on site", "Officer on site", { status: "En Route" }],
    [
      "a typed note",
      "Officer on site, door open",
      "Officer on site",
      { status: "En Route", response_note: "Officer on site, door open" },
    ],
    ["an emptied note", "", "Officer on site", { status: "En Route", response_note: "" }],
    ["a note typed into an empty one", "Arrived", "", { status: "En Route", response_note: "Arrived" }],
  ])("%s sends %o", (_case, input, whenOpened, body) => {
    expect(statusBody("En Route", input, whenOpened)).toEqual(body);
  });
});

describe("assignment check path", () => {
  it("encodes the user name and the excluded order", () => {
    expect(assignmentCheckPath("o'brien & co")).toBe("/dispatch/assignment-check/o'brien%20%26%20co");
    expect(assignmentCheckPath("staff", "DSP-1/2")).toBe(
      "/dispatch/assignment-check/staff?excluding_dispatch_id=DSP-1%2F2",
    );
  });
});
