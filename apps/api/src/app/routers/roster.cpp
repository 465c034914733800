/*
 * Serves guard posts, roster settings, counters and shifts. Converters turn bodies and query
 * parameters into the roster service's structs; the handlers pass these on with the acting user
 * and the current time, and queue an event after the commit when a post or shift changed. Shifts
 * are answered in two ways: single and newly created ones through shift_payload, listed ones as
 * rows with computed fields laid over them. Command roles edit shifts through one path, while
 * officers move their own shifts through move_to, so the two sets of rules stay apart.
 */
#include "app/schemas/roster.hpp"

#include "app/db/row_json.hpp"
#include "app/events/realtime_events.hpp"
#include "app/http/route_context.hpp"
#include "app/routers/routers.hpp"
#include "app/schemas/answer_rows.hpp"
#include "app/services/roster/coverage.hpp"
#include "app/services/roster/posts.hpp"
#include "app/services/roster/roster_counters.hpp"
#include "app/services/roster/roster_csv.hpp"
#include "app/services/roster/roster_settings.hpp"
#include "app/services/roster/roster_vocabulary.hpp"
#include "app/services/roster/shift_access.hpp"
#include "app/services/roster/shift_audit.hpp"
#include "app/services/roster/shift_changes.hpp"
#include "app/services/roster/shift_checks.hpp"
#include "app/services/roster/shift_copy.hpp"
#include "app/services/roster/shift_state.hpp"

