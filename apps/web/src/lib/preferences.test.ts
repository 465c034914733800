import { afterEach, describe, expect, it, vi } from "vitest";
import { applyPreferences } from "./preferences";
import type { UserPreferenceOut } from "./records";

const PREFERENCES: UserPreferenceOut = {
  username: "client",
  theme: "night",
  language: "en",
  timezone: "America/New_York",
  compact_mode: false,
  receive_eos_email: false,
  updated_at: "2026-03-01T12:00:00Z",
};

describe("saved preferences", () => {
  afterEach(() => {
    window.localStorage.clear();
    document.documentElement.removeAttribute("lang");
    delete document.documentElement.dataset.compact;
  });

  const darkScheme = (dark: boolean) =>
    vi.stubGlobal("matchMedia", (query: string) => ({
      matches: dark && query === "(prefers-color-scheme: dark)",
      media: query,
    }));

  it.each([
    ["system", true, "night"],
    ["system", false, "day"],
    ["day", true, "day"],
    ["night", false, "night"],
  ])("theme %s on a device that prefers dark: %s stores %s", (theme, dark, stored) => {
    darkScheme(dark);
    applyPreferences({ ...PREFERENCES, theme });
    expect(window.localStorage.getItem("teskar_theme")).toBe(stored);
  });

  it("stores the language and marks the document's language and density", () => {
    darkScheme(false);
    applyPreferences({ ...PREFERENCES, language: "es", compact_mode: true });
    expect(window.localStorage.getItem("teskar_language")).toBe("es");
    expect(document.documentElement.lang).toBe("es");
    expect(document.documentElement.dataset.compact).toBe("true");
    applyPreferences({ ...PREFERENCES, language: "fr", compact_mode: false });
    expect(document.documentElement.dataset.compact).toBe("false");
  });
});
