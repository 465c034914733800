import { describe, expect, it } from "vitest";
import {
  COLORS,
  baseTiles,
  escapeHtml,
  fitFor,
  markerColor,
  markerIconHtml,
  markerInitials,
  planOverlays,
  popupLines,
  type MapMarker,
  type MapSite,
} from "./mapDrawing";

const officer = (fields: Partial<MapMarker> = {}): MapMarker => ({
  username: "staff",
  latitude: 40.75,
  longitude: -73.98,
  state: "Live",
  accuracy_meters: 12,
  officer_status: "On Duty",
  site: "North Campus",
  post_assignment: "Gate 1",
  current_dispatch_id: "DSP-0001",
  distance_from_site_m: 123.6,
  outside_geofence: false,
  ...fields,
});
const site = (fields: Partial<MapSite> = {}): MapSite => ({
  name: "North Campus",
  latitude: 40.7,
  longitude: -74,
  geofence_radius_m: 500,
  ...fields,
});

describe("marker colours", () => {
  it.each([
    ["Live", false, COLORS.live],
    ["Live", true, COLORS.critical],
    ["Off Duty", true, COLORS.critical],
    ["Lost", false, COLORS.critical],
    ["Permission Denied", false, COLORS.critical],
    ["Stale", false, COLORS.attention],
    ["Waiting", false, COLORS.attention],
    ["Unavailable", false, COLORS.attention],
    ["Not Sharing", false, COLORS.attention],
    ["Off Duty", false, COLORS.off],
    ["Something new", false, COLORS.live],
  ])("%s, outside %s: %s", (state, outside, colour) => {
    expect(markerColor({ state, outside_geofence: outside })).toBe(colour);
  });

  it("puts the colour and the initials into the icon", () => {
    const html = markerIconHtml(officer({ state: "Stale" }));
    expect(html).toContain('class="teskar-map-marker"');
    expect(html).toContain(`--marker-color: ${COLORS.attention}`);
    expect(html).toContain("<span>ST</span>");
  });
});

describe("initials", () => {
  it.each([
    ["staff", "ST"],
    ["j", "J"],
    ["", ""],
    [null, ""],
    ["élan", "ÉL"],
  ])("%s → %s", (name, initials) => {
    expect(markerInitials(name)).toBe(initials);
  });

  it("escapes the initials", () => {
    expect(markerIconHtml(officer({ username: "<b>&" }))).toContain("<span>&lt;B</span>");
  });
});

describe("popup lines", () => {
  it("lists name, state, site and post, dispatch, distance", () => {
    expect(popupLines(officer())).toEqual([
      "<b>staff</b>",
      "Live · On Duty",
      "North Campus · Gate 1",
      "DSP-0001",
      "124 m from site center",
    ]);
  });

  it("names what is missing and adds the boundary line when outside", () => {
    expect(
      popupLines(
        officer({
          site: "",
          post_assignment: "",
          current_dispatch_id: "",
          distance_from_site_m: null,
          outside_geofence: true,
        }),
      ),
    ).toEqual([
      "<b>staff</b>",
      "Live · On Duty",
      "No assigned site · No post",
      "No active dispatch",
      "Not calculated",
      "<strong>OUTSIDE CAMPUS BOUNDARY</strong>",
    ]);
  });

  it('escapes "<b>&" in every text', () => {
    const lines = popupLines(
      officer({
        username: "<b>&",
        state: "<b>&",
        officer_status: "'\"",
        site: "<b>&",
        post_assignment: "<b>&",
        current_dispatch_id: "<b>&",
      }),
    );
    expect(lines.join("\n")).not.toContain("<b>&<");
    expect(lines[0]).toBe("<b>&lt;b&gt;&amp;</b>");
    expect(lines[1]).toBe("&lt;b&gt;&amp; · &#39;&quot;");
    expect(lines[2]).toBe("&lt;b&gt;&amp; · &lt;b&gt;&amp;");
    expect(lines[3]).toBe("&lt;b&gt;&amp;");
  });

  it.each([
    [null, ""],
    [undefined, ""],
    [`<a href="x">'&'</a>`, "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;"],
  ])("escapeHtml(%s)", (value, text) => {
    expect(escapeHtml(value)).toBe(text);
  });
});

describe("base tiles", () => {
  it.each([
    ["street", "https://{s}.tile.openstreetmap.org/{z}/{x}/{y}.png", "© OpenStreetMap contributors"],
    [
      "satellite",
      "https://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}",
      "Tiles © Esri",
    ],
    [
      "hybrid",
      "https://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}",
      "Tiles © Esri",
    ],
  ])("%s", (style, url, attribution) => {
    expect(baseTiles(style)).toEqual({ url, maxZoom: 20, attribution });
  });
});

