import type { FormEvent } from "react";
import { CheckField, DateTimeField, SelectField, TextAreaField, TextField, bindFields } from "../../components/form";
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
  const field = bindFields(form, (edit) => onForm({ ...form, ...edit }));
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
          <SelectField label="Site" choices={sites.map((site) => site.name)} {...field.text("site")} />
          <TextField label="Post name" required {...field.text("postName")} />
          <TextField label="Minimum staff" type="number" required min={0} max={100} {...field.text("minimumStaff")} />
          <CheckField label="Critical post" className="checkbox-label" {...field.check("criticalPost")} />
          <DateTimeField label="Normal start" kind="time" {...field.text("defaultStart")} />
          <DateTimeField label="Normal end" kind="time" {...field.text("defaultEnd")} />
          <TextAreaField label="Duty description" className="full-width" rows={4} {...field.text("description")} />
          <button type="submit" className="primary" disabled={busy}>
            Create post
          </button>
        </form>
      </section>
    </div>
  );
}
