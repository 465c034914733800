import { useState, type FormEvent } from "react";
import { CheckField, TextField, bindFields, editing } from "../../components/form";
import { PanelToolbar } from "../../components/PanelToolbar";
import { StatusBadge } from "../../components/StatusBadge";
import { apiJson } from "../../lib/api";
import type { SiteOut } from "../../lib/records";
import { AdminLayout } from "./AdminLayout";
import { CreatePanel, EditorPanel } from "./AdminPanels";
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

  const locateEditedSite = () =>
    locate(({ coords }) => edit({ latitude: coords.latitude, longitude: coords.longitude }));
  const locateNewSite = () =>
    locate(({ coords }) =>
      setForm((current) => ({ ...current, latitude: String(coords.latitude), longitude: String(coords.longitude) })),
    );

  const create = () =>
    void change(async () => {
      const created = await apiJson<SiteOut>("/sites", { method: "POST", body: JSON.stringify(siteCreateBody(form)) });
      answerSuccess(siteCreatedText(created));
      setForm(NEW_SITE);
      select(created);
    }, FALLBACKS.createSite);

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

  // The editor's number fields: an emptied one means no value.
  const numberField = (site: SiteDraft, key: "latitude" | "longitude" | "geofence_radius_m") => ({
    value: numberText(site[key]),
    onChange: (text: string) => edit({ [key]: numberOrNull(text) }),
  });
  const editorField = selected ? bindFields(selected, edit) : null;

  const editor = (
    <EditorPanel
      title={selected ? `Edit ${selected.name}` : "Select a site"}
      text="Coordinates represent the center of the circular campus boundary."
      empty={{ title: "No site selected", text: "Choose a facility to edit its operating status and boundary." }}
    >
      {selected && editorField ? (
        <form className="form" onSubmit={save}>
          <TextField label="Site name" required {...editorField.text("name")} />
          <div className="form-grid grid">
            <TextField label="Latitude" type="number" step="any" {...numberField(selected, "latitude")} />
            <TextField label="Longitude" type="number" step="any" {...numberField(selected, "longitude")} />
          </div>
          <TextField
            label="Geofence radius (meters)"
            type="number"
            {...RADIUS_BOUNDS}
            {...numberField(selected, "geofence_radius_m")}
          />
          <CheckField label="Active site" {...editorField.check("active")} />
          <div className="buttonrow">
            <button type="submit" className="primary" disabled={busy}>
              Save site
            </button>
            <button type="button" className="secondary" disabled={locating} onClick={locateEditedSite}>
              {locating ? "Locating…" : "Use this device location"}
            </button>
          </div>
        </form>
      ) : null}
    </EditorPanel>
  );

  const field = bindFields(form, editing(setForm));
  const createPanel = (
    <CreatePanel
      title="Create site"
      text="Add a campus or facility without disrupting historical records from other sites."
      onSubmit={create}
    >
      <TextField label="Site name" required minLength={2} {...field.text("name")} />
      <TextField
        label="Boundary radius (meters)"
        type="number"
        {...RADIUS_BOUNDS}
        {...field.text("geofence_radius_m")}
      />
      <TextField label="Latitude" type="number" step="any" {...field.text("latitude")} />
      <TextField label="Longitude" type="number" step="any" {...field.text("longitude")} />
      <CheckField label="Active site" className="check-label full-width" {...field.check("active")} />
      <div className="buttonrow full-width">
        <button type="submit" className="primary" disabled={busy}>
          Create site
        </button>
        <button type="button" className="secondary" disabled={locating} onClick={locateNewSite}>
          Use current location
        </button>
      </div>
    </CreatePanel>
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
