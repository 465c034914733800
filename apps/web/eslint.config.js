// The web tree's lint: the recommended JavaScript and TypeScript rules, and React's rules of
// hooks on every component and hook. Run by `npm run lint`, which fails on a warning too.
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

// A name that starts with "_" is left unused on purpose (a skipped tuple member, a rest split).
const unusedVars = [
  "error",
  { argsIgnorePattern: "^_", varsIgnorePattern: "^_", caughtErrorsIgnorePattern: "^_", ignoreRestSiblings: true },
];

export default tseslint.config(
  // The build's output and the types generated from the service's OpenAPI document.
  { ignores: ["dist/", "node_modules/", "src/lib/api-schema.ts"] },
  js.configs.recommended,
  { rules: { "no-unused-vars": unusedVars } },
  {
    files: ["**/*.{ts,tsx}"],
    extends: [tseslint.configs.recommended],
    plugins: { "react-hooks": reactHooks },
    languageOptions: { globals: globals.browser },
    rules: {
      "@typescript-eslint/no-unused-vars": unusedVars,
      // The rules of hooks. The plugin's compiler-derived checks (refs read while rendering,
      // state set in an effect) are left out: the windowed rows, the map and the reloads read
      // their latest-value refs while rendering on purpose.
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
    },
  },
  {
    // The build's scripts and the browser suites run under Node; the suites' page callbacks run
    // in the browser.
    files: ["**/*.mjs", "vite.config.ts", "scripts/**"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
);
