// What the live map draws, as plain data: the page's records in, the shapes and
// the view to fit out. LiveMap hands the plan to Leaflet; the rules are tested here without it.

import type { GPSHistoryOut, GPSOut, SiteOut } from "../../lib/records";

export type LatLng = [number, number];

/** The fields of `GPSOut` the map reads; other records (an SOS fallback marker) may stand in. */
export type MapMarker = Pick<GPSOut, "username" | "latitude" | "longitude" | "state"> &
  Partial<
    Pick<
      GPSOut,
      | "accuracy_meters"
      | "officer_status"
      | "site"
      | "post_assignment"
      | "current_dispatch_id"
      | "distance_from_site_m"
      | "outside_geofence"
    >
  >;
export type MapSite = Pick<SiteOut, "name" | "latitude" | "longitude" | "geofence_radius_m">;
export type MapHistoryPoint = Pick<GPSHistoryOut, "latitude" | "longitude">;

export interface MapInputs {
  markers: readonly MapMarker[];
  sites: readonly MapSite[];
  showAccuracy: boolean;
  history?: readonly MapHistoryPoint[];
  selectedUsername?: string;
}

// Left to us by the Part: the view before anything is known (New York City Hall), zoom 13.
export const DEFAULT_CENTER: LatLng = [40.7128, -74.006];
export const DEFAULT_ZOOM = 13;

export const LEAFLET_BASE = "https://unpkg.com/leaflet@1.9.4/dist/";
export const STREET_TILES = "https://{s}.tile.openstreetmap.org/{z}/{x}/{y}.png";
export const SATELLITE_TILES =
  "https://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}";

export interface BaseTiles {
  url: string;
  maxZoom: number;
  attribution: string;
}

/** The base layer of a map style: "street" is OpenStreetMap, anything else Esri imagery. */
export function baseTiles(mapStyle: string): BaseTiles {
  return mapStyle === "street"
    ? { url: STREET_TILES, maxZoom: 20, attribution: "© OpenStreetMap contributors" }
    : { url: SATELLITE_TILES, maxZoom: 20, attribution: "Tiles © Esri" };
}

export const COLORS = {
  critical: "#ef5e70",
  attention: "#f5ad42",
  off: "#7f8da0",
  live: "#18bd66",
  site: "#5aa7ff",
  history: "#aa7cff",
} as const;

