/*
 * Serves officers' live locations, their history, the tracking settings and the officer board.
 * Handlers translate the request into the gps services' types, pass on the session, the caller and
 * the request's time, and return the result as JSON or ready-made text. Reporting a location is
 * the one path with more steps: the fix is stored through the batch writer, the answer is built
 * from what was stored, and a realtime event follows the commit. The table at the bottom sets the
 * roles and the transaction mode under which each handler runs.
 */
#include "app/schemas/gps.hpp"

#include "app/db/batch_writer.hpp"
#include "app/db/row_json.hpp"
#include "app/events/event_sink.hpp"
#include "app/events/realtime_events.hpp"
#include "app/http/route_context.hpp"
#include "app/routers/routers.hpp"
#include "app/schemas/answer_rows.hpp"
#include "app/schemas/validation.hpp"
#include "app/services/gps/gps_operations.hpp"
#include "app/services/gps/gps_settings.hpp"
#include "app/services/gps/location_list.hpp"
#include "app/services/gps/location_report.hpp"
#include "app/services/gps/location_text.hpp"
#include "app/services/gps/location_view.hpp"

namespace teskar::api::routers {
namespace {

using http::Access;
using http::Method;
using http::RouteContext;
using http::Transaction;

// Roles that may see all locations and the summary.
constexpr roles::RoleGroup kCommandRoles = roles::kCommandRoles;
// Roles that may replace the settings or clear a history; reading the settings is open to any
// user.
constexpr roles::RoleGroup kSettingsEditors = roles::kSettingsEditors;

// Without an hours parameter the history covers the last day.
constexpr int kDefaultHistoryHours = 24;
// 720 hours are 30 days of 24 hours.
constexpr int kMaxHistoryHours = 720;
// Hours and limit apply together: a fix reported every 10 seconds makes 8640 rows a day, so the
// default limit of 1000 can cut a history short well before its 24 hours are covered.
constexpr int kDefaultHistoryLimit = 1000;
constexpr int kMaxHistoryLimit = 5000;

// Turns the body of a location report into the service's type. Readings a device may lack stay
// optional, so a missing latitude is not mistaken for 0, which is a real place on the equator.
gps::LocationFix fix_of(const schemas::Record& body) {
    // Filled by position, in the order LocationFix declares its members. The first six are all
    // optional numbers, so two swapped lines would still compile and store wrong readings.
    return {body.optional_number("latitude"),
            body.optional_number("longitude"),
            body.optional_number("accuracy_meters"),
            body.optional_number("altitude_meters"),
            body.optional_number("speed_mps"),
            body.optional_number("heading_degrees"),
            body.optional_datetime("captured_at"),
            body.boolean("sharing_enabled"),
            body.text("device_state"),
            body.text("error_message"),
            body.text("source")};
}

// Takes every setting from the body and none from the stored row, so a request replaces the
// settings as a whole.
gps::GPSSettingsChange settings_change_of(const schemas::Record& body) {
    // The two casts are needed because braces refuse an implicit narrowing to int; the other two
    // numbers are passed on without one.
    return {.enabled = body.boolean("enabled"),
            .update_interval_seconds = static_cast<int>(body.integer("update_interval_seconds")),
            .stale_after_seconds = body.integer("stale_after_seconds"),
            .critical_after_seconds = body.integer("critical_after_seconds"),
            .history_retention_days = static_cast<int>(body.integer("history_retention_days")),
            .show_accuracy_circles = body.boolean("show_accuracy_circles"),
            .default_map_style = body.text("default_map_style")};
}

http::Answer all_locations(RouteContext& ctx) {
    // Uses the same views as the summary, taken at the request's time. The text is already JSON
    // and is sent as it is.
    return http::Reply::json_text(gps::locations_text(gps::location_views(ctx.session, ctx.now())));
}

// The route is a GET but runs in a Write transaction, as the settings one does. Keep that mode
// unless the service called is known to store nothing.
http::Answer my_location(RouteContext& ctx) {
    return gps::serialize_location(gps::own_location(ctx.session, ctx.user().username, ctx.now()));
}

// Fixes arrive many times a second: on SQLite those sent together share one commit,
// and the writer's thread does only the writing.
http::Answer report_my_location(RouteContext& ctx) {
    // A reference into the context, good while the handler runs; the event callback below takes
    // its own copy.
    const std::string& username = ctx.user().username;
    // Read once and used for both storing and answering, so the two agree on the moment the fix is
    // judged against.
    const DateTime now = ctx.now();
    // Built before the writer is called, to keep the parsing of the body off its thread.
    const gps::LocationFix fix = fix_of(ctx.body());
    // The lambda may capture by reference because run hands back its result before the handler
    // goes on. Inside it, use the session passed in and not ctx.session, since the write may run
    // on another session and share its commit with other reports.
    const gps::StoredReport stored = ctx.app.batch_writer.run(
        ctx.session, [&](db::Session& session, db::TransactionShares& shares) {
            return gps::store_report(session, shares, username, fix, now);
        });
    // Made from the stored result, outside the writer, so that building the answer holds up no
    // other report.
    gps::LocationReport report = gps::answer_report(stored, now);
    // Grouped, the fix is committed already and the request's commit only runs this;
    // otherwise it follows that commit.
    ctx.session.after_commit([&sink = ctx.app.events, username, state = report.state] {
        // Runs after the handler's locals are gone, so the name and the state were captured by
        // value; only the application's event sink is held by reference.
        sink.broadcast(events::gps_updated(username, state));
    });
    // A member of a local is not moved on return by itself, hence the explicit move. The state was
    // copied into the callback before this.
    return std::move(report.location);
}

http::Answer history(RouteContext& ctx) {
    // The route admits any user, so who may see whose history is settled in the service, which
    // gets both the caller and the name from the path.
    return schemas::answer_rows(gps::history_of(ctx.session, ctx.user(), ctx.path("username"),
                                                ctx.query().integer("hours"),
                                                ctx.query().integer("limit"), ctx.now()));
}

http::Answer clear_history(RouteContext& ctx) {
    // The caller is passed along with the name whose history goes, as these may be two different
    // people.
    gps::clear_history(ctx.session, ctx.user(), ctx.path("username"));
    // The route answers 204, a status that carries no body, so there is nothing to return.
    return Json(nullptr);
}

http::Answer settings(RouteContext& ctx) { return db::row_to_json(gps::get_settings(ctx.session)); }

http::Answer replace_settings(RouteContext& ctx) {
    // Answers the row the service returns, in the same form as the plain settings read, so a
    // client can use either answer alike.
    return db::row_to_json(
        gps::replace_settings(ctx.session, settings_change_of(ctx.body()), ctx.user(), ctx.now()));
}

http::Answer summary(RouteContext& ctx) {
    // Counts over the same views that the location list shows, so the two agree when taken at the
    // same moment.
    return gps::summary_json(gps::gps_summary(gps::location_views(ctx.session, ctx.now())));
}

// Open to any user, unlike the list of all locations; the caller is handed to the service along
// with the time.
http::Answer officer_board(RouteContext& ctx) {
    return http::Reply::json_text(
        gps::officer_board_text(gps::officer_board(ctx.session, ctx.user(), ctx.now())));
}

}  // namespace

// Paths under /api/v1/gps and /api/v1/officers/board; documentation tag "gps".
void mount_gps_routes(http::RouteTable& routes) {
    // The prefix is the API root and not /gps, because the officer board lies outside /gps.
    http::RouteFamily family(routes, kApiPrefix, "gps");
    // The user name sits below /gps/history/, so a user called "me" or "settings" cannot collide
    // with the fixed paths. The hours and limit bounds are declared here, and the history handler
    // passes the values on without checking them again.
    family.add({
        {.method = Method::Get,
         .path = "/gps",
         .summary = "Every officer's live location",
         .access = Access::roles(kCommandRoles),
         .transaction = Transaction::Read,
         .handler = all_locations,
         .answer = &schemas::GPSOut,
         .answer_is_list = true},
        {.method = Method::Get,
         .path = "/gps/me",
         .summary = "My live location",
         .access = Access::any_user(),
         .transaction = Transaction::Write,
         .handler = my_location,
         .answer = &schemas::GPSOut},
        {.method = Method::Put,
         .path = "/gps/me",
         .summary = "Report my live location",
         .access = Access::any_user(),
         .transaction = Transaction::Write,
         .handler = report_my_location,
         .body = &schemas::GPSUpdate,
         .answer = &schemas::GPSOut},
        {.method = Method::Get,
         .path = "/gps/history/{username}",
         .summary = "A user's location history",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = history,
         .query = {http::integer_param("hours", kDefaultHistoryHours, 1, kMaxHistoryHours),
                   http::integer_param("limit", kDefaultHistoryLimit, 1, kMaxHistoryLimit)},
         .answer = &schemas::GPSHistoryOut,
         .answer_is_list = true,
         .answer_rows = schemas::rows_of<GPSHistory>(),
         .refusals = {Refusal::Forbidden}},
        {.method = Method::Delete,
         .path = "/gps/history/{username}",
         .summary = "Clear a user's location history",
         .access = Access::roles(kSettingsEditors),
         .transaction = Transaction::Write,
         .handler = clear_history,
         .status = 204,
         .refusals = {Refusal::NotFound}},
        {.method = Method::Get,
         .path = "/gps/settings",
         .summary = "GPS tracking settings",
         .access = Access::any_user(),
         .transaction = Transaction::Write,
         .handler = settings,
         .answer = &schemas::GPSSettingsOut},
        {.method = Method::Put,
         .path = "/gps/settings",
         .summary = "Replace the GPS settings",
         .access = Access::roles(kSettingsEditors),
         .transaction = Transaction::Write,
         .handler = replace_settings,
         .body = &schemas::GPSSettingsUpdate,
         .answer = &schemas::GPSSettingsOut,
         .refusals = {Refusal::BadRequest}},
        {.method = Method::Get,
         .path = "/gps/summary",
         .summary = "Tracking state counters",
         .access = Access::roles(kCommandRoles),
         .transaction = Transaction::Read,
         .handler = summary,
         .answer = &schemas::GPSSummary},
        {.method = Method::Get,
         .path = "/officers/board",
         .summary = "Officer statuses with their live locations",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = officer_board,
         .answer = &schemas::OfficerBoardOut,
         .answer_is_list = true},
    });
}

}  // namespace teskar::api::routers
