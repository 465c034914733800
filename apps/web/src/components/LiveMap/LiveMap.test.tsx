import { act, render, screen } from "@testing-library/react";
import type * as Leaflet from "leaflet";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { drawPlan, LiveMap } from "./LiveMap";
import { LEAFLET_CSS_URL, LEAFLET_SCRIPT_URL } from "./leafletLoader";
import { planOverlays, type MapMarker } from "./mapDrawing";

// A recording stand-in for Leaflet's global: every call is kept as [name, ...arguments].
function fakeLeaflet() {
  const calls: unknown[][] = [];
  const layers: unknown[] = [];
  const group = {
    eachLayer: (visit: (layer: unknown) => void) => [...layers].forEach(visit),
    removeLayer: (layer: unknown) => (layers.splice(layers.indexOf(layer), 1), calls.push(["group.removeLayer"])),
  };
  const layer = (name: string, args: unknown[]) => {
    calls.push([name, ...args]);
    const self = {
      isPopupOpen: () => false,
      addTo: () => (layers.push(self), self),
      bindTooltip: (html: string) => (calls.push([`${name}.tooltip`, html]), self),
      bindPopup: (html: string) => (calls.push([`${name}.popup`, html]), self),
    };
    return self;
  };
  const map = {
    setView: (...args: unknown[]) => (calls.push(["setView", ...args]), map),
    fitBounds: (...args: unknown[]) => (calls.push(["fitBounds", ...args]), map),
    invalidateSize: () => calls.push(["invalidateSize"]),
    removeLayer: (base: unknown) => calls.push(["removeLayer", (base as { url: string }).url]),
    remove: () => calls.push(["remove"]),
  };
  const L = {
    map: (...args: unknown[]) => (calls.push(["map", ...args]), map),
    layerGroup: () => ({ addTo: () => group }),
    tileLayer: (url: string, options: unknown) => (
      calls.push(["tileLayer", url, options]),
      { url, addTo: () => ({ url }) }
    ),
    circle: (...args: unknown[]) => layer("circle", args),
    circleMarker: (...args: unknown[]) => layer("circleMarker", args),
    polyline: (...args: unknown[]) => layer("polyline", args),
    marker: (...args: unknown[]) => layer("marker", args),
    divIcon: (options: unknown) => options,
    latLngBounds: (points: unknown) => ({ points }),
  };
  return { L, calls, names: () => calls.map((call) => call[0]) };
}

const marked = () => document.querySelectorAll("[data-teskar-leaflet='1']");

afterEach(() => {
  for (const element of Array.from(marked())) element.remove();
  delete (window as { L?: unknown }).L;
  vi.useRealTimers();
});

describe("loading Leaflet", () => {
  it("adds one stylesheet and one script with integrity and crossorigin, shared by two widgets", () => {
    render(
      <>
        <LiveMap markers={[]} sites={[]} mapStyle="satellite" showAccuracy />
        <LiveMap markers={[]} sites={[]} mapStyle="street" showAccuracy />
      </>,
    );
    const link = document.querySelectorAll<HTMLLinkElement>("link[data-teskar-leaflet='1']");
    const script = document.querySelectorAll<HTMLScriptElement>("script[data-teskar-leaflet='1']");
    expect(link).toHaveLength(1);
    expect(script).toHaveLength(1);
    expect(LEAFLET_SCRIPT_URL).toBe("https://unpkg.com/leaflet@1.9.4/dist/leaflet.js");
    expect(LEAFLET_CSS_URL).toBe("https://unpkg.com/leaflet@1.9.4/dist/leaflet.css");
    expect(script[0].src).toBe(LEAFLET_SCRIPT_URL);
    expect(link[0].href).toBe(LEAFLET_CSS_URL);
    expect(script[0].integrity).toMatch(/^sha384-[A-Za-z0-9+/]{64}$/);
    expect(link[0].integrity).toMatch(/^sha384-[A-Za-z0-9+/]{64}$/);
    expect(script[0].getAttribute("crossorigin")).toBe("anonymous");
    expect(link[0].getAttribute("crossorigin")).toBe("anonymous");
    expect(script[0].async).toBe(true);
    expect(screen.getAllByText("Loading map tiles…")).toHaveLength(2);
  });

  it("stays on the placeholder when the script fails", async () => {
    const { container } = render(<LiveMap markers={[]} sites={[]} mapStyle="satellite" showAccuracy />);
    await act(async () => {
      document.querySelector("script[data-teskar-leaflet='1']")!.dispatchEvent(new Event("error"));
    });
    expect(container.querySelector(".live-map .map-loading")?.textContent).toBe("Loading map tiles…");
  });

  it("creates both maps once the marked script loads", async () => {
    const fake = fakeLeaflet();
    render(
      <>
        <LiveMap markers={[]} sites={[]} mapStyle="satellite" showAccuracy />
        <LiveMap markers={[]} sites={[]} mapStyle="street" showAccuracy />
      </>,
    );
    (window as { L?: unknown }).L = fake.L;
    await act(async () => {
      document.querySelector("script[data-teskar-leaflet='1']")!.dispatchEvent(new Event("load"));
    });
    expect(fake.names().filter((name) => name === "map")).toHaveLength(2);
    expect(fake.calls.filter((call) => call[0] === "tileLayer").map((call) => call[1])).toEqual([
      "https://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}",
      "https://{s}.tile.openstreetmap.org/{z}/{x}/{y}.png",
    ]);
  });
});