namespace teskar::api::routers {
namespace {

using http::Access;
using http::Method;
using http::RouteContext;
using http::Transaction;

// Used for the reply and for the route's file_types, so the declared type and the sent type cannot
// drift apart.
constexpr const char* kCsvType = "text/csv; charset=utf-8";

// These groups gate routes through Access::roles in the table below: kCommandRoles for scheduling,
// editing and the CSV export, kPostManagers for changes to posts, kSettingsEditors for the
// settings.
constexpr roles::RoleGroup kCommandRoles = roster::kCommandRoles;
constexpr roles::RoleGroup kPostManagers = roster::kManageRoles;
constexpr roles::RoleGroup kSettingsEditors = roles::kSettingsEditors;
// Shared by the site parameters of the post list, the coverage, the ranges and the shift list, so
// that one site name is accepted or refused alike on all of them.
constexpr std::size_t kMaxSiteChars = 160;

// An absent site becomes an empty string, so the services cannot tell a missing parameter from an
// empty one.
std::string site_query(const RouteContext& ctx) { return ctx.query().text("site").value_or(""); }

// The form for a single shift: it hands over the session, where shift_answers looks up the grace
// period itself and uses the overload without one.
Json shift_answer(RouteContext& ctx, const Shift& shift) {
    return roster::shift_payload(ctx.session, shift, ctx.now());
}

// The answer of a changed shift, announced as "roster.updated" with its status.
Json updated_shift(RouteContext& ctx, const Shift& shift) {
    // Callers pass the shift as the service returned it after the change, so the event carries the
    // new status and not the old one.
    ctx.broadcast_after_commit(events::roster_updated(shift.shift_id, shift.status));
    return shift_answer(ctx, shift);
}

// Builds the answer for several new shifts. The settings are read once before the loop, so twenty
// shifts cost one get_settings call here, not twenty.
Json shift_answers(RouteContext& ctx, const std::vector<Shift>& shifts) {
    // One reading of the clock serves the whole list, so two shifts in the same answer are not
    // judged at different moments.
    const DateTime now = ctx.now();
    const int grace = roster::get_settings(ctx.session, now).late_grace_minutes;
    // Starting from an explicit array makes an empty list of shifts answer as [] and not as null.
    Json answers = Json::array();
    for (const Shift& shift : shifts) answers.push_back(roster::shift_payload(shift, now, grace));
    return answers;
}

// The common fields of a ShiftCreate or ShiftBulkCreate body.
roster::NewShift new_shift_of(const schemas::Record& body) {
    // No username is set here, because the two bodies name officers differently: create_shift
    // fills it in from username, and create_bulk passes usernames to the service separately.
    return {.start_at = body.datetime("start_at"),
            .end_at = body.datetime("end_at"),
            .site = body.text("site"),
            .post_id = body.text("post_id"),
            .post_name = body.text("post_name"),
            .shift_role = body.text("shift_role"),
            .note = body.text("note"),
            .replacement_for = body.text("replacement_for")};
}

roster::ShiftEdit edit_of(const schemas::Record& body) {
    // An empty optional means that the field was not sent, so the service can leave it alone. The
    // override is the exception: it is a plain flag for this one request, read from
    // override_active_dispatch, and not a field of the shift.
    return {.username = body.optional_text("username"),
            .site = body.optional_text("site"),
            .post_id = body.optional_text("post_id"),
            .post_name = body.optional_text("post_name"),
            .shift_role = body.optional_text("shift_role"),
            .start_at = body.optional_datetime("start_at"),
            .end_at = body.optional_datetime("end_at"),
            .status = body.optional_text("status"),
            .note = body.optional_text("note"),
            .replacement_for = body.optional_text("replacement_for"),
            .override_checkout = body.boolean("override_active_dispatch")};
}

roster::NewPost new_post_of(const schemas::Record& body) {
    // The cast is written out because a braced initializer rejects implicit narrowing from a wider
    // integer. It does no range check, so the limits of minimum_staff have to come from the
    // schema.
    return {.site = body.text("site"),
            .post_name = body.text("post_name"),
            .description = body.text("description"),
            .minimum_staff = static_cast<int>(body.integer("minimum_staff")),
            .critical_post = body.boolean("critical_post"),
            .default_start = body.text("default_start"),
            .default_end = body.text("default_end")};
}

roster::PostEdit post_edit_of(const schemas::Record& body) {
    // Read ahead of the initializer because the value needs both a presence test and a cast to
    // int.
    const auto staff = body.optional_integer("minimum_staff");
    // The test on staff asks whether a number was sent, not whether it is non-zero: a sent 0
    // becomes a filled optional holding 0, and an omitted key becomes nullopt. sent_fields passes
    // the body's values along beside the typed fields, so the service receives both views of the
    // edit.
    return {.site = body.optional_text("site"),
            .post_name = body.optional_text("post_name"),
            .description = body.optional_text("description"),
            .minimum_staff = staff ? std::optional<int>(static_cast<int>(*staff)) : std::nullopt,
            .critical_post = body.optional_boolean("critical_post"),
            .default_start = body.optional_text("default_start"),
            .default_end = body.optional_text("default_end"),
            .active = body.optional_boolean("active"),
            .sent_fields = body.values()};
}

// The filter shared by the shift list and the CSV export. Absent bounds stay empty, and no default
// range is set here. A route using it has to declare start, end and site.
roster::ShiftFilter range_filter(const RouteContext& ctx) {
    return {.site = site_query(ctx),
            .start = ctx.query().datetime("start"),
            .end = ctx.query().datetime("end")};
}

// ---- posts ----

http::Answer list_posts(RouteContext& ctx) {
    // The route admits any user, and include_inactive is passed on without a role check, so
    // inactive posts are not hidden from ordinary users here.
    return db::rows_to_json(
        roster::list_posts(ctx.session, ctx.query().boolean("include_inactive"), site_query(ctx)));
}

http::Answer create_post(RouteContext& ctx) {
    // The new post's id comes back from the service; the event below needs it, as the body has no
    // id.
    const Post post =
        roster::create_post(ctx.session, new_post_of(ctx.body()), ctx.user(), ctx.now());
    ctx.broadcast_after_commit(events::roster_post(post.post_id, events::kPostCreated));
    return db::row_to_json(post);
}

http::Answer update_post(RouteContext& ctx) {
    // ctx.user() and the time go along with the edit, so the service knows who changed the post
    // and when.
    const Post post = roster::update_post(ctx.session, ctx.path("post_id"),
                                          post_edit_of(ctx.body()), ctx.user(), ctx.now());
    ctx.broadcast_after_commit(events::roster_post(post.post_id, events::kPostUpdated));
    return db::row_to_json(post);
}

http::Answer deactivate_post(RouteContext& ctx) {
    // DELETE on a post maps to a deactivation. The service still returns the post, whose id the
    // event needs, although the client gets no body. PATCH can also set the active field, through
    // post_edit_of.
    const Post post =
        roster::deactivate_post(ctx.session, ctx.path("post_id"), ctx.user(), ctx.now());
    ctx.broadcast_after_commit(events::roster_post(post.post_id, events::kPostDeactivated));
    // The route answers with status 204, which carries no body.
    return Json(nullptr);
}

// ---- roster settings and counters ----

http::Answer settings(RouteContext& ctx) {
    // Answers with the settings as a row, whereas shift_answers takes a single value from
    // get_settings.
    return db::row_to_json(roster::stored_settings(ctx.session, ctx.now()));
}

http::Answer replace_settings(RouteContext& ctx) {
    const schemas::Record& body = ctx.body();
    // The three numbers are read with the plain reader, so there is no way to leave one unchanged
    // as in the PATCH bodies: this PUT replaces the whole set.
    const roster::RosterSettingsChange change{
        .early_check_in_minutes = static_cast<int>(body.integer("early_check_in_minutes")),
        .late_grace_minutes = static_cast<int>(body.integer("late_grace_minutes")),
        .upcoming_confirmation_hours =
            static_cast<int>(body.integer("upcoming_confirmation_hours"))};
    // Unlike the changes to posts and shifts, this one queues no event, so open clients see new
    // limits when they next read the settings.
    return db::row_to_json(roster::update_settings(ctx.session, change, ctx.user(), ctx.now()));
}

http::Answer coverage(RouteContext& ctx) {
    // Without the at parameter, coverage is taken for the current time; with it, a past or future
    // moment can be asked for.
    const DateTime moment = ctx.query().datetime("at").value_or(ctx.now());
    Json rows = Json::array();
    // Coverage rows go through their own coverage_json, not the db row helpers, and are collected
    // in the order the service gives. With no rows the answer is an empty array.
    for (const roster::CoverageRow& row :
         roster::coverage_snapshot(ctx.session, moment, site_query(ctx)))
        rows.push_back(roster::coverage_json(row));
    return rows;
}

http::Answer alerts(RouteContext& ctx) {
    // The user is passed along, so the service can fit the counters to the caller; the route
    // itself admits any user.
    return roster::alert_json(roster::alert_summary(ctx.session, ctx.user(), ctx.now()));
}

http::Answer summary(RouteContext& ctx) {
    // Missing bounds are passed on as empty together with the current time below, so settling the
    // range is left to day_summary.
    const roster::DayRange range{.start = ctx.query().datetime("start"),
                                 .end = ctx.query().datetime("end"),
                                 .site = site_query(ctx)};
    return roster::day_summary_json(roster::day_summary(ctx.session, ctx.user(), range, ctx.now()));
}

http::Answer export_csv(RouteContext& ctx) {
    // Read once, so that the rows and the file name describe the same moment even when the export
    // starts just before midnight.
    const DateTime now = ctx.now();
    // The range has the same meaning as in the shift list, but username and status stay unset: the
    // export cannot be narrowed to one officer by query.
    return http::Reply::attachment(
        roster::roster_csv(ctx.session, ctx.user(), range_filter(ctx), now), kCsvType,
        roster::roster_csv_filename(now), http::FilenameForm::Quoted);
}

// ---- shifts ----

using roster::RosterState;

// What a listed shift's ShiftOut lays over its stored columns.
const schemas::Extras<RosterState> kShiftExtras{
    {"roster_state",
     [](const RosterState& state, JsonWriter& value) { value.string(state.roster_state); }},
    {"is_late", [](const RosterState& state, JsonWriter& value) { value.boolean(state.is_late); }},
    {"is_active_now",
     [](const RosterState& state, JsonWriter& value) { value.boolean(state.is_active_now); }},
    {"minutes_to_start",
     [](const RosterState& state, JsonWriter& value) { value.integer(state.minutes_to_start); }},
    {"can_confirm",
     [](const RosterState& state, JsonWriter& value) { value.boolean(state.can_confirm); }},
    {"can_check_in",
     [](const RosterState& state, JsonWriter& value) { value.boolean(state.can_check_in); }},
    {"can_check_out",
     [](const RosterState& state, JsonWriter& value) { value.boolean(state.can_check_out); }},
    {"can_call_off",
     [](const RosterState& state, JsonWriter& value) { value.boolean(state.can_call_off); }},
};

http::Answer list_shifts(RouteContext& ctx) {
    // Starts from the shared range and adds the two filters that only the list route declares.
    // Both become empty strings when they are not sent.
    roster::ShiftFilter filter = range_filter(ctx);
    filter.username = ctx.query().text("username").value_or("");
    filter.status = ctx.query().text("status").value_or("");
    // The service returns the stored rows and their computed states as two separate lists, judged
    // at the time given here.
    roster::ShiftList list = roster::list_shifts(ctx.session, ctx.user(), filter, ctx.now());
    // Rows and states belong together by position, so nothing may sort or filter one list without
    // the other. Listed shifts get their computed fields from kShiftExtras and other shift answers
    // get theirs from shift_payload; a new computed field in ShiftOut needs adding on both sides.
    // The route must pass the same kShiftExtras to rows_of<Shift>.
    return schemas::answer_rows(std::move(list.rows), std::move(list.states), kShiftExtras);
}

http::Answer create_shift(RouteContext& ctx) {
    roster::NewShift spec = new_shift_of(ctx.body());
    // Names the officer who is to work the shift; ctx.user() below is the one scheduling it.
    // Leaving this line out would still compile, since new_shift_of does not set the field.
    spec.username = ctx.body().text("username");
    return updated_shift(
        ctx, roster::create_shift_record(ctx.session, spec, ctx.user().username, ctx.now()));
}

http::Answer create_bulk(RouteContext& ctx) {
    // One set of times, site and post applies to the whole list of usernames. The shifts are
    // created within the route's single write transaction.
    const std::vector<Shift> created =
        roster::create_shifts_for(ctx.session, new_shift_of(ctx.body()),
                                  ctx.body().texts("usernames"), ctx.user().username, ctx.now());
    // One event covers the whole batch. Its count comes from the returned shifts, not from the
    // names sent: if the service returned 4 shifts for 5 names, the event would say 4.
    ctx.broadcast_after_commit(
        events::roster_bulk(static_cast<long long>(created.size()), roster::kScheduled));
    return shift_answers(ctx, created);
}

http::Answer copy_day(RouteContext& ctx) {
    const schemas::Record& body = ctx.body();
    // Kept in a variable so that the copy and the event use the same date.
    const auto target = body.date("target_date");
    // An absent or empty site goes to the service as text from the body; this handler does not
    // narrow the copy itself.
    const std::vector<Shift> created =
        roster::copy_day(ctx.session, body.date("source_date"), target, body.text("site"),
                         ctx.user().username, ctx.now());
    // The event names the day that was filled, not the source day, because the target is the one
    // whose roster changed. As in create_bulk, one event stands for the whole copy.
    ctx.broadcast_after_commit(
        events::roster_copy(static_cast<long long>(created.size()), roster::date_text(target)));
    return shift_answers(ctx, created);
}

http::Answer shift_detail(RouteContext& ctx) {
    // This call receives the user and can refuse the shift. It has to come before the audit
    // lookup, which takes nothing but an id and cannot check the caller.
    const Shift shift = roster::shift_in_scope(ctx.session, ctx.path("shift_id"), ctx.user());
    // The audit lookup uses the id of the shift that was found, not the raw path text. The shift
    // itself has the same form as in the answers to changes.
    return Json{{"shift", shift_answer(ctx, shift)},
                {"audit", db::rows_to_json(roster::audit_events(ctx.session, shift.shift_id))}};
}

http::Answer update_shift(RouteContext& ctx) {
    // Loads the shift by id alone, with no user to check against, which fits here because the
    // route admits only kCommandRoles. The lock must be taken before the edit is worked out, so
    // that a concurrent change cannot slip in between the read and the write.
    const Shift shift = roster::locked_shift(ctx.session, ctx.path("shift_id"));
    // Only the username of the acting user is passed, unlike move_own_shift, which takes the whole
    // user.
    return updated_shift(ctx, roster::command_update_shift(ctx.session, shift, edit_of(ctx.body()),
                                                           ctx.user().username, ctx.now()));
}

// A status move of the caller's shift with the body's note and override flag (none
// without a body).
http::Answer move_to(RouteContext& ctx, std::string_view status, bool with_body) {
    // Without a body ctx.body() is not touched at all, because the confirm route declares none.
    const std::string note = with_body ? ctx.body().text("note") : "";
    // The && short-circuits, so the body stays unread here as well when with_body is false. A
    // missing body therefore means no override.
    const bool override_checkout = with_body && ctx.body().boolean("override_active_dispatch");
    // Takes the whole user because the route admits everybody: the service needs it to decide
    // whether the shift is the caller's to move. The result goes through updated_shift, so these
    // moves send the same event as a command edit.
    return updated_shift(ctx, roster::move_own_shift(ctx.session, ctx.path("shift_id"), ctx.user(),
                                                     status, note, override_checkout, ctx.now()));
}

// The target status is fixed by the endpoint in this and the three handlers below, so a client
// cannot choose one in the body. The last argument has to match the route: false here, as the
// confirm route has no body.
http::Answer confirm(RouteContext& ctx) { return move_to(ctx, roster::kConfirmed, false); }
// The route marks its body as OptionalJson, yet true is passed, so ctx.body() must be readable
// even when the client sent nothing.
http::Answer check_in(RouteContext& ctx) { return move_to(ctx, roster::kCheckedIn, true); }
// Checking out moves the shift to kCompleted; there is no separate checked-out status in this
// call.
http::Answer check_out(RouteContext& ctx) { return move_to(ctx, roster::kCompleted, true); }
// The route uses its own body schema, RosterCallOff, where check-in and check-out share
// RosterAction.
http::Answer call_off(RouteContext& ctx) { return move_to(ctx, roster::kCallOff, true); }

}  // namespace

// Paths under /api/v1/posts and /api/v1/roster; documentation tag "roster". The fixed
// /roster/... paths come before /roster/{shift_id}.
void mount_roster_routes(http::RouteTable& routes) {
    // The bare prefix serves both branches, /posts and /roster. The variable hides the roster
    // namespace for plain use of the name, though roster:: would still resolve to the namespace.
    http::RouteFamily roster(routes, kApiPrefix, "roster");
    // Used by the day summary and the CSV export, whose handlers read exactly these three
    // parameters.
    const std::vector<http::QueryParam> range_query{http::datetime_param("start"),
                                                    http::datetime_param("end"),
                                                    http::text_param("site", kMaxSiteChars)};
    // The range parameters plus username and status. list_shifts reads the first three through
    // range_filter, so removing one here would break that shared helper for this route.
    const std::vector<http::QueryParam> list_query{
        http::text_param("username", 80), http::text_param("site", kMaxSiteChars),
        http::text_param("status", 40), http::datetime_param("start"), http::datetime_param("end")};
    // GET /roster/alerts has the same shape as GET /roster/{shift_id}; listed after it, alerts
    // would be read as a shift id. A new fixed path under /roster therefore goes above the first
    // {shift_id} entry. The four status moves admit any user and declare Forbidden, while
    // scheduling and editing are limited to kCommandRoles up front.
    roster.add({
        {.method = Method::Get,
         .path = "/posts",
         .summary = "List guard posts",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = list_posts,
         .query = {http::boolean_param("include_inactive", false),
                   http::text_param("site", kMaxSiteChars)},
         .answer = &schemas::PostOut,
         .answer_is_list = true},
        {.method = Method::Post,
         .path = "/posts",
         .summary = "Create a guard post",
         .access = Access::roles(kPostManagers),
         .transaction = Transaction::Write,
         .handler = create_post,
         .body = &schemas::PostCreate,
         .answer = &schemas::PostOut,
         .status = 201,
         .refusals = {Refusal::Conflict, Refusal::Invalid}},
        {.method = Method::Patch,
         .path = "/posts/{post_id}",
         .summary = "Change a guard post",
         .access = Access::roles(kPostManagers),
         .transaction = Transaction::Write,
         .handler = update_post,
         .body = &schemas::PostUpdate,
         .answer = &schemas::PostOut,
         .refusals = {Refusal::NotFound, Refusal::Conflict, Refusal::Invalid}},
        {.method = Method::Delete,
         .path = "/posts/{post_id}",
         .summary = "Deactivate a guard post",
         .access = Access::roles(kPostManagers),
         .transaction = Transaction::Write,
         .handler = deactivate_post,
         .status = 204,
         .refusals = {Refusal::NotFound}},
        {.method = Method::Get,
         .path = "/roster/settings",
         .summary = "Roster settings",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = settings,
         .answer = &schemas::RosterSettingsOut},
        {.method = Method::Put,
         .path = "/roster/settings",
         .summary = "Replace the roster settings",
         .access = Access::roles(kSettingsEditors),
         .transaction = Transaction::Write,
         .handler = replace_settings,
         .body = &schemas::RosterSettingsUpdate,
         .answer = &schemas::RosterSettingsOut},
        {.method = Method::Get,
         .path = "/roster/coverage",
         .summary = "Coverage of the active posts",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = coverage,
         .query = {http::datetime_param("at"), http::text_param("site", kMaxSiteChars)},
         .answer = &schemas::RosterCoverageOut,
         .answer_is_list = true},
        {.method = Method::Get,
         .path = "/roster/alerts",
         .summary = "Roster alert counters",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = alerts,
         .answer = &schemas::RosterAlertSummary},
        {.method = Method::Get,
         .path = "/roster/summary",
         .summary = "Roster day summary",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = summary,
         .query = range_query,
         .answer = &schemas::RosterSummary},
        {.method = Method::Get,
         .path = "/roster/export/csv",
         .summary = "Roster as CSV",
         .access = Access::roles(kCommandRoles),
         .transaction = Transaction::Read,
         .handler = export_csv,
         .query = range_query,
         .file_types = {kCsvType}},
        {.method = Method::Get,
         .path = "/roster",
         .summary = "List shifts",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = list_shifts,
         .query = list_query,
         .answer = &schemas::ShiftOut,
         .answer_is_list = true,
         .answer_rows = schemas::rows_of<Shift>(kShiftExtras),
         .refusals = {Refusal::Invalid}},
        {.method = Method::Post,
         .path = "/roster",
         .summary = "Schedule a shift",
         .access = Access::roles(kCommandRoles),
         .transaction = Transaction::Write,
         .handler = create_shift,
         .body = &schemas::ShiftCreate,
         .answer = &schemas::ShiftOut,
         .status = 201,
         .refusals = {Refusal::Conflict, Refusal::Invalid}},
        {.method = Method::Post,
         .path = "/roster/bulk",
         .summary = "Schedule a shift for several officers",
         .access = Access::roles(kCommandRoles),
         .transaction = Transaction::Write,
         .handler = create_bulk,
         .body = &schemas::ShiftBulkCreate,
         .answer = &schemas::ShiftOut,
         .answer_is_list = true,
         .status = 201,
         .refusals = {Refusal::Conflict, Refusal::Invalid}},
        {.method = Method::Post,
         .path = "/roster/copy-day",
         .summary = "Copy one day's roster to another date",
         .access = Access::roles(kCommandRoles),
         .transaction = Transaction::Write,
         .handler = copy_day,
         .body = &schemas::RosterCopyDay,
         .answer = &schemas::ShiftOut,
         .answer_is_list = true,
         .status = 201,
         .refusals = {Refusal::NotFound, Refusal::Conflict, Refusal::Invalid}},
        {.method = Method::Get,
         .path = "/roster/{shift_id}",
         .summary = "A shift with its audit trail",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = shift_detail,
         .answer = &schemas::ShiftDetailOut,
         .refusals = {Refusal::NotFound, Refusal::Forbidden}},
        {.method = Method::Patch,
         .path = "/roster/{shift_id}",
         .summary = "Change a shift",
         .access = Access::roles(kCommandRoles),
         .transaction = Transaction::Write,
         .handler = update_shift,
         .body = &schemas::ShiftCommandUpdate,
         .answer = &schemas::ShiftOut,
         .refusals = {Refusal::NotFound, Refusal::Conflict, Refusal::Invalid}},
        {.method = Method::Post,
         .path = "/roster/{shift_id}/confirm",
         .summary = "Confirm a shift",
         .access = Access::any_user(),
         .transaction = Transaction::Write,
         .handler = confirm,
         .answer = &schemas::ShiftOut,
         .refusals = {Refusal::NotFound, Refusal::Forbidden, Refusal::Conflict, Refusal::Invalid}},
        {.method = Method::Post,
         .path = "/roster/{shift_id}/check-in",
         .summary = "Check in to a shift",
         .access = Access::any_user(),
         .transaction = Transaction::Write,
         .handler = check_in,
         .body = &schemas::RosterAction,
         .body_kind = http::BodyKind::OptionalJson,
         .answer = &schemas::ShiftOut,
         .refusals = {Refusal::NotFound, Refusal::Forbidden, Refusal::Conflict, Refusal::Invalid}},
        {.method = Method::Post,
         .path = "/roster/{shift_id}/check-out",
         .summary = "Check out of a shift",
         .access = Access::any_user(),
         .transaction = Transaction::Write,
         .handler = check_out,
         .body = &schemas::RosterAction,
         .answer = &schemas::ShiftOut,
         .refusals = {Refusal::NotFound, Refusal::Forbidden, Refusal::Conflict, Refusal::Invalid}},
        {.method = Method::Post,
         .path = "/roster/{shift_id}/call-off",
         .summary = "Call off a shift",
         .access = Access::any_user(),
         .transaction = Transaction::Write,
         .handler = call_off,
         .body = &schemas::RosterCallOff,
         .answer = &schemas::ShiftOut,
         .refusals = {Refusal::NotFound, Refusal::Forbidden, Refusal::Conflict, Refusal::Invalid}},
    });
}

}  // namespace teskar::api::routers
