import { memo } from "react";
import { EmptyState } from "../../components/EmptyState";
import { SelectField, bindFields } from "../../components/form";
import { StatusBadge } from "../../components/StatusBadge";
import { WindowedList } from "../../components/WindowedRows";
import type { ShiftOut, SiteOut, UserOut } from "../../lib/records";
import { SHIFT_STATUSES, type ListFilters } from "./rosterModel";
import { recordsLine, shiftEntryTexts } from "./rosterTexts";

interface ShiftListProps {
  staff: boolean;
  command: boolean;
  shifts: readonly ShiftOut[];
  filters: ListFilters;
  onFilters: (filters: ListFilters) => void;
  sites: readonly SiteOut[];
  officers: readonly UserOut[];
  selectedId: string;
  onSelect: (shiftId: string) => void;
}

/** The list panel of the first tab: heading, filters for command roles, one button per shift. */
export function ShiftList(props: ShiftListProps) {
  const { staff, command, shifts, filters, onFilters, sites, officers, selectedId, onSelect } = props;
  const field = bindFields(filters, (edit) => onFilters({ ...filters, ...edit }));
  return (
    <section className="panel" aria-labelledby="roster-list-heading">
      <div className="toolbar">
        <div>
          <h2 id="roster-list-heading">{staff ? "Upcoming assignments" : "Roster assignments"}</h2>
          <p>{recordsLine(shifts.length)}</p>
        </div>
      </div>
      {command ? (
        <form
          className="roster-filters form-grid form compact-form"
          aria-label="Roster filters"
          onSubmit={(event) => event.preventDefault()}
        >
          <SelectField label="Site" choices={sites.map((site) => site.name)} {...field.text("site")}>
            <option value="">All sites</option>
          </SelectField>
          <SelectField
            label="Officer"
            choices={officers.map((officer) => officer.username)}
            {...field.text("username")}
          >
            <option value="">All officers</option>
          </SelectField>
          <SelectField label="Status" choices={SHIFT_STATUSES} {...field.text("status")}>
            <option value="">All statuses</option>
          </SelectField>
        </form>
      ) : null}
      {shifts.length ? (
        <ShiftEntries shifts={shifts} selectedId={selectedId} onSelect={onSelect} />
      ) : (
        <EmptyState
          heading="h3"
          title="No assignments found"
          text="Create a roster assignment or adjust the filters."
        />
      )}
    </section>
  );
}

interface ShiftEntriesProps {
  shifts: readonly ShiftOut[];
  selectedId: string;
  onSelect: (shiftId: string) => void;
}

// An entry's three lines between its padding and border, and the gap below it, in px.
const ENTRY_PITCH = 86;

// Thousands of entries: those in the list's view drawn, again only when the list, the selection
// or the scroll position changes, never while someone types elsewhere on the page.
const ShiftEntries = memo(function ShiftEntries({ shifts, selectedId, onSelect }: ShiftEntriesProps) {
  return (
    <WindowedList
      className="records roster-records"
      rows={shifts}
      pitch={ENTRY_PITCH}
      row={(shift) => (
        <ShiftEntry key={shift.shift_id} shift={shift} selected={shift.shift_id === selectedId} onSelect={onSelect} />
      )}
    />
  );
});

// A new selection draws again only the two entries whose mark changes.
const ShiftEntry = memo(function ShiftEntry({
  shift,
  selected,
  onSelect,
}: {
  shift: ShiftOut;
  selected: boolean;
  onSelect: (id: string) => void;
}) {
  const texts = shiftEntryTexts(shift);
  return (
    <button
      type="button"
      className={selected ? "record roster-record selected" : "record roster-record"}
      aria-pressed={selected}
      onClick={() => onSelect(shift.shift_id)}
    >
      <span>
        <strong>{texts.title}</strong>
        <br />
        <span>{texts.line}</span>
        <br />
        <small>{texts.small}</small>
      </span>
      <span className="badge-stack">
        <StatusBadge value={shift.roster_state} compact />
        {shift.replacement_for ? <small>Replacement</small> : null}
      </span>
    </button>
  );
});
