import type { FormEvent } from "react";
import { StatusBadge } from "../../components/StatusBadge";
import type { PostOut, SiteOut } from "../../lib/records";
import type { PostForm } from "./rosterModel";
import { postBadge, postLine } from "./rosterTexts";

interface PostsTabProps {
  busy: boolean;
  posts: readonly PostOut[];
  sites: readonly SiteOut[];
  onToggle: (post: PostOut) => void;
  form: PostForm;
  onForm: (form: PostForm) => void;
  onCreate: () => void;
}

/** The post definitions with their switches, and the form for a new post. */
export function PostsTab({ busy, posts, sites, onToggle, form, onForm, onCreate }: PostsTabProps) {
  const set = (key: Exclude<keyof PostForm, "criticalPost">) => (event: { target: { value: string } }) =>
    onForm({ ...form, [key]: event.target.value });
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onCreate();
  };
  return (
    <div className="grid two roster-builder">
      <section className="panel" aria-labelledby="roster-posts-heading">
        <h2 id="roster-posts-heading">Post definitions</h2>
        <p>Reusable staffing posts drive scheduling, coverage, critical-vacancy alerts, and officer context.</p>
        <div className="records post-records">
          {posts.map((post) => (
            <article key={post.post_id} className="record">
              <div>
                <h3>{post.post_name}</h3>
                <p>{postLine(post)}</p>
                <p>{post.description || "No duty description"}</p>
              </div>
              <div className="badge-stack">
                <StatusBadge value={postBadge(post)} />
                <button type="button" className="secondary compact" disabled={busy} onClick={() => onToggle(post)}>
                  {post.active ? "Deactivate" : "Reactivate"}
                </button>
              </div>
            </article>
          ))}
        </div>
      </section>
      <section className="panel" aria-labelledby="roster-new-post-heading">
        <h2 id="roster-new-post-heading">Create post</h2>
        <form className="form form-grid" onSubmit={submit}>
          <label>
            Site
            <select value={form.site} onChange={set("site")}>
              {sites.map((site) => (
                <option key={site.id} value={site.name}>
                  {site.name}
                </option>
              ))}
            </select>
          </label>
          <label>
            Post name
            <input required value={form.postName} onChange={set("postName")} />
          </label>
          <label>
            Minimum staff
            <input type="number" required min={0} max={100} value={form.minimumStaff} onChange={set("minimumStaff")} />
          </label>
          <label className="checkbox-label">
            <input
              type="checkbox"
              checked={form.criticalPost}
              onChange={(event) => onForm({ ...form, criticalPost: event.target.checked })}
            />
            Critical post
          </label>
          <label>
            Normal start
            <input type="time" value={form.defaultStart} onChange={set("defaultStart")} />
          </label>
          <label>
            Normal end
            <input type="time" value={form.defaultEnd} onChange={set("defaultEnd")} />
          </label>
          <label className="full-width">
            Duty description
            <textarea rows={4} value={form.description} onChange={set("description")} />
          </label>
          <button type="submit" className="primary" disabled={busy}>
            Create post
          </button>
        </form>
      </section>
    </div>
  );
}
