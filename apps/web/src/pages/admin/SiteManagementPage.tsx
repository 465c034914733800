import { useState, type FormEvent } from "react";
import { EmptyState } from "../../components/EmptyState";
import { PanelToolbar } from "../../components/PanelToolbar";
import { StatusBadge } from "../../components/StatusBadge";
import { apiJson } from "../../lib/api";
import type { SiteOut } from "../../lib/records";
import { AdminLayout } from "./AdminLayout";
import {
  FALLBACKS,
  NEW_SITE,
  numberOrNull,
  siteBoundaryBadge,
  siteCoordinatesLine,
  siteCreateBody,
  siteCreatedText,
  siteSavedText,
  siteUpdateBody,
  type SiteDraft,
  type SiteForm,
} from "./adminView";
import { useAdminDirectory } from "./useAdminDirectory";

// A fresh, precise fix: no cached position, up to 20 s.
const POSITION_OPTIONS: PositionOptions = { enableHighAccuracy: true, timeout: 20_000, maximumAge: 0 };
const RADIUS_BOUNDS = { min: 25, max: 25_000 } as const;

const numberText = (value: number | null) => (value === null ? "" : String(value));

export default function SiteManagementPage() {
  const directory = useAdminDirectory<SiteOut, SiteDraft>({
    path: "/sites?include_inactive=true",
    loadFallback: FALLBACKS.loadSites,
    clearErrorOnLoad: true,
    sameRecord: (a, b) => a.id === b.id,
    followLoads: true,
  });
  const { records, selected, select, edit, stored, busy, change, answerError, answerSuccess } = directory;
  const [form, setForm] = useState<SiteForm>(NEW_SITE);
  const [locating, setLocating] = useState(false);

  // Asks the browser for this device's position; nothing happens where it offers none.
  const locate = (use: (position: GeolocationPosition) => void) => {
    if (!("geolocation" in navigator)) return;
    setLocating(true);
    navigator.geolocation.getCurrentPosition(
      (position) => {
        use(position);
        setLocating(false);
      },
      (failure) => {
        answerError(failure.message);
        setLocating(false);
      },
      POSITION_OPTIONS,
    );
  };

  const create = (event: FormEvent) => {
    event.preventDefault();
    void change(async () => {
      const created = await apiJson<SiteOut>("/sites", { method: "POST", body: JSON.stringify(siteCreateBody(form)) });
      answerSuccess(siteCreatedText(created));
      setForm(NEW_SITE);
      select(created);
    }, FALLBACKS.createSite);
  };

  const save = (event: FormEvent) => {
    event.preventDefault();
    if (!selected) return;
    void change(async () => {
      const sent = siteUpdateBody(selected);
      const saved = await apiJson<SiteOut>(`/sites/${selected.id}`, {
        method: "PATCH",
        body: JSON.stringify(sent),
      });
      stored(sent, saved);
      answerSuccess(siteSavedText(saved));
    }, FALLBACKS.saveSite);
  };

  const directoryPanel = (
    <div className="panel">
      <PanelToolbar title="Site directory" text={`${records.length} facilities, including inactive records.`} />
      <div className="records admin-records">
        {records.map((site) => (
          <button
            key={site.id}
            type="button"
            className={`site-select-card${selected?.id === site.id ? " active" : ""}`}
            aria-pressed={selected?.id === site.id}
            onClick={() => select({ ...site })}
          >
            <span>
              <strong>{site.name}</strong>
              <br />
              <small>{siteCoordinatesLine(site)}</small>
            </span>
            <span className="badge-stack">
              <StatusBadge value={site.active ? "Active" : "Inactive"} />
              <StatusBadge value={siteBoundaryBadge(site)} />
            </span>
          </button>
        ))}
      </div>
    </div>
  );

  const editor = (
    <div className="panel admin-editor">
      <PanelToolbar
        title={selected ? `Edit ${selected.name}` : "Select a site"}
        text="Coordinates represent the center of the circular campus boundary."
      />
      {selected ? (
        <form className="form" onSubmit={save}>
          <label>
            Site name
            <input required value={selected.name} onChange={(event) => edit({ name: event.target.value })} />
          </label>
          <div className="form-grid grid">
            <label>
              Latitude
              <input
                type="number"
                step="any"
                value={numberText(selected.latitude)}
                onChange={(event) => edit({ latitude: numberOrNull(event.target.value) })}
              />
            </label>
            <label>
              Longitude
              <input
                type="number"
                step="any"
                value={numberText(selected.longitude)}
                onChange={(event) => edit({ longitude: numberOrNull(event.target.value) })}
              />
            </label>
          </div>
          <label>
            Geofence radius (meters)
            <input
              type="number"
              {...RADIUS_BOUNDS}
              value={numberText(selected.geofence_radius_m)}
              onChange={(event) => edit({ geofence_radius_m: numberOrNull(event.target.value) })}
            />
          </label>
          <label className="check-label">
            <input
              type="checkbox"
              checked={selected.active}
              onChange={(event) => edit({ active: event.target.checked })}
            />
            Active site
          </label>
          <div className="buttonrow">
            <button type="submit" className="primary" disabled={busy}>
              Save site
            </button>
            <button
              type="button"
              className="secondary"
              disabled={locating}
              onClick={() =>
                locate(({ coords }) => edit({ latitude: coords.latitude, longitude: coords.longitude }))
              }
            >
              {locating ? "Locating…" : "Use this device location"}
            </button>
          </div>
        </form>
      ) : (
        <EmptyState title="No site selected" text="Choose a facility to edit its operating status and boundary." />
      )}
    </div>
  );

  const createPanel = (
    <section className="panel create-admin-panel">
      <PanelToolbar
        title="Create site"
        text="Add a campus or facility without disrupting historical records from other sites."
      />
      <form className="form form-grid" onSubmit={create}>
        <label>
          Site name
          <input
            required
            minLength={2}
            value={form.name}
            onChange={(event) => setForm({ ...form, name: event.target.value })}
          />
        </label>
        <label>
          Boundary radius (meters)
          <input
            type="number"
            {...RADIUS_BOUNDS}
            value={form.geofence_radius_m}
            onChange={(event) => setForm({ ...form, geofence_radius_m: event.target.value })}
          />
        </label>
        <label>
          Latitude
          <input
            type="number"
            step="any"
            value={form.latitude}
            onChange={(event) => setForm({ ...form, latitude: event.target.value })}
          />
        </label>
        <label>
          Longitude
          <input
            type="number"
            step="any"
            value={form.longitude}
            onChange={(event) => setForm({ ...form, longitude: event.target.value })}
          />
        </label>
        <label className="check-label full-width">
          <input
            type="checkbox"
            checked={form.active}
            onChange={(event) => setForm({ ...form, active: event.target.checked })}
          />
          Active site
        </label>
        <div className="buttonrow full-width">
          <button type="submit" className="primary" disabled={busy}>
            Create site
          </button>
          <button
            type="button"
            className="secondary"
            disabled={locating}
            onClick={() =>
              locate(({ coords }) =>
                setForm((current) => ({
                  ...current,
                  latitude: String(coords.latitude),
                  longitude: String(coords.longitude),
                })),
              )
            }
          >
            Use current location
          </button>
        </div>
      </form>
    </section>
  );

  return (
    <AdminLayout
      title="Site Management"
      description="Create facilities, maintain active status, and configure GPS campus boundaries."
      notices={directory}
      onRefresh={() => void directory.reload()}
      directory={directoryPanel}
      editor={editor}
      create={createPanel}
    />
  );
}
