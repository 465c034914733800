import { describe, expect, it } from "vitest";
import { dispatchStatusValues, userPreferenceUpdateLanguageValues } from "./api-schema";
import { isWord, word, wordOr, wordOrNothing } from "./vocabulary";

describe("the service's words", () => {
  it.each([
    ["En Route", true],
    ["en route", false],
    ["", false],
    ["Called Off", false],
  ])("%j is a dispatch status: %s", (value, expected) => {
    expect(isWord(dispatchStatusValues, value)).toBe(expected);
  });

  it("keeps a word, and puts the default or nothing in place of another text", () => {
    expect(wordOr(userPreferenceUpdateLanguageValues, "fr", "en")).toBe("fr");
    expect(wordOr(userPreferenceUpdateLanguageValues, "klingon", "en")).toBe("en");
    expect(wordOrNothing(dispatchStatusValues, "On Scene")).toBe("On Scene");
    expect(wordOrNothing(dispatchStatusValues, "In Progress")).toBeUndefined();
  });

  it("refuses a text the caller should never have offered", () => {
    expect(word(dispatchStatusValues, "Completed")).toBe("Completed");
    expect(() => word(dispatchStatusValues, "Done")).toThrow('"Done" is not one of New, Acknowledged');
  });
});
