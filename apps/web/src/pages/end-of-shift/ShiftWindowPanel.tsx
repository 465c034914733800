import type { SiteOut } from "../../lib/records";
import type { FormChange } from "./formFields";
import type { WindowForm } from "./shiftRequest";

interface ShiftWindowPanelProps {
  form: WindowForm;
  onChange: FormChange;
  dispatchers: readonly string[];
  // A dispatcher works on his or her own summaries only.
  dispatcherLocked: boolean;
  sites: readonly SiteOut[];
  busy: boolean;
  onPreview: () => void;
}

/** The shift window: bounds, dispatcher and site, and the preview button. */
export function ShiftWindowPanel({ form, onChange, dispatchers, dispatcherLocked, sites, busy, onPreview }: ShiftWindowPanelProps) {
  return (
    <section className="panel eos-window-panel">
      <div className="toolbar">
        <div>
          <h2>Shift window</h2>
          <p>Build a permanent preview from dispatch and roster records before submission.</p>
        </div>
        <button type="button" className="primary" disabled={busy} onClick={onPreview}>
          {busy ? "Loading…" : "Refresh activity preview"}
        </button>
      </div>
      <div className="form form-grid">
        <label>
          Shift start
          <input
            type="datetime-local"
            value={form.shift_start}
            onChange={(event) => onChange("shift_start", event.target.value)}
          />
        </label>
        <label>
          Shift end
          <input
            type="datetime-local"
            value={form.shift_end}
            onChange={(event) => onChange("shift_end", event.target.value)}
          />
        </label>
        <label>
          Dispatcher
          <select
            value={form.dispatcher}
            disabled={dispatcherLocked}
            onChange={(event) => onChange("dispatcher", event.target.value)}
          >
            {dispatchers.map((name) => (
              <option key={name} value={name}>
                {name}
              </option>
            ))}
          </select>
        </label>
        <label>
          Site
          <select value={form.site_filter} onChange={(event) => onChange("site_filter", event.target.value)}>
            <option value="">All sites</option>
            {sites.map((site) => (
              <option key={site.id} value={site.name}>
                {site.name}
              </option>
            ))}
          </select>
        </label>
      </div>
    </section>
  );
}
