// The live map widget of the GPS page and the SOS command center: site geofences,
// officer markers with popups and accuracy circles, a history path, on satellite or street
// tiles. It makes no request to the service; Leaflet comes from the CDN (leafletLoader.ts).

import { useEffect, useMemo, useRef, useState } from "react";
import type * as Leaflet from "leaflet";
import { loadLeaflet, type LeafletLibrary } from "./leafletLoader";
import {
  DEFAULT_CENTER,
  DEFAULT_ZOOM,
  baseTiles,
  planOverlays,
  type MapHistoryPoint,
  type MapMarker,
  type MapPlan,
  type MapSite,
} from "./mapDrawing";

export interface LiveMapProps {
  markers: readonly MapMarker[];
  sites: readonly MapSite[];
  // "street" for OpenStreetMap tiles, anything else Esri satellite imagery.
  mapStyle: string;
  showAccuracy: boolean;
  // Newest first, as the service sends it.
  history?: readonly MapHistoryPoint[];
  selectedUsername?: string;
}

const NO_HISTORY: readonly MapHistoryPoint[] = [];
const RESIZE_DELAY_MS = 25;

interface MapParts {
  L: LeafletLibrary;
  map: Leaflet.Map;
  group: Leaflet.LayerGroup;
  base: Leaflet.TileLayer | null;
}

/** The marker whose popup is open, if any: the one the user is reading. */
function markerWithOpenPopup(group: Leaflet.LayerGroup): Leaflet.Marker | null {
  let open: Leaflet.Marker | null = null;
  group.eachLayer((layer) => {
    if (layer.isPopupOpen()) open = layer as Leaflet.Marker;
  });
  return open;
}

/**
 * Puts one plan on the map: the group cleared and refilled, the view fitted. A marker whose
 * popup is open stays, moved to the officer's new position with the new icon and popup text,
 * so the popup the user is reading stays open; it goes only when its officer left the map.
 */
export function drawPlan(parts: MapParts, plan: MapPlan): void {
  const { L, map, group } = parts;
  const open = markerWithOpenPopup(group);
  group.eachLayer((layer) => {
    if (layer !== open) group.removeLayer(layer);
  });
  let openKept = false;
  for (const shape of plan.shapes) {
    if (shape.kind === "circle") {
      const circle = L.circle(shape.center, { radius: shape.radius, ...shape.style }).addTo(group);
      if (shape.tooltip !== undefined) circle.bindTooltip(shape.tooltip);
    } else if (shape.kind === "circleMarker") {
      L.circleMarker(shape.center, { radius: shape.radius, ...shape.style })
        .addTo(group)
        .bindTooltip(shape.tooltip);
    } else if (shape.kind === "polyline") {
      L.polyline(shape.points, shape.style).addTo(group).bindTooltip(shape.tooltip);
    } else {
      const icon = L.divIcon({
        className: "teskar-map-marker-shell",
        html: shape.iconHtml,
        iconSize: [40, 40],
        iconAnchor: [20, 38],
        popupAnchor: [0, -34],
      });
      if (open && !openKept && open.options.title === shape.title) {
        open.setLatLng(shape.position).setIcon(icon).setPopupContent(shape.popupHtml);
        openKept = true;
      } else {
        L.marker(shape.position, { icon, title: shape.title }).addTo(group).bindPopup(shape.popupHtml);
      }
    }
  }
  if (open && !openKept) group.removeLayer(open);
  const fit = plan.fit;
  if (fit.kind === "bounds")
    map.fitBounds(L.latLngBounds(fit.points), { padding: [fit.padding, fit.padding], maxZoom: fit.maxZoom });
  else if (fit.kind === "center") map.setView(fit.point, fit.zoom);
}

export function LiveMap({
  markers,
  sites,
  mapStyle,
  showAccuracy,
  history = NO_HISTORY,
  selectedUsername = "",
}: LiveMapProps) {
  const element = useRef<HTMLDivElement>(null);
  const parts = useRef<MapParts | null>(null);
  // Counts the maps created: each new map gets its tiles and overlays (also after a remount).
  const [mapNumber, setMapNumber] = useState(0);
  const ready = mapNumber > 0 && parts.current !== null;

  useEffect(() => {
    let mounted = true;
    const timers: number[] = [];
    void loadLeaflet().then((L) => {
      if (!L || !mounted || !element.current || parts.current) return;
      const map = L.map(element.current, { zoomControl: true, attributionControl: true });
      map.setView(DEFAULT_CENTER, DEFAULT_ZOOM);
      const group = L.layerGroup().addTo(map);
      parts.current = { L, map, group, base: null };
      setMapNumber((number) => number + 1);
      timers.push(window.setTimeout(() => map.invalidateSize(), RESIZE_DELAY_MS));
    });
    return () => {
      mounted = false;
      for (const timer of timers) window.clearTimeout(timer);
      parts.current?.map.remove();
      parts.current = null;
    };
  }, []);

  useEffect(() => {
    const current = parts.current;
    if (!ready || !current) return;
    if (current.base) current.map.removeLayer(current.base);
    const tiles = baseTiles(mapStyle);
    current.base = current.L.tileLayer(tiles.url, { maxZoom: tiles.maxZoom, attribution: tiles.attribution }).addTo(
      current.map,
    );
  }, [ready, mapNumber, mapStyle]);

  // Pages hand new arrays on every render (a clock ticking each second); the overlays are
  // redrawn only when what they show changed, so an open popup stays open.
  const inputs = { markers, sites, showAccuracy, history, selectedUsername };
  const signature = JSON.stringify(inputs);
  const latestInputs = useRef(inputs);
  latestInputs.current = inputs;
  // eslint-disable-next-line react-hooks/exhaustive-deps -- planned again only when the signature changes
  const plan = useMemo(() => planOverlays(latestInputs.current), [signature]);

  useEffect(() => {
    const current = parts.current;
    if (!ready || !current) return;
    drawPlan(current, plan);
    const timer = window.setTimeout(() => parts.current?.map.invalidateSize(), RESIZE_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [ready, mapNumber, plan]);

  return (
    <div className="live-map" ref={element}>
      <div className="map-loading">Loading map tiles…</div>
    </div>
  );
}

export default LiveMap;
