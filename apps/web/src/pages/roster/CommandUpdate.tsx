import { CheckField, DateTimeField, SelectField, TextField, bindFields } from "../../components/form";
import type { PostOut, SiteOut, UserOut } from "../../lib/records";
import { SHIFT_STATUSES, postsForSite, type CommandForm } from "./rosterModel";

interface CommandUpdateProps {
  form: CommandForm;
  onChange: (form: CommandForm) => void;
  onSave: () => void;
  busy: boolean;
  officers: readonly UserOut[];
  sites: readonly SiteOut[];
  posts: readonly PostOut[];
}

/** The command block of a selected shift; a plain button, its values sent as they stand. */
export function CommandUpdate({ form, onChange, onSave, busy, officers, sites, posts }: CommandUpdateProps) {
  const field = bindFields(form, (edit) => onChange({ ...form, ...edit }));
  return (
    <section className="command-roster-update" aria-labelledby="roster-command-heading">
      <h3 className="section-title" id="roster-command-heading">
        Command update
      </h3>
      <div className="form compact-form command-shift-form">
        <SelectField
          label="Officer"
          choices={officers.map((officer) => officer.username)}
          {...field.text("username")}
        />
        <SelectField label="Site" choices={sites.map((site) => site.name)} {...field.text("site")} />
        <SelectField
          label="Post"
          choices={postsForSite(posts, form.site).map((post) => [post.post_id, post.post_name] as const)}
          {...field.text("postId")}
        >
          <option value="">Unassigned post</option>
        </SelectField>
        <TextField label="Role" {...field.text("shiftRole")} />
        <DateTimeField label="Start" {...field.text("start")} />
        <DateTimeField label="End" {...field.text("end")} />
        <SelectField label="Status" choices={SHIFT_STATUSES} {...field.text("status")} />
        <TextField label="Replacement for" placeholder="Officer or shift ID" {...field.text("replacementFor")} />
        <CheckField
          label="Override active-dispatch checkout protection"
          className="check-label full-width"
          {...field.check("override")}
        />
        <button type="button" className="primary" disabled={busy} onClick={onSave}>
          Save command update
        </button>
      </div>
    </section>
  );
}
