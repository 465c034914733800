// The tab panels of the GPS page: live map, officer board, my GPS,
// history and GPS settings.

import type { FormEvent } from "react";
import { Link } from "react-router-dom";
import { EmptyState } from "../../components/EmptyState";
import { CheckField, SelectField, TextField, bindFields } from "../../components/form";
import { LiveMap } from "../../components/LiveMap/LiveMap";
import { StatusBadge } from "../../components/StatusBadge";
import { useFollowingDraft } from "../../lib/draft";
import { localDateTimeText } from "../../lib/localTime";
import type {
  GPSHistoryOut,
  GPSOut,
  GPSSettingsOut,
  GPSSettingsUpdate,
  OfficerBoardOut,
  SiteOut,
} from "../../lib/records";
import {
  HISTORY_WINDOWS,
  accuracyText,
  ageText,
  boardBoundary,
  coordinatesText,
  distanceText,
  gpsSettingsBody,
  gpsSettingsFields,
  ownBoundary,
  type Boundary,
  type GpsSettingsFields,
} from "./gpsView";

const orDash = (value: string | number | null | undefined) =>
  value === null || value === undefined || value === "" ? "—" : String(value);

function BoundaryText({ boundary }: { boundary: Boundary }) {
  return boundary.critical ? <span className="critical-text">{boundary.text}</span> : <>{boundary.text}</>;
}

export function MapTab(props: {
  command: boolean;
  loading: boolean;
  positions: GPSOut[];
  sites: SiteOut[];
  mapStyle: string;
  showAccuracy: boolean;
  onStyle: (style: "satellite" | "street") => void;
}) {
  const placed = props.positions.filter((entry) => entry.latitude !== null && entry.longitude !== null);
  const heading = props.command ? "Live officer map" : "My live map";
  return (
    <section className="panel gps-map-panel" aria-label={heading}>
      <div className="toolbar">
        <div>
          <h2>{heading}</h2>
          <p>Esri satellite imagery and OpenStreetMap are available without a Google Maps API key.</p>
        </div>
        <div className="page-actions">
          {(["satellite", "street"] as const).map((style) => (
            <button
              key={style}
              type="button"
              className={`${props.mapStyle === style ? "primary" : "secondary"} compact`}
              aria-pressed={props.mapStyle === style}
              onClick={() => props.onStyle(style)}
            >
              {style === "satellite" ? "Satellite" : "Street"}
            </button>
          ))}
        </div>
      </div>
      <LiveMap markers={placed} sites={props.sites} mapStyle={props.mapStyle} showAccuracy={props.showAccuracy} />
      {!props.loading && placed.length === 0 ? (
        <div className="warning-notice map-overlay-note" role="status">
          No officers currently have coordinates. Start GPS sharing under My GPS.
        </div>
      ) : null}
      <div className="map-legend">
        <span className="live">Live</span>
        <span className="attention">Stale / waiting</span>
        <span className="critical">Lost / outside boundary</span>
        <span className="off">Off duty</span>
      </div>
    </section>
  );
}

export function BoardTab({ board }: { board: OfficerBoardOut[] }) {
  return (
    <section className="panel" aria-label="Officer status and GPS board">
      <h2>Officer status and GPS board</h2>
      <p>Availability, post, active dispatch, GPS state, accuracy, and campus-boundary condition in one view.</p>
      <div className="officer-gps-grid">
        {board.map((entry) => {
          const gps = entry.gps;
          return (
            <article key={entry.username} className={`officer-gps-card${gps?.outside_geofence ? " outside" : ""}`}>
              <div className="officer-gps-head">
                <div>
                  <h3>{entry.username}</h3>
                  <small>
                    {entry.site || "No site"} · {entry.post_assignment || "No post"}
                  </small>
                </div>
                <div className="badge-stack">
                  <StatusBadge value={entry.status} compact />
                  <StatusBadge value={gps ? gps.state : "No GPS"} compact />
                </div>
              </div>
              <dl>
                <dt>Dispatch</dt>
                <dd>{orDash(entry.current_dispatch_id)}</dd>
                <dt>GPS received</dt>
                <dd>{gps ? ageText(gps.age_seconds) : "Never"}</dd>
                <dt>Accuracy</dt>
                <dd>{accuracyText(gps?.accuracy_meters)}</dd>
                <dt>Site distance</dt>
                <dd>{distanceText(gps?.distance_from_site_m)}</dd>
                <dt>Boundary</dt>
                <dd>
                  <BoundaryText boundary={boardBoundary(gps)} />
                </dd>
              </dl>
              {entry.note ? <p>{entry.note}</p> : null}
            </article>
          );
        })}
      </div>
    </section>
  );
}

