import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";
import { pageDocuments } from "./scripts/page-documents.ts";
import { PAGE_DOCUMENTS } from "./src/pages/documents.ts";

const source = (path: string) => fileURLToPath(new URL(path, import.meta.url));

// Subresource integrity of the Leaflet files the live map loads from the CDN: SHA-384 of the
// `leaflet` package's own dist files, so a CDN answer that differs is refused by the browser.
function leafletIntegrity(file: string): string {
  const path = createRequire(import.meta.url).resolve(`leaflet/dist/${file}`);
  return `sha384-${createHash("sha384").update(readFileSync(path)).digest("base64")}`;
}

// Unit tests read and write local times in one known zone, with its daylight-saving changes.
process.env.TZ = "America/New_York";

export default defineConfig({
  plugins: [
    react(),
    pageDocuments({
      documents: PAGE_DOCUMENTS,
      registry: source("./src/pages/registry.ts"),
      frame: source("./src/components/AppShell.tsx"),
      notFound: source("./src/pages/not-found/NotFoundPage.tsx"),
      signIn: "/login",
      afterSignIn: "/",
    }),
  ],
  define: {
    __LEAFLET_JS_INTEGRITY__: JSON.stringify(leafletIntegrity("leaflet.js")),
    __LEAFLET_CSS_INTEGRITY__: JSON.stringify(leafletIntegrity("leaflet.css")),
  },
  base: "/",
  server: { port: 3000, strictPort: true },
  build: { outDir: "dist", cssCodeSplit: false },
  test: {
    environment: "jsdom",
    setupFiles: ["./src/test-setup.ts"],
    unstubGlobals: true,
    include: ["src/**/*.test.{ts,tsx}"],
    // A generous deadline: a busy machine renders whole pages in jsdom slowly.
    testTimeout: 30_000,
  },
});
