/*
 * Lists, adds, edits and deactivates guard posts, writing an audit row for each change in the
 * caller's transaction. Create and update lock the site's row before they look for an active twin
 * and hold it through the write, because the twin check means nothing if a competing change at
 * that site can commit in between. Update and deactivate also read the post itself under a row
 * lock, so the copy they change and write back is not overtaken by another edit.
 */
#include "app/services/roster/posts.hpp"

#include <optional>

#include "app/db/query.hpp"
#include "app/errors.hpp"
#include "app/models/site.hpp"
#include "app/python_literal.hpp"
#include "app/services/audit.hpp"
#include "app/services/identifiers.hpp"
#include "app/services/roster/roster_messages.hpp"
#include "app/services/roster/shift_checks.hpp"
#include "app/text.hpp"

namespace teskar::api::roster {
namespace {

constexpr std::string_view kDefaultStartLabel = "Default start";
constexpr std::string_view kDefaultEndLabel = "Default end";

// Locks the site's row by exact name until the transaction ends (PostgreSQL; SQLite's
// write transaction serialises already): post changes at one site take turns between
// their twin check and their commit. 422 unless the site is active, when `must_be_active`.
void lock_site(db::Session& session, const std::string& site, bool must_be_active) {
    // A name without a row locks nothing. That passes only when `must_be_active` is false, which
    // update_post uses for an inactive post kept at its site.
    const auto row = session.query<Site>().where(db::eq(&Site::name, site)).for_update().first();
    if (must_be_active && (!row || !row->active)) throw invalid(message::unknown_site(site));
}

std::string required_post_name(const std::string& sent) {
    // Trimming comes before the test, so a name made of blanks counts as missing.
    std::string name = trim(sent);
    if (name.empty()) throw invalid(std::string(message::kPostNameRequired));
    return name;
}

// 409 when another active post has this site and name, trimmed, ignoring letter case.
void refuse_twin(db::Session& session, const std::string& site, const std::string& name,
                 const std::string& except_post_id = "") {
    // Both sides are normalised in code, so " North Gate " and "north gate" are twins. This is why
    // all active posts are loaded instead of matching the name in the query.
    const std::string wanted_site = to_lower(trim(site));
    const std::string wanted_name = to_lower(trim(name));
    for (const Post& post : session.query<Post>().where(db::eq(&Post::active, true)).all())
        if (post.post_id != except_post_id && to_lower(trim(post.site)) == wanted_site &&
            to_lower(trim(post.post_name)) == wanted_name)
            throw conflict(std::string(message::kDuplicatePost));
}

std::string site_and_name(const Post& post) { return post.site + " \u00b7 " + post.post_name; }

// Both sides of an update's audit row use this text, so a rename, a move or a change of the active
// flag can be read by comparing them.
std::string trail_text(const Post& post) {
    return site_and_name(post) + " \u00b7 active=" + flag_text(post.active);
}

void audit_post(db::Session& session, const Post& post, const User& actor, std::string_view action,
                std::string old_value, std::string new_value, std::string note) {
    audit(session, {.entity_type = std::string(audit_entity::kPost),
                    .entity_id = post.post_id,
                    .actor = actor.username,
                    .action = std::string(action),
                    .old_value = std::move(old_value),
                    .new_value = std::move(new_value),
                    .note = std::move(note)});
}

std::optional<Post> locked_post(db::Session& session, const std::string& post_id) {
    return session.query<Post>().where(db::eq(&Post::post_id, post_id)).for_update().first();
}

// A missing id ends in 404 here, before update_post or deactivate_post has written anything.
Post found_post(db::Session& session, const std::string& post_id) {
    auto post = locked_post(session, post_id);
    if (!post) throw not_found(std::string(message::kPostNotFound));
    return *post;
}

}  // namespace

// The site filter compares exact text, unlike the twin check. The post id is the last sort key
// because an inactive post may share site and name with another, and their order would otherwise
// be undefined.
std::vector<Post> list_posts(db::Session& session, bool include_inactive, const std::string& site) {
    auto query = session.query<Post>();
    if (!include_inactive) query.where(db::eq(&Post::active, true));
    if (!site.empty()) query.where(db::eq(&Post::site, site));
    return query.order_by(&Post::site).order_by(&Post::post_name).order_by(&Post::post_id).all();
}

Post create_post(db::Session& session, const NewPost& sent, const User& actor, DateTime now) {
    // Trimmed before the lock, since lock_site looks the row up by exact name.
    const std::string site = trim(sent.site);
    lock_site(session, site, true);
    const std::string name = required_post_name(sent.post_name);
    refuse_twin(session, site, name);

    Post post;
    // The clock texts are checked after the twin check to keep the order of refusals, and before
    // session.add, so a bad one leaves no post behind.
    post.default_start = validate_clock(sent.default_start, kDefaultStartLabel);
    post.default_end = validate_clock(sent.default_end, kDefaultEndLabel);
    post.post_id = public_id(kPostIdPrefix, now);
    post.site = site;
    post.post_name = name;
    post.description = trim(sent.description);
    post.minimum_staff = sent.minimum_staff;
    post.critical_post = sent.critical_post;
    post.active = true;
    post.created_at = now;
    post.created_by = actor.username;
    post.updated_at = now;
    post.updated_by = actor.username;
    session.add(post);
    // A new post has no earlier state, so old and new value stay empty and the note names it.
    audit_post(session, post, actor, audit_action::kPostCreated, "", "", site_and_name(post));
    return post;
}

Post update_post(db::Session& session, const std::string& post_id, const PostEdit& edit,
                 const User& actor, DateTime now) {
    // Kept unchanged as the "before" side of the audit row; the edits go into a copy.
    const Post stored = found_post(session, post_id);
    // Fields the edit left out fall back to the stored ones, so the checks below judge the post as
    // it will be, even when the edit sends nothing but `active`.
    const std::string site = trim(edit.site.value_or(stored.site));
    const bool active = edit.active.value_or(stored.active);
    const bool site_kept = site == stored.site;
    // The row is locked either way; the flag decides whether an inactive site refuses. Inactive
    // post, same site: false. Reactivated post, or one moved to another site: true.
    lock_site(session, site, active || !site_kept);
    const std::string name = required_post_name(edit.post_name.value_or(stored.post_name));
    // The post's own id is left out, or an edit of an active post would collide with itself.
    refuse_twin(session, site, name, stored.post_id);

    Post post = stored;
    if (edit.default_start)
        post.default_start = validate_clock(*edit.default_start, kDefaultStartLabel);
    if (edit.default_end) post.default_end = validate_clock(*edit.default_end, kDefaultEndLabel);
    // Site and name are written only when sent, so an unrelated edit leaves the stored texts
    // exactly as they were.
    if (edit.site) post.site = site;
    if (edit.post_name) post.post_name = name;
    if (edit.description) post.description = trim(*edit.description);
    if (edit.minimum_staff) post.minimum_staff = *edit.minimum_staff;
    if (edit.critical_post) post.critical_post = *edit.critical_post;
    post.active = active;
    post.updated_at = now;
    post.updated_by = actor.username;
    session.update(post);
    // The before and after texts cover site, name and active flag. A change of staffing or clock
    // times shows up just in the note, which holds the sent fields.
    audit_post(session, post, actor, audit_action::kPostUpdated, trail_text(stored),
               trail_text(post), python_literal(edit.sent_fields));
    return post;
}

Post deactivate_post(db::Session& session, const std::string& post_id, const User& actor,
                     DateTime now) {
    // No site lock is needed: taking a post out of the active set cannot create a twin.
    Post post = found_post(session, post_id);
    post.active = false;
    post.updated_at = now;
    post.updated_by = actor.username;
    session.update(post);
    audit_post(session, post, actor, audit_action::kPostDeactivated, "", "", site_and_name(post));
    return post;
}

}  // namespace teskar::api::roster