export function MyGpsTab(props: {
  myLocation: GPSOut | null;
  secure: boolean;
  permission: string;
  tracking: boolean;
  enabled: boolean;
  onStart: () => void;
  onStop: () => void;
  onTest: () => void;
}) {
  const mine = props.myLocation;
  return (
    <div className="grid gps-my-grid">
      <section className="panel" aria-labelledby="gps-sharing-title">
        <div className="toolbar">
          <div>
            <h2 id="gps-sharing-title">GPS sharing on this device</h2>
            <p>Location collection runs only while this browser page remains open and active.</p>
          </div>
          <StatusBadge value={mine?.state ?? "Waiting"} />
        </div>
        <div className="gps-control-box">
          <div>
            <small>Browser context</small>
            <strong>{props.secure ? "Secure / localhost" : "Insecure"}</strong>
          </div>
          <div>
            <small>Permission</small>
            <strong>{props.permission}</strong>
          </div>
          <div>
            <small>Application tracking</small>
            <strong>{props.tracking ? "Running" : "Stopped"}</strong>
          </div>
        </div>
        <div className="page-actions" style={{ marginTop: 14 }}>
          <button type="button" className="primary" disabled={props.tracking || !props.enabled} onClick={props.onStart}>
            Start live GPS
          </button>
          <button
            type="button"
            className="danger-button"
            disabled={!props.tracking && !mine?.sharing_enabled}
            onClick={props.onStop}
          >
            Stop sharing
          </button>
          <button type="button" className="secondary" onClick={props.onTest}>
            Test permission
          </button>
        </div>
        <div className="info-notice notice" style={{ marginTop: 14 }}>
          For iPhone or Android testing from another device, open the portal through HTTPS. Localhost is secure only on
          the same computer.
        </div>
      </section>
      <section className="panel" aria-labelledby="gps-latest-title">
        <h2 id="gps-latest-title">Latest fix</h2>
        <p>Server-received position and operational context.</p>
        {mine ? (
          <dl className="gps-detail-list">
            <dt>GPS state</dt>
            <dd>{mine.state}</dd>
            <dt>Latitude</dt>
            <dd>{orDash(mine.latitude)}</dd>
            <dt>Longitude</dt>
            <dd>{orDash(mine.longitude)}</dd>
            <dt>Accuracy</dt>
            <dd>{accuracyText(mine.accuracy_meters)}</dd>
            <dt>Captured</dt>
            <dd>{localDateTimeText(mine.captured_at)}</dd>
            <dt>Received</dt>
            <dd>{localDateTimeText(mine.received_at)}</dd>
            <dt>Assigned site</dt>
            <dd>{orDash(mine.site)}</dd>
            <dt>Officer status</dt>
            <dd>{mine.officer_status}</dd>
            <dt>Post</dt>
            <dd>{orDash(mine.post_assignment)}</dd>
            <dt>Dispatch</dt>
            <dd>{orDash(mine.current_dispatch_id)}</dd>
            <dt>Boundary</dt>
            <dd>
              <BoundaryText boundary={ownBoundary(mine)} />
            </dd>
          </dl>
        ) : (
          <p>No GPS record available.</p>
        )}
      </section>
    </div>
  );
}

