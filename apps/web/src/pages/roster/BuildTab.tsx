import type { FormEvent } from "react";
import {
  DateTimeField,
  SelectField,
  SelectManyField,
  TextAreaField,
  TextField,
  bindFields,
} from "../../components/form";
import type { PostOut, SiteOut, UserOut } from "../../lib/records";
import { postsForSite, type BuildForm, type CopyForm } from "./rosterModel";

interface BuildTabProps {
  busy: boolean;
  sites: readonly SiteOut[];
  posts: readonly PostOut[];
  officers: readonly UserOut[];
  build: BuildForm;
  onBuild: (form: BuildForm) => void;
  onCreate: () => void;
  copy: CopyForm;
  onCopy: (form: CopyForm) => void;
  onCopyDay: () => void;
}

const submitted = (action: () => void) => (event: FormEvent) => {
  event.preventDefault();
  action();
};

/** Scheduling officers into a post and window, and copying one day's roster onto another. */
export function BuildTab(props: BuildTabProps) {
  const { busy, sites, posts, officers, build, onBuild, copy, onCopy } = props;
  const field = bindFields(build, (edit) => onBuild({ ...build, ...edit }));
  const copyField = bindFields(copy, (edit) => onCopy({ ...copy, ...edit }));
  // Another site's posts are not this site's: a new site clears the post.
  const chooseSite = (site: string) => onBuild({ ...build, site, postId: "" });
  const siteChoices = sites.map((site) => site.name);
  const postChoices = postsForSite(posts, build.site).map((post) => [post.post_id, post.post_name] as const);
  return (
    <div className="grid two roster-builder">
      <section className="panel" aria-labelledby="roster-build-heading">
        <h2 id="roster-build-heading">Create assignments</h2>
        <p>Schedule one officer or several officers into the same post and shift window.</p>
        <form className="form form-grid" onSubmit={submitted(props.onCreate)}>
          <DateTimeField label="Start" required {...field.text("start")} />
          <DateTimeField label="End" required {...field.text("end")} />
          <SelectField label="Site" choices={siteChoices} value={build.site} onChange={chooseSite} />
          <SelectField label="Post" choices={postChoices} {...field.text("postId")}>
            <option value="">Unassigned post</option>
          </SelectField>
          <div className="full-width">
            <SelectManyField
              label="Officers"
              size={Math.min(6, Math.max(3, officers.length))}
              choices={officers.map((officer) => officer.username)}
              value={build.usernames}
              onChange={(usernames) => onBuild({ ...build, usernames })}
              aria-describedby="roster-officers-hint"
            />
            <small id="roster-officers-hint">Hold Ctrl to select more than one officer.</small>
          </div>
          <TextField label="Shift role" {...field.text("shiftRole")} />
          <TextField
            label="Replacement for"
            placeholder="Original officer or shift ID"
            {...field.text("replacementFor")}
          />
          <TextAreaField label="Instructions / note" className="full-width" rows={3} {...field.text("note")} />
          <button type="submit" className="primary" disabled={busy || build.usernames.length === 0}>
            {build.usernames.length === 1 ? "Create assignment" : "Create assignments"}
          </button>
        </form>
      </section>
      <section className="panel" aria-labelledby="roster-copy-heading">
        <h2 id="roster-copy-heading">Copy a roster day</h2>
        <p>Duplicate all eligible assignments from one date to another while protecting against overlaps.</p>
        <form className="form" onSubmit={submitted(props.onCopyDay)}>
          <DateTimeField label="Source date" kind="date" required {...copyField.text("sourceDate")} />
          <DateTimeField label="Target date" kind="date" required {...copyField.text("targetDate")} />
          <SelectField label="Site filter" choices={siteChoices} {...copyField.text("site")}>
            <option value="">All sites</option>
          </SelectField>
          <button type="submit" className="primary" disabled={busy}>
            Copy roster day
          </button>
        </form>
        <p className="info-notice roster-helper">
          <span>
            Copied assignments return to <strong>Scheduled</strong> status. Confirmations, check-ins, call-offs, and
            completion timestamps are not copied.
          </span>
        </p>
      </section>
    </div>
  );
}
