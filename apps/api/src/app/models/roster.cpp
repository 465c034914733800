/*
 * Maps guard posts and the shifts worked on them to their tables. Both use text keys that the
 * caller supplies, and both declarations are built once, on the first call of their table()
 * method. A shift names its site, post and officer by value with no declared reference, so the
 * database does not check that they exist.
 */
#include "app/models/roster.hpp"

namespace teskar::api {

// The default times are text of up to 10 characters, not date_time, because they give a time of
// day without a date. An end such as 06:00 after a start of 22:00 therefore has to be read as the
// next day by whoever combines them with a date.
const db::Table<Post>& Post::table() {
    using namespace db;
    static const Table<Post> declaration(
        "posts", {
                     column(&Post::post_id, "post_id", text(80), {.primary_key = true}),
                     column(&Post::site, "site", text(160), {.index = true}),
                     column(&Post::post_name, "post_name", text(160), {.index = true}),
                     column(&Post::description, "description", long_text()),
                     column(&Post::minimum_staff, "minimum_staff", integer()),
                     column(&Post::critical_post, "critical_post", boolean()),
                     column(&Post::default_start, "default_start", text(10)),
                     column(&Post::default_end, "default_end", text(10)),
                     column(&Post::active, "active", boolean()),
                     column(&Post::created_at, "created_at", date_time(), {.default_now = true}),
                     column(&Post::created_by, "created_by", text(80)),
                     column(&Post::updated_at, "updated_at", date_time(), {.stamped = true}),
                     column(&Post::updated_by, "updated_by", text(80)),
                 });
    return declaration;
}

// The shift keeps post_name beside post_id, so it can be shown without reading posts; renaming a
// post leaves the name in existing shifts as it was. Start, end, user, site and status each have
// their own index, but post_id has none, so a search by post alone gets no help from an index.
const db::Table<Shift>& Shift::table() {
    using namespace db;
    static const Table<Shift> declaration(
        "shifts", {
                      column(&Shift::shift_id, "shift_id", text(80), {.primary_key = true}),
                      column(&Shift::start_at, "start_at", date_time(), {.index = true}),
                      column(&Shift::end_at, "end_at", date_time(), {.index = true}),
                      column(&Shift::username, "username", text(80), {.index = true}),
                      column(&Shift::site, "site", text(160), {.index = true}),
                      column(&Shift::post_id, "post_id", text(80)),
                      column(&Shift::post_name, "post_name", text(160)),
                      column(&Shift::shift_role, "shift_role", text(120)),
                      column(&Shift::status, "status", text(40), {.index = true}),
                      column(&Shift::confirmation_at, "confirmation_at", date_time()),
                      column(&Shift::check_in_at, "check_in_at", date_time()),
                      column(&Shift::check_out_at, "check_out_at", date_time()),
                      column(&Shift::note, "note", long_text()),
                      column(&Shift::replacement_for, "replacement_for", text(80)),
                      column(&Shift::call_off_reason, "call_off_reason", long_text()),
                      column(&Shift::created_at, "created_at", date_time(), {.default_now = true}),
                      column(&Shift::created_by, "created_by", text(80)),
                      column(&Shift::last_updated, "last_updated", date_time(), {.stamped = true}),
                      column(&Shift::updated_by, "updated_by", text(80)),
                  });
    return declaration;
}

}  // namespace teskar::api