export function HistoryTab(props: {
  officers: string[];
  officer: string;
  hours: number;
  history: GPSHistoryOut[];
  sites: SiteOut[];
  mapStyle: string;
  onOfficer: (name: string) => void;
  onHours: (hours: number) => void;
  onLoad: () => void;
}) {
  return (
    <section className="panel" aria-label="GPS history and playback path">
      <h2>GPS history and playback path</h2>
      <p>History retention is limited by GPS settings. New points are saved while sharing is active.</p>
      <div className="history-controls">
        <SelectField label="Officer" choices={props.officers} value={props.officer} onChange={props.onOfficer} />
        <SelectField
          label="Window"
          choices={HISTORY_WINDOWS.map((choice) => [choice.hours, choice.label] as const)}
          value={props.hours}
          onChange={(hours) => props.onHours(Number(hours))}
        />
        <button type="button" className="primary" onClick={props.onLoad}>
          Load history
        </button>
      </div>
      <LiveMap
        markers={[]}
        sites={props.sites}
        mapStyle={props.mapStyle}
        showAccuracy={false}
        history={props.history}
        selectedUsername={props.officer}
      />
      <div style={{ marginTop: 14 }}>
        {props.history.length > 0 ? (
          <div className="table-wrap">
            <table className="data-table">
              <thead>
                <tr>
                  <th scope="col">Received</th>
                  <th scope="col">Coordinates</th>
                  <th scope="col">Accuracy</th>
                  <th scope="col">Site</th>
                  <th scope="col">Status</th>
                  <th scope="col">Dispatch</th>
                </tr>
              </thead>
              <tbody>
                {props.history.map((point) => (
                  <tr key={point.id}>
                    <td>{localDateTimeText(point.received_at)}</td>
                    <td>{coordinatesText(point.latitude, point.longitude)}</td>
                    <td>{accuracyText(point.accuracy_meters)}</td>
                    <td>{orDash(point.site)}</td>
                    <td>{point.officer_status}</td>
                    <td>{orDash(point.current_dispatch_id)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        ) : (
          <EmptyState title="No history loaded" text="Select an officer and load a time window." />
        )}
      </div>
    </section>
  );
}

// The settings typed as numbers (held as text until sent).
type NumberKey = Exclude<keyof GpsSettingsFields, "enabled" | "show_accuracy_circles" | "default_map_style">;

const NUMBER_FIELDS: ReadonlyArray<{ label: string; name: NumberKey; min: number; max: number }> = [
  { label: "Update interval (seconds)", name: "update_interval_seconds", min: 10, max: 300 },
  { label: "Stale after (seconds)", name: "stale_after_seconds", min: 30, max: 1800 },
  { label: "Lost after (seconds)", name: "critical_after_seconds", min: 60, max: 7200 },
  { label: "History retention (days)", name: "history_retention_days", min: 1, max: 30 },
];

export function SettingsTab(props: {
  settings: GPSSettingsOut;
  sites: SiteOut[];
  // Answers the stored settings, or null when the save failed.
  onSave: (body: GPSSettingsUpdate) => Promise<GPSSettingsOut | null>;
}) {
  const { settings } = props;
  // The fields follow the stored settings except where the user has typed since; after a save
  // they show what the service stored.
  const fields = useFollowingDraft(gpsSettingsFields(settings));
  const field = bindFields(fields.values, fields.edit);
  const submit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const sent = fields.values;
    const saved = await props.onSave(gpsSettingsBody(sent));
    if (saved) fields.saved(sent, gpsSettingsFields(saved));
  };
  return (
    <div className="grid gps-settings-grid">
      <section className="panel" aria-labelledby="gps-settings-title">
        <h2 id="gps-settings-title">GPS health settings</h2>
        <p>Configure foreground update frequency, stale/lost thresholds, history retention, and map defaults.</p>
        <small>
          Updated by {settings.updated_by} · {localDateTimeText(settings.updated_at)}
        </small>
        <form className="form form-grid" onSubmit={(event) => void submit(event)}>
          <CheckField label="Enable live GPS" name="enabled" {...field.check("enabled")} />
          <CheckField
            label="Show accuracy circles"
            name="show_accuracy_circles"
            {...field.check("show_accuracy_circles")}
          />
          {NUMBER_FIELDS.map(({ label, name, min, max }) => (
            <TextField
              key={name}
              label={label}
              type="number"
              name={name}
              required
              min={min}
              max={max}
              step={1}
              {...field.text(name)}
            />
          ))}
          <SelectField label="Default map style" name="default_map_style" {...field.text("default_map_style")}>
            <option value="satellite">Satellite</option>
            <option value="street">Street</option>
          </SelectField>
          <button type="submit" className="primary full-width">
            Save GPS settings
          </button>
        </form>
      </section>
      <section className="panel" aria-labelledby="gps-boundaries-title">
        <h2 id="gps-boundaries-title">Campus boundaries</h2>
        <p>GPS boundary centers and radii are managed per site.</p>
        <div className="records">
          {props.sites.map((site) => (
            <div className="record" key={site.id}>
              <div>
                <h3>{site.name}</h3>
                <p>
                  {site.latitude !== null && site.longitude !== null
                    ? `${site.latitude}, ${site.longitude}`
                    : "Center not configured"}
                </p>
                <small>{site.geofence_radius_m} m radius</small>
              </div>
              <div>
                <StatusBadge value={site.latitude !== null ? "Configured" : "Not configured"} />
              </div>
            </div>
          ))}
        </div>
        <Link className="secondary" to="/admin/sites">
          Configure site boundaries
        </Link>
      </section>
    </div>
  );
}
