// Leaflet 1.9.4 from the CDN, at most once per page: the stylesheet and the script
// carry `data-teskar-leaflet="1"`, SHA-384 integrity of the `leaflet` package's own files
// (computed at build time, vite.config.ts) and `crossorigin="anonymous"`, so a CDN answer that
// differs is refused like an unreachable CDN. A failed load answers null and nothing more.

import type * as Leaflet from "leaflet";
import { LEAFLET_BASE } from "./mapDrawing";

declare const __LEAFLET_JS_INTEGRITY__: string;
declare const __LEAFLET_CSS_INTEGRITY__: string;

export type LeafletLibrary = typeof Leaflet;

export const LEAFLET_SCRIPT_URL = `${LEAFLET_BASE}leaflet.js`;
export const LEAFLET_CSS_URL = `${LEAFLET_BASE}leaflet.css`;
export const LEAFLET_JS_INTEGRITY = __LEAFLET_JS_INTEGRITY__;
export const LEAFLET_CSS_INTEGRITY = __LEAFLET_CSS_INTEGRITY__;
export const LEAFLET_MARK = "data-teskar-leaflet";

function leafletGlobal(): LeafletLibrary | null {
  return ((window as unknown as { L?: LeafletLibrary }).L ?? null) as LeafletLibrary | null;
}

function waitFor(script: HTMLScriptElement): Promise<LeafletLibrary | null> {
  return new Promise((resolve) => {
    script.addEventListener("load", () => resolve(leafletGlobal()), { once: true });
    script.addEventListener("error", () => resolve(null), { once: true });
  });
}

/** The page's Leaflet: the global when present, else the (one) marked script's result. */
export function loadLeaflet(doc: Document = document): Promise<LeafletLibrary | null> {
  const present = leafletGlobal();
  if (present) return Promise.resolve(present);
  if (!doc.head.querySelector(`link[${LEAFLET_MARK}="1"]`)) {
    const link = doc.createElement("link");
    link.rel = "stylesheet";
    link.href = LEAFLET_CSS_URL;
    link.integrity = LEAFLET_CSS_INTEGRITY;
    link.crossOrigin = "anonymous";
    link.setAttribute(LEAFLET_MARK, "1");
    doc.head.appendChild(link);
  }
  const existing = doc.querySelector<HTMLScriptElement>(`script[${LEAFLET_MARK}="1"]`);
  if (existing) return waitFor(existing);
  const script = doc.createElement("script");
  script.src = LEAFLET_SCRIPT_URL;
  script.async = true;
  script.integrity = LEAFLET_JS_INTEGRITY;
  script.crossOrigin = "anonymous";
  script.setAttribute(LEAFLET_MARK, "1");
  const loaded = waitFor(script);
  doc.head.appendChild(script);
  return loaded;
}
