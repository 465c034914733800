import type { FormEvent } from "react";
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
  const setBuild = <Key extends keyof BuildForm>(key: Key, value: BuildForm[Key]) => onBuild({ ...build, [key]: value });
  const buildText = (key: "start" | "end" | "postId" | "shiftRole" | "note" | "replacementFor") =>
    (event: { target: { value: string } }) => setBuild(key, event.target.value);
  const setCopy = (key: keyof CopyForm) => (event: { target: { value: string } }) =>
    onCopy({ ...copy, [key]: event.target.value });
  const siteOptions = sites.map((site) => (
    <option key={site.id} value={site.name}>
      {site.name}
    </option>
  ));
  return (
    <div className="grid two roster-builder">
      <section className="panel" aria-labelledby="roster-build-heading">
        <h2 id="roster-build-heading">Create assignments</h2>
        <p>Schedule one officer or several officers into the same post and shift window.</p>
        <form className="form form-grid" onSubmit={submitted(props.onCreate)}>
          <label>
            Start
            <input type="datetime-local" required value={build.start} onChange={buildText("start")} />
          </label>
          <label>
            End
            <input type="datetime-local" required value={build.end} onChange={buildText("end")} />
          </label>
          <label>
            Site
            <select value={build.site} onChange={(event) => onBuild({ ...build, site: event.target.value, postId: "" })}>
              {siteOptions}
            </select>
          </label>
          <label>
            Post
            <select value={build.postId} onChange={buildText("postId")}>
              <option value="">Unassigned post</option>
              {postsForSite(posts, build.site).map((post) => (
                <option key={post.post_id} value={post.post_id}>
                  {post.post_name}
                </option>
              ))}
            </select>
          </label>
          <div className="full-width">
            <label>
              Officers
            <select
              multiple
              size={Math.min(6, Math.max(3, officers.length))}
              value={build.usernames}
              onChange={(event) =>
                setBuild("usernames", Array.from(event.target.selectedOptions, (option) => option.value))
              }
              aria-describedby="roster-officers-hint"
            >
              {officers.map((officer) => (
                <option key={officer.username} value={officer.username}>
                  {officer.username}
                </option>
              ))}
            </select>
            </label>
            <small id="roster-officers-hint">Hold Ctrl to select more than one officer.</small>
          </div>
          <label>
            Shift role
            <input value={build.shiftRole} onChange={buildText("shiftRole")} />
          </label>
          <label>
            Replacement for
            <input
              value={build.replacementFor}
              placeholder="Original officer or shift ID"
              onChange={buildText("replacementFor")}
            />
          </label>
          <label className="full-width">
            Instructions / note
            <textarea rows={3} value={build.note} onChange={buildText("note")} />
          </label>
          <button type="submit" className="primary" disabled={busy || build.usernames.length === 0}>
            {build.usernames.length === 1 ? "Create assignment" : "Create assignments"}
          </button>
        </form>
      </section>
      <section className="panel" aria-labelledby="roster-copy-heading">
        <h2 id="roster-copy-heading">Copy a roster day</h2>
        <p>Duplicate all eligible assignments from one date to another while protecting against overlaps.</p>
        <form className="form" onSubmit={submitted(props.onCopyDay)}>
          <label>
            Source date
            <input type="date" required value={copy.sourceDate} onChange={setCopy("sourceDate")} />
          </label>
          <label>
            Target date
            <input type="date" required value={copy.targetDate} onChange={setCopy("targetDate")} />
          </label>
          <label>
            Site filter
            <select value={copy.site} onChange={setCopy("site")}>
              <option value="">All sites</option>
              {siteOptions}
            </select>
          </label>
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
