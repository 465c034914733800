#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/json.hpp"
#include "app/models/roster.hpp"
#include "app/models/user.hpp"

// Guard posts: one active post per name at a site (names compared trimmed and without
// regard to letter case); deactivated, never deleted. Not committed.
namespace teskar::api::roster {

// By site, then post name; inactive posts only with `include_inactive`; only at `site`
// unless empty.
std::vector<Post> list_posts(db::Session& session, bool include_inactive, const std::string& site);

// A PostCreate body, texts as sent.
struct NewPost {
    std::string site;
    std::string post_name;
    std::string description = {};
    int minimum_staff = 0;
    bool critical_post = false;
    std::string default_start;
    std::string default_end;
};

// The fields a PostUpdate body sent; `sent_fields` is the body itself, the audit note.
struct PostEdit {
    std::optional<std::string> site;
    std::optional<std::string> post_name;
    std::optional<std::string> description;
    std::optional<int> minimum_staff;
    std::optional<bool> critical_post;
    std::optional<std::string> default_start;
    std::optional<std::string> default_end;
    std::optional<bool> active;
    Json sent_fields = Json::object();
};

// A new active "POST" post, texts trimmed, audited "Post
// created" ("{site} · {post_name}"). Refusals in order: 422 unknown site, 422 "Post name
// is required", 409 an active twin at the site, 422 for either clock text. The site's
// row stays locked until the transaction ends, so two twins never pass together.
Post create_post(db::Session& session, const NewPost& sent, const User& actor, DateTime now);

// Applies the fields the edit sent (texts trimmed), audited "Post updated"
// with "{site} · {post_name} · active=True|False" before and after and the sent fields
// as the note. Refusals: 404 "Post not found", then those of create_post for the
// resulting site and name (the post itself is no twin); a post left inactive at its own
// site skips the site check, so a deactivated site's posts stay editable.
Post update_post(db::Session& session, const std::string& post_id, const PostEdit& edit,
                 const User& actor, DateTime now);

// Marks the post inactive (again, when it already is), audited "Post deactivated";
// 404 "Post not found". The site is not checked.
Post deactivate_post(db::Session& session, const std::string& post_id, const User& actor,
                     DateTime now);

}  // namespace teskar::api::roster