/** HTML-escapes a text for a tooltip, icon or popup; a missing value gives "". */
export function escapeHtml(value: unknown): string {
  if (value === null || value === undefined) return "";
  return String(value)
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/'/g, "&#39;")
    .replace(/"/g, "&quot;");
}

/** A marker's colour: the first matching row of the Part's table. */
export function markerColor(marker: Pick<MapMarker, "state" | "outside_geofence">): string {
  const state = marker.state;
  if (marker.outside_geofence === true || state === "Lost" || state === "Permission Denied") return COLORS.critical;
  if (state === "Stale" || state === "Waiting" || state === "Unavailable" || state === "Not Sharing") {
    return COLORS.attention;
  }
  if (state === "Off Duty") return COLORS.off;
  return COLORS.live;
}

/** The marker's two letters: the user name's first two, upper case. */
export function markerInitials(username: string | null | undefined): string {
  return Array.from(username ?? "")
    .slice(0, 2)
    .join("")
    .toUpperCase();
}

/**
 * The HTML inside a marker icon (`teskar-map-marker` with `--marker-color`); the icon's shell
 * carries the user name as its `title` (the marker's `title` option).
 */
export function markerIconHtml(marker: MapMarker): string {
  return (
    `<div class="teskar-map-marker" style="--marker-color: ${markerColor(marker)}">` +
    `<span>${escapeHtml(markerInitials(marker.username))}</span></div>`
  );
}

/** The popup's lines, each already escaped (the first in bold, the boundary line strong). */
export function popupLines(marker: MapMarker): string[] {
  const text = (value: string | null | undefined, fallback: string) =>
    escapeHtml(value === null || value === undefined || value === "" ? fallback : value);
  const distance = marker.distance_from_site_m;
  const lines = [
    `<b>${escapeHtml(marker.username)}</b>`,
    `${escapeHtml(marker.state)} · ${escapeHtml(marker.officer_status)}`,
    `${text(marker.site, "No assigned site")} · ${text(marker.post_assignment, "No post")}`,
    text(marker.current_dispatch_id, "No active dispatch"),
    distance === null || distance === undefined || !Number.isFinite(distance)
      ? "Not calculated"
      : `${escapeHtml(Math.round(distance))} m from site center`,
  ];
  if (marker.outside_geofence === true) lines.push("<strong>OUTSIDE CAMPUS BOUNDARY</strong>");
  return lines;
}

export function popupHtml(marker: MapMarker): string {
  return `<div class="teskar-popup">${popupLines(marker).join("<br>")}</div>`;
}

function hasPosition(latitude: unknown, longitude: unknown): boolean {
  return typeof latitude === "number" && typeof longitude === "number";
}

export type Shape =
  | { kind: "circle"; center: LatLng; radius: number; style: Record<string, unknown>; tooltip?: string }
  | { kind: "circleMarker"; center: LatLng; radius: number; style: Record<string, unknown>; tooltip: string }
  | { kind: "polyline"; points: LatLng[]; style: Record<string, unknown>; tooltip: string }
  | { kind: "marker"; position: LatLng; iconHtml: string; popupHtml: string; title: string };

export type Fit =
  | { kind: "bounds"; points: LatLng[]; padding: number; maxZoom: number }
  | { kind: "center"; point: LatLng; zoom: number }
  | { kind: "none" };

export interface MapPlan {
  shapes: Shape[];
  fit: Fit;
}

/** The view for the collected points: all of them (2+), the one at zoom 17, or unchanged. */
export function fitFor(points: LatLng[]): Fit {
  if (points.length >= 2) return { kind: "bounds", points, padding: 40, maxZoom: 18 };
  if (points.length === 1) return { kind: "center", point: points[0], zoom: 17 };
  return { kind: "none" };
}

/** The usable history oldest first: reversed, only finite coordinates. */
export function historyPath(history: readonly MapHistoryPoint[]): LatLng[] {
  return [...history]
    .reverse()
    .filter((point) => Number.isFinite(point.latitude) && Number.isFinite(point.longitude))
    .map((point) => [point.latitude, point.longitude]);
}

/** Every overlay of one redraw, in drawing order, and the view to fit. */
export function planOverlays(inputs: MapInputs): MapPlan {
  const shapes: Shape[] = [];
  const points: LatLng[] = [];
  for (const site of inputs.sites) {
    if (!hasPosition(site.latitude, site.longitude)) continue;
    const center: LatLng = [site.latitude as number, site.longitude as number];
    points.push(center);
    const name = escapeHtml(site.name);
    shapes.push({
      kind: "circle",
      center,
      radius: site.geofence_radius_m,
      style: { color: COLORS.site, weight: 2, fillColor: COLORS.site, fillOpacity: 0.06, dashArray: "7 7" },
      tooltip: `${name} campus boundary`,
    });
    shapes.push({
      kind: "circleMarker",
      center,
      radius: 4,
      style: { color: COLORS.site, fillColor: COLORS.site, fillOpacity: 1 },
      tooltip: `${name} center`,
    });
  }
  for (const marker of inputs.markers) {
    if (!hasPosition(marker.latitude, marker.longitude)) continue;
    const position: LatLng = [marker.latitude as number, marker.longitude as number];
    points.push(position);
    const color = markerColor(marker);
    shapes.push({
      kind: "marker",
      position,
      iconHtml: markerIconHtml(marker),
      popupHtml: popupHtml(marker),
      title: marker.username,
    });
    const accuracy = marker.accuracy_meters;
    if (inputs.showAccuracy && typeof accuracy === "number" && accuracy > 0) {
      shapes.push({
        kind: "circle",
        center: position,
        radius: accuracy,
        style: { color, weight: 1, fillColor: color, fillOpacity: 0.08 },
      });
    }
  }
  const path = historyPath(inputs.history ?? []);
  if (path.length >= 2) {
    points.push(...path);
    shapes.push({
      kind: "polyline",
      points: path,
      style: { color: COLORS.history, weight: 4, opacity: 0.82 },
      tooltip: `${escapeHtml(inputs.selectedUsername ?? "")} GPS history`,
    });
    shapes.push({
      kind: "circleMarker",
      center: path[0],
      radius: 5,
      style: { color: COLORS.history, fillColor: COLORS.history, fillOpacity: 1 },
      tooltip: "History start",
    });
    shapes.push({
      kind: "circleMarker",
      center: path[path.length - 1],
      radius: 6,
      style: { color: COLORS.live, fillColor: COLORS.live, fillOpacity: 1 },
      tooltip: "Latest history point",
    });
  }
  return { shapes, fit: fitFor(points) };
}
