import { describe, expect, it } from "vitest";
import {
  dateInputToUtcMidnight,
  durationText,
  localDateTimeText,
  localInputToUtc,
  localTimeText,
  roundUpToQuarterHour,
  toLocalInput,
  utcDateInput,
} from "./localTime";
import { isOverdue } from "./overdue";
import { joinRecipients, splitRecipients } from "./recipients";

describe("local wall-clock text and UTC (America/New_York)", () => {
  it.each([
    ["winter", "2026-01-15T09:00", "2026-01-15T14:00:00.000Z"],
    ["summer", "2026-07-15T09:00", "2026-07-15T13:00:00.000Z"],
    ["the night clocks go forward, before", "2026-03-08T01:30", "2026-03-08T06:30:00.000Z"],
    ["the night clocks go forward, after", "2026-03-08T03:30", "2026-03-08T07:30:00.000Z"],
    ["the night clocks go back, after", "2026-11-01T02:30", "2026-11-01T07:30:00.000Z"],
  ])("%s: %s is %s", (_when, local, utc) => {
    expect(localInputToUtc(local)).toBe(utc);
    expect(toLocalInput(utc)).toBe(local);
  });

  it.each([
    ["a time the spring change skips reads as the hour after", "2026-03-08T02:30", "2026-03-08T07:30:00.000Z"],
    [
      "a time the autumn change repeats reads as its first, summer-time pass",
      "2026-11-01T01:30",
      "2026-11-01T05:30:00.000Z",
    ],
  ])("%s", (_case, local, utc) => {
    expect(localInputToUtc(local)).toBe(utc);
  });

  it.each([[""], ["not a date"], ["2026-02-30T09:00"], ["2026-01-15"]])("%j sends null", (text) => {
    expect(localInputToUtc(text)).toBeNull();
  });

  it("shows an empty or unreadable service value as an empty input", () => {
    expect(toLocalInput(null)).toBe("");
    expect(toLocalInput("yesterday")).toBe("");
  });

  it.each([
    ["2026-01-15T14:00:00Z", "1/15/2026, 9:00:00 AM", "9:00 AM"],
    ["2026-07-16T03:05:00Z", "7/15/2026, 11:05:00 PM", "11:05 PM"],
    ["", "—", "—"],
    [null, "—", "—"],
  ])("shows %j as %j, its time of day as %j", (value, dateTime, time) => {
    expect(localDateTimeText(value)).toBe(dateTime);
    expect(localTimeText(value)).toBe(time);
  });

  it("writes the UTC date of a moment, which in New York's evening is already the next day", () => {
    expect(utcDateInput(new Date("2026-01-15T20:00:00"))).toBe("2026-01-16");
    expect(utcDateInput(new Date("2026-01-15T18:59:00"))).toBe("2026-01-15");
  });

  it("sends a date as that day's midnight UTC", () => {
    expect(dateInputToUtcMidnight("2026-03-20")).toBe("2026-03-20T00:00:00.000Z");
    expect(dateInputToUtcMidnight("")).toBeNull();
  });
});

describe("quarter-hour rounding", () => {
  it.each([
    ["2026-01-15T09:00:00", "2026-01-15T09:00"],
    ["2026-01-15T09:00:40", "2026-01-15T09:00"],
    ["2026-01-15T09:01:00", "2026-01-15T09:15"],
    ["2026-01-15T09:45:00", "2026-01-15T09:45"],
    ["2026-01-15T09:59:59", "2026-01-15T10:00"],
    ["2026-01-15T23:59:00", "2026-01-16T00:00"],
  ])("%s rounds to %s", (local, rounded) => {
    expect(toLocalInput(roundUpToQuarterHour(new Date(local)))).toBe(rounded);
  });
});

describe("durations", () => {
  it.each([
    ["2026-01-15T03:00:00Z", "2026-01-15T11:30:00Z", "8h 30m"],
    ["2026-01-15T09:00:00Z", "2026-01-15T17:00:00Z", "8h"],
    ["2026-01-15T09:00:00Z", "2026-01-15T16:29:40Z", "7h 30m"],
    ["2026-01-15T09:00:00Z", "2026-01-15T09:10:00Z", "0h 10m"],
    ["", "2026-01-15T09:10:00Z", ""],
  ])("%s to %s is %j", (start, end, text) => {
    expect(durationText(start, end)).toBe(text);
  });
});

describe("overdue reports", () => {
  const now = new Date("2026-01-15T15:00:00"); // local
  it.each([
    ["passed earlier today, Monitoring", "2026-01-15T09:00:00", "Monitoring", true],
    ["passed earlier today, Resolved", "2026-01-15T09:00:00", "Resolved", false],
    ["passed, Closed", "2026-01-14T00:00:00", "Closed", false],
    ["later today", "2026-01-15T18:00:00", "Open", false],
    ["a date alone is local midnight", "2026-01-15", "Open", true],
    ["no due date", null, "Open", false],
  ])("%s: %s", (_case, due, status, overdue) => {
    expect(isOverdue({ due_date: due, status }, now)).toBe(overdue);
  });
});

describe("recipients", () => {
  it.each([
    ["a@x.org, b@x.org;c@x.org", ["a@x.org", "b@x.org", "c@x.org"]],
    [" a@x.org ;\n b@x.org \r\n c@x.org, ", ["a@x.org", "b@x.org", "c@x.org"]],
    ["a@x.org;;,\n\nb@x.org", ["a@x.org", "b@x.org"]],
    ["   ", []],
    ["", []],
  ])("%j splits into %j", (text, list) => {
    expect(splitRecipients(text)).toEqual(list);
  });

  it("joins a stored list with a semicolon and a blank", () => {
    expect(joinRecipients(["a@x.org", "b@x.org"])).toBe("a@x.org; b@x.org");
    expect(joinRecipients(null)).toBe("");
  });
});
