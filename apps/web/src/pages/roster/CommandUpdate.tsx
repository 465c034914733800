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
  const set = <Key extends keyof CommandForm>(key: Key, value: CommandForm[Key]) => onChange({ ...form, [key]: value });
  const text = (key: Exclude<keyof CommandForm, "override">) => (event: { target: { value: string } }) =>
    set(key, event.target.value);
  return (
    <section className="command-roster-update" aria-labelledby="roster-command-heading">
      <h3 className="section-title" id="roster-command-heading">
        Command update
      </h3>
      <div className="form compact-form command-shift-form">
        <label>
          Officer
          <select value={form.username} onChange={text("username")}>
            {officers.map((officer) => (
              <option key={officer.username} value={officer.username}>
                {officer.username}
              </option>
            ))}
          </select>
        </label>
        <label>
          Site
          <select value={form.site} onChange={text("site")}>
            {sites.map((site) => (
              <option key={site.id} value={site.name}>
                {site.name}
              </option>
            ))}
          </select>
        </label>
        <label>
          Post
          <select value={form.postId} onChange={text("postId")}>
            <option value="">Unassigned post</option>
            {postsForSite(posts, form.site).map((post) => (
              <option key={post.post_id} value={post.post_id}>
                {post.post_name}
              </option>
            ))}
          </select>
        </label>
        <label>
          Role
          <input value={form.shiftRole} onChange={text("shiftRole")} />
        </label>
        <label>
          Start
          <input type="datetime-local" value={form.start} onChange={text("start")} />
        </label>
        <label>
          End
          <input type="datetime-local" value={form.end} onChange={text("end")} />
        </label>
        <label>
          Status
          <select value={form.status} onChange={text("status")}>
            {SHIFT_STATUSES.map((status) => (
              <option key={status} value={status}>
                {status}
              </option>
            ))}
          </select>
        </label>
        <label>
          Replacement for
          <input
            value={form.replacementFor}
            placeholder="Officer or shift ID"
            onChange={text("replacementFor")}
          />
        </label>
        <label className="check-label full-width">
          <input
            type="checkbox"
            checked={form.override}
            onChange={(event) => set("override", event.target.checked)}
          />
          Override active-dispatch checkout protection
        </label>
        <button type="button" className="primary" disabled={busy} onClick={onSave}>
          Save command update
        </button>
      </div>
    </section>
  );
}