describe("the map", () => {
  it("starts at the default centre, swaps tiles by style, redraws on new data only, removes on unmount", async () => {
    vi.useFakeTimers();
    const fake = fakeLeaflet();
    (window as { L?: unknown }).L = fake.L;
    const officer = { username: "staff", latitude: 1, longitude: 2, state: "Live" };
    const view = render(<LiveMap markers={[officer]} sites={[]} mapStyle="satellite" showAccuracy={false} />);
    await act(async () => {});
    expect(fake.calls[0]).toEqual(["map", expect.any(HTMLDivElement), { zoomControl: true, attributionControl: true }]);
    expect((fake.calls[0][1] as HTMLElement).className).toBe("live-map");
    expect(fake.calls[1]).toEqual(["setView", [40.7128, -74.006], 13]);
    expect(fake.calls).toContainEqual(["setView", [1, 2], 17]);
    expect(fake.calls).toContainEqual([
      "tileLayer",
      "https://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}",
      { maxZoom: 20, attribution: "Tiles © Esri" },
    ]);
    const markerCall = fake.calls.find((call) => call[0] === "marker")!;
    expect(markerCall[1]).toEqual([1, 2]);
    expect(markerCall[2]).toMatchObject({
      title: "staff",
      icon: { className: "teskar-map-marker-shell", iconSize: [40, 40], iconAnchor: [20, 38], popupAnchor: [0, -34] },
    });
    act(() => void vi.advanceTimersByTime(25));
    expect(fake.names()).toContain("invalidateSize");

    fake.calls.length = 0;
    view.rerender(<LiveMap markers={[{ ...officer }]} sites={[]} mapStyle="street" showAccuracy={false} />);
    expect(fake.names()).toEqual(["removeLayer", "tileLayer"]);
    expect(fake.calls[0][1]).toContain("arcgisonline");

    fake.calls.length = 0;
    view.rerender(
      <LiveMap markers={[{ ...officer, latitude: 5 }]} sites={[]} mapStyle="street" showAccuracy={false} />,
    );
    expect(fake.names()).toEqual(["group.removeLayer", "marker", "marker.popup", "setView"]);

    fake.calls.length = 0;
    view.unmount();
    expect(fake.names()).toEqual(["remove"]);
  });
});

describe("redrawing with a popup open (the real Leaflet)", () => {
  let RealLeaflet: typeof Leaflet;
  beforeAll(async () => {
    RealLeaflet = (await import("leaflet")).default;
    // The library sets its global when loaded; the widget must still find it only when told.
    delete (window as { L?: unknown }).L;
  });
  const elements: HTMLElement[] = [];
  afterEach(() => {
    for (const element of elements.splice(0)) element.remove();
  });

  const officer = (username: string, latitude: number, state = "Live"): MapMarker => ({
    username,
    latitude,
    longitude: -74,
    state,
    officer_status: "On Scene",
  });

  function realMap() {
    const element = document.createElement("div");
    document.body.append(element);
    elements.push(element);
    const map = RealLeaflet.map(element).setView([40.7, -74], 13);
    const group = RealLeaflet.layerGroup().addTo(map);
    return { L: RealLeaflet, map, group, base: null, element };
  }
  const markersOf = (group: Leaflet.LayerGroup) =>
    group.getLayers().filter((layer): layer is Leaflet.Marker => layer instanceof RealLeaflet.Marker);
  const draw = (parts: ReturnType<typeof realMap>, markers: MapMarker[]) =>
    drawPlan(parts, planOverlays({ markers, sites: [], showAccuracy: true }));

  it("keeps the open popup of an officer still on the map, showing the new values, through other officers' fixes", () => {
    const parts = realMap();
    draw(parts, [officer("staff", 40.71), officer("manager", 40.72)]);
    const staff = markersOf(parts.group).find((marker) => marker.options.title === "staff")!;
    staff.openPopup();
    expect(parts.element.querySelector(".teskar-popup")?.textContent).toContain("Live · On Scene");

    for (const latitude of [40.73, 40.74, 40.75])
      draw(parts, [officer("staff", 40.71, "Stale"), officer("manager", latitude)]);
    expect(staff.isPopupOpen()).toBe(true);
    expect(markersOf(parts.group)).toHaveLength(2);
    expect(markersOf(parts.group)).toContain(staff);
    expect(parts.element.querySelectorAll(".leaflet-popup")).toHaveLength(1);
    expect(parts.element.querySelector(".teskar-popup")?.textContent).toContain("Stale · On Scene");

    // Its own new fix moves the open popup along.
    draw(parts, [officer("staff", 40.76, "Stale"), officer("manager", 40.75)]);
    expect(staff.isPopupOpen()).toBe(true);
    expect(staff.getLatLng().lat).toBe(40.76);
    expect(staff.getPopup()?.getLatLng()?.lat).toBe(40.76);
  });

  it("closes the popup when its officer is no longer on the map", () => {
    const parts = realMap();
    draw(parts, [officer("staff", 40.71), officer("manager", 40.72)]);
    markersOf(parts.group)[0].openPopup();
    draw(parts, [officer("manager", 40.72)]);
    expect(markersOf(parts.group).map((marker) => marker.options.title)).toEqual(["manager"]);
    expect(parts.element.querySelectorAll(".leaflet-popup")).toHaveLength(0);
  });
});
