import { DateTimeField, SelectField, bindFields } from "../../components/form";
import type { SiteOut } from "../../lib/records";
import type { WindowForm } from "./shiftRequest";

interface ShiftWindowPanelProps {
  form: WindowForm;
  onChange: (changes: Partial<WindowForm>) => void;
  dispatchers: readonly string[];
  // A dispatcher works on his or her own summaries only.
  dispatcherLocked: boolean;
  sites: readonly SiteOut[];
  busy: boolean;
  onPreview: () => void;
}

/** The shift window: bounds, dispatcher and site, and the preview button. */
export function ShiftWindowPanel({
  form,
  onChange,
  dispatchers,
  dispatcherLocked,
  sites,
  busy,
  onPreview,
}: ShiftWindowPanelProps) {
  const field = bindFields(form, onChange);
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
        <DateTimeField label="Shift start" {...field.text("shift_start")} />
        <DateTimeField label="Shift end" {...field.text("shift_end")} />
        <SelectField
          label="Dispatcher"
          disabled={dispatcherLocked}
          choices={dispatchers}
          {...field.text("dispatcher")}
        />
        <SelectField label="Site" choices={sites.map((site) => site.name)} {...field.text("site_filter")}>
          <option value="">All sites</option>
        </SelectField>
      </div>
    </section>
  );
}
