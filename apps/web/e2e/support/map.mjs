// The live map's outside services for browser tests, which reach no network: the unpkg CDN
// answers the `leaflet` 1.9.4 package's own files (those the build hashed for `integrity`),
// both tile services answer one small PNG. Usage: `await routeMap(context)` before the pages
// load; `{ tamper: true }` answers a changed leaflet.js, which the browser must refuse.
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { dirname, join, normalize, resolve } from "node:path";

const require = createRequire(import.meta.url);
export const LEAFLET_DIST = dirname(require.resolve("leaflet/dist/leaflet.js"));
export const LEAFLET_CDN = "https://unpkg.com/leaflet@1.9.4/dist/";
export const STREET_TILE_HOSTS = /^https:\/\/[a-z]\.tile\.openstreetmap\.org\//;
export const SATELLITE_TILE_PREFIX =
  "https://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/";

// A 1 × 1 PNG (one dark blue-grey pixel).
export const TILE_PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGMISCgAAAIkASH86sb2AAAAAElFTkSuQmCC",
  "base64",
);

const TYPES = { ".js": "text/javascript; charset=utf-8", ".css": "text/css; charset=utf-8", ".png": "image/png" };
// The CDN answers with CORS headers: the page asks with crossorigin="anonymous" for integrity.
const CORS = { "Access-Control-Allow-Origin": "*" };

/**
 * Routes the CDN and the tiles of `context` (a Playwright browser context). Answers counters:
 * `cdn` (requests per file name) and `tiles` (tile requests by service).
 */
export async function routeMap(context, { tamper = false, cdnDown = false } = {}) {
  const seen = { cdn: {}, tiles: { street: 0, satellite: 0 } };
  await context.route(`${LEAFLET_CDN}**`, async (route) => {
    const name = new URL(route.request().url()).pathname.slice("/leaflet@1.9.4/dist/".length);
    seen.cdn[name] = (seen.cdn[name] ?? 0) + 1;
    if (cdnDown) return route.abort("internetdisconnected");
    const file = resolve(LEAFLET_DIST, normalize(name));
    if (!file.startsWith(LEAFLET_DIST)) return route.fulfill({ status: 404, headers: CORS, body: "" });
    let body;
    try {
      body = await readFile(file);
    } catch {
      return route.fulfill({ status: 404, headers: CORS, body: "" });
    }
    if (tamper && name === "leaflet.js") body = Buffer.concat([body, Buffer.from("\nwindow.tampered = true;\n")]);
    const type = TYPES[name.slice(name.lastIndexOf("."))] ?? "application/octet-stream";
    return route.fulfill({ status: 200, headers: { ...CORS, "Content-Type": type }, body });
  });
  await context.route(STREET_TILE_HOSTS, (route) => {
    seen.tiles.street += 1;
    return route.fulfill({ status: 200, headers: { ...CORS, "Content-Type": "image/png" }, body: TILE_PNG });
  });
  await context.route(`${SATELLITE_TILE_PREFIX}**`, (route) => {
    seen.tiles.satellite += 1;
    return route.fulfill({ status: 200, headers: { ...CORS, "Content-Type": "image/png" }, body: TILE_PNG });
  });
  return seen;
}

/** Waits until the page's `live-map` (the first, or `selector`) holds a Leaflet map. */
export async function mapReady(page, selector = ".live-map") {
  await page.locator(`${selector}.leaflet-container`).first().waitFor();
}

/** The markers drawn in the page's maps: title, initials and `--marker-color` of each. */
export function mapMarkers(page, selector = ".live-map") {
  return page.evaluate(
    (root) =>
      Array.from(document.querySelectorAll(`${root} .teskar-map-marker-shell`)).map((shell) => {
        const marker = shell.querySelector(".teskar-map-marker");
        return {
          title: shell.getAttribute("title"),
          initials: marker?.textContent ?? "",
          color: marker?.style.getPropertyValue("--marker-color").trim() ?? "",
        };
      }),
    selector,
  );
}

export const leafletFile = (name) => join(LEAFLET_DIST, name);
