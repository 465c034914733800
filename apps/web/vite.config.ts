import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { copyFile, mkdir } from "node:fs/promises";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

// Every page path answers the same document, so a served folder without fallback rules (and the
// desktop program's table) finds each route's HTML under its own name.
export const PAGE_COPIES = [
  "login/index.html",
  "inbox/index.html",
  "dispatch/index.html",
  "sos/index.html",
  "gps/index.html",
  "roster/index.html",
  "end-of-shift/index.html",
  "reports/index.html",
  "reports/new/index.html",
  "report-detail/index.html",
  "follow-up/index.html",
  "admin/users/index.html",
  "admin/sites/index.html",
  "admin/categories/index.html",
  "settings/index.html",
  "404.html",
  "404/index.html",
  "_not-found/index.html",
];

function copyPages(): Plugin {
  let outDir = "dist";
  return {
    name: "teskar-page-copies",
    apply: "build",
    configResolved(config) {
      outDir = config.build.outDir;
    },
    async writeBundle() {
      for (const page of PAGE_COPIES) {
        const target = join(outDir, page);
        await mkdir(dirname(target), { recursive: true });
        await copyFile(join(outDir, "index.html"), target);
      }
    },
  };
}

// Subresource integrity of the Leaflet files the live map loads from the CDN: SHA-384 of the
// `leaflet` package's own dist files, so a CDN answer that differs is refused by the browser.
function leafletIntegrity(file: string): string {
  const path = createRequire(import.meta.url).resolve(`leaflet/dist/${file}`);
  return `sha384-${createHash("sha384").update(readFileSync(path)).digest("base64")}`;
}

// Unit tests read and write local times in one known zone, with its daylight-saving changes.
process.env.TZ = "America/New_York";

export default defineConfig({
  plugins: [react(), copyPages()],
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
