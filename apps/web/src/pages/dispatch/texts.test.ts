// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { AuditEventOut } from "../../lib/records";
import { ageText, auditChangeText, matchingLine } from "./texts";

const NOW = Date.parse("2026-01-15T14:00:00Z");
const ago = (ms: number) => new Date(NOW - ms).toISOString();
const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;

describe("age text", () => {
  it.each([
    ["59 seconds", ago(59 * SECOND), "under a minute"],
    ["exactly one minute", ago(MINUTE), "1 min"],
    ["59 minutes 59 seconds", ago(HOUR - SECOND), "59 min"],
    ["90 minutes", ago(90 * MINUTE), "1 hr 30 min"],
    ["23 h 59 min", ago(24 * HOUR - MINUTE), "23 hr 59 min"],
    ["exactly 24 hours", ago(24 * HOUR), "1 day"],
    ["30 hours", ago(30 * HOUR), "1 day"],
    ["47 h 59 min", ago(48 * HOUR - MINUTE), "1 day"],
    ["50 hours", ago(50 * HOUR), "2 days"],
    ["ten days", ago(240 * HOUR), "10 days"],
    ["the service's six-digit fraction", "2026-01-15T13:58:59.999999Z", "1 min"],
    ["a minute in the future", ago(-MINUTE), "just now"],
    ["an unreadable time", "yesterday", "just now"],
    ["no time", "", "just now"],
  ])("%s reads %j", (_case, createdAt, expected) => {
    expect(ageText(createdAt, NOW)).toBe(expected);
  });
});

describe("board count line", () => {
  it.each([
    [0, "0 matching orders. Live data refreshes every 15 seconds."],
    [1, "1 matching order. Live data refreshes every 15 seconds."],
    [2, "2 matching orders. Live data refreshes every 15 seconds."],
  ])("%i orders", (count, line) => {
    expect(matchingLine(count)).toBe(line);
  });
});

describe("audit field change", () => {
  const entry = (field: string, old_value: string, new_value: string) =>
    ({ field, old_value, new_value }) as AuditEventOut;

  it.each([
    [entry("status", "New", "Acknowledged"), "status: New → Acknowledged"],
    [entry("response_note", "", "Door secured"), "response_note: — → Door secured"],
    [entry("response_note", "Door secured", ""), "response_note: Door secured → —"],
    [entry("", "", ""), ""],
  ])("%o reads %j", (audit, text) => {
    expect(auditChangeText(audit)).toBe(text);
  });
});