describe("fit", () => {
  it.each([
    [[], { kind: "none" }],
    [[[1, 2]], { kind: "center", point: [1, 2], zoom: 17 }],
    [
      [
        [1, 2],
        [3, 4],
      ],
      {
        kind: "bounds",
        points: [
          [1, 2],
          [3, 4],
        ],
        padding: 40,
        maxZoom: 18,
      },
    ],
  ])("%j points", (points, fit) => {
    expect(fitFor(points as Array<[number, number]>)).toEqual(fit);
  });

  it("centres on the one officer when no site has coordinates", () => {
    const plan = planOverlays({
      markers: [officer()],
      sites: [site({ latitude: null, longitude: null })],
      showAccuracy: false,
    });
    expect(plan.fit).toEqual({ kind: "center", point: [40.75, -73.98], zoom: 17 });
    expect(plan.shapes.map((shape) => shape.kind)).toEqual(["marker"]);
  });

  it("skips records without both coordinates and leaves the view alone", () => {
    const plan = planOverlays({
      markers: [officer({ latitude: null }), officer({ longitude: null })],
      sites: [site({ longitude: null })],
      showAccuracy: true,
    });
    expect(plan).toEqual({ shapes: [], fit: { kind: "none" } });
  });
});

describe("overlays", () => {
  it("draws a site as a dashed boundary and a centre dot, escaped tooltips", () => {
    const plan = planOverlays({ markers: [], sites: [site({ name: "A<&>B" })], showAccuracy: true });
    expect(plan.shapes).toEqual([
      {
        kind: "circle",
        center: [40.7, -74],
        radius: 500,
        style: { color: "#5aa7ff", weight: 2, fillColor: "#5aa7ff", fillOpacity: 0.06, dashArray: "7 7" },
        tooltip: "A&lt;&amp;&gt;B campus boundary",
      },
      {
        kind: "circleMarker",
        center: [40.7, -74],
        radius: 4,
        style: { color: "#5aa7ff", fillColor: "#5aa7ff", fillOpacity: 1 },
        tooltip: "A&lt;&amp;&gt;B center",
      },
    ]);
  });

  it.each([
    [true, 12, 1],
    [false, 12, 0],
    [true, 0, 0],
    [true, null, 0],
  ])("accuracy flag %s, accuracy %s: %i circle(s)", (flag, accuracy, circles) => {
    const plan = planOverlays({ markers: [officer({ accuracy_meters: accuracy })], sites: [], showAccuracy: flag });
    const drawn = plan.shapes.filter((shape) => shape.kind === "circle");
    expect(drawn).toHaveLength(circles);
    if (circles === 1) {
      expect(drawn[0]).toEqual({
        kind: "circle",
        center: [40.75, -73.98],
        radius: 12,
        style: { color: COLORS.live, weight: 1, fillColor: COLORS.live, fillOpacity: 0.08 },
      });
    }
  });

  it("draws the history oldest to newest with its end markers and fits to it", () => {
    const history = [
      { latitude: 3, longitude: 30 },
      { latitude: Number.NaN, longitude: 20 },
      { latitude: 2, longitude: 20 },
      { latitude: 1, longitude: 10 },
    ];
    const plan = planOverlays({ markers: [], sites: [], showAccuracy: false, history, selectedUsername: "<x>" });
    expect(plan.shapes).toEqual([
      {
        kind: "polyline",
        points: [
          [1, 10],
          [2, 20],
          [3, 30],
        ],
        style: { color: "#aa7cff", weight: 4, opacity: 0.82 },
        tooltip: "&lt;x&gt; GPS history",
      },
      {
        kind: "circleMarker",
        center: [1, 10],
        radius: 5,
        style: { color: "#aa7cff", fillColor: "#aa7cff", fillOpacity: 1 },
        tooltip: "History start",
      },
      {
        kind: "circleMarker",
        center: [3, 30],
        radius: 6,
        style: { color: "#18bd66", fillColor: "#18bd66", fillOpacity: 1 },
        tooltip: "Latest history point",
      },
    ]);
    expect(plan.fit).toEqual({
      kind: "bounds",
      points: [
        [1, 10],
        [2, 20],
        [3, 30],
      ],
      padding: 40,
      maxZoom: 18,
    });
  });

  it("draws no path for one history point and does not fit to it", () => {
    const plan = planOverlays({
      markers: [officer()],
      sites: [],
      showAccuracy: false,
      history: [{ latitude: 1, longitude: 1 }],
    });
    expect(plan.shapes.map((shape) => shape.kind)).toEqual(["marker"]);
    expect(plan.fit).toEqual({ kind: "center", point: [40.75, -73.98], zoom: 17 });
  });

  it("names each marker by its user name and binds its popup", () => {
    const [marker] = planOverlays({ markers: [officer({ username: "a&b" })], sites: [], showAccuracy: false }).shapes;
    expect(marker).toMatchObject({ kind: "marker", title: "a&b" });
    expect(marker.kind === "marker" && marker.popupHtml).toBe(
      '<div class="teskar-popup"><b>a&amp;b</b><br>Live · On Duty<br>North Campus · Gate 1<br>DSP-0001<br>124 m from site center</div>',
    );
  });
});
