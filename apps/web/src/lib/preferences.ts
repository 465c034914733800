// Where the user's appearance preferences live in the browser: the theme and language the frame
// shows before the service answers, and the document's language and density.

import type { UserPreferenceOut } from "./records";

export const THEME_KEY = "teskar_theme";
export const LANGUAGE_KEY = "teskar_language";

/** The theme a stored preference stands for; "system" follows the browser's colour scheme. */
export function resolveTheme(theme: string): string {
  if (theme !== "system") return theme;
  return window.matchMedia?.("(prefers-color-scheme: dark)").matches ? "night" : "day";
}

/**
 * Puts preferences where the frame reads them: the theme ("system" as the device's scheme now)
 * and the language in local storage, and the document's language and density. Answers the
 * theme stored.
 */
export function applyPreferences(preferences: Pick<UserPreferenceOut, "theme" | "language" | "compact_mode">): string {
  const theme = resolveTheme(preferences.theme);
  window.localStorage.setItem(THEME_KEY, theme);
  window.localStorage.setItem(LANGUAGE_KEY, preferences.language);
  document.documentElement.lang = preferences.language;
  document.documentElement.dataset.compact = preferences.compact_mode ? "true" : "false";
  return theme;
}
