/*
 * Serves the sites with a list, a create and a change route. Request bodies become a NewSite or a
 * SiteEdit, the site service does the work, and its rows go back as JSON. In a change a coordinate
 * can be kept, set or cleared, so SiteEdit holds it as an optional inside an optional, which
 * sent_coordinate fills.
 */
#include "app/db/row_json.hpp"
#include "app/http/route_context.hpp"
#include "app/routers/admin_routes.hpp"
#include "app/schemas/answer_rows.hpp"
#include "app/schemas/sites.hpp"
#include "app/services/admin/sites.hpp"

namespace teskar::api::routers {
namespace {

using http::Access;
using http::Method;
using http::RouteContext;
using http::Transaction;

constexpr roles::RoleGroup kSiteRoles = roles::kSettingsEditors;

// The coordinates are the optional fields here: a site can be created without a position, while
// name, radius and active are read as present.
NewSite new_site_of(const schemas::Record& body) {
    return {.name = body.text("name"),
            .latitude = body.optional_number("latitude"),
            .longitude = body.optional_number("longitude"),
            .geofence_radius_m = static_cast<int>(body.integer("geofence_radius_m")),
            .active = body.boolean("active")};
}

// Left out: nothing; sent as null: a cleared coordinate.
std::optional<std::optional<double>> sent_coordinate(const schemas::Record& body,
                                                     std::string_view name) {
    // An empty outer optional: the edit says nothing about this coordinate.
    if (!body.has(name)) return std::nullopt;
    // The result is wrapped once more, so null gives a filled outer optional around an empty one.
    // A body with latitude null and longitude 8.5 clears the first and sets the second; returning
    // the plain optional would make null look like a field left out.
    return body.optional_number(name);
}

SiteEdit site_edit_of(const schemas::Record& body) {
    // Held as an optional first, since the conversion to int below may read the value only when
    // there is one.
    const std::optional<std::int64_t> radius = body.optional_integer("geofence_radius_m");
    return {
        .name = body.optional_text("name"),
        .latitude = sent_coordinate(body, "latitude"),
        .longitude = sent_coordinate(body, "longitude"),
        .geofence_radius_m = radius ? std::optional<int>(static_cast<int>(*radius)) : std::nullopt,
        .active = body.optional_boolean("active")};
}

http::Answer list(RouteContext& ctx) {
    return schemas::answer_rows(list_sites(ctx.session, ctx.query().boolean("include_inactive")));
}

http::Answer create(RouteContext& ctx) {
    return db::row_to_json(create_site(ctx.session, new_site_of(ctx.body()), ctx.user()));
}

http::Answer update(RouteContext& ctx) {
    return db::row_to_json(update_site(ctx.session, ctx.path_integer("site_id"),
                                       site_edit_of(ctx.body()), ctx.user()));
}

}  // namespace

// The list runs in a read transaction for any signed-in user, and include_inactive counts as false
// when the query leaves it out. Both writing routes need kSiteRoles and a write transaction.
std::vector<http::RouteSpec> site_routes() {
    return {
        {.method = Method::Get,
         .path = "/sites",
         .summary = "List sites",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = list,
         .query = {http::boolean_param("include_inactive", false)},
         .answer = &schemas::SiteOut,
         .answer_is_list = true,
         .answer_rows = schemas::rows_of<Site>()},
        {.method = Method::Post,
         .path = "/sites",
         .summary = "Create a site",
         .access = Access::roles(kSiteRoles),
         .transaction = Transaction::Write,
         .handler = create,
         .body = &schemas::SiteCreate,
         .answer = &schemas::SiteOut,
         .status = 201,
         .refusals = {Refusal::Conflict, Refusal::Invalid}},
        {.method = Method::Patch,
         .path = "/sites/{site_id}",
         .summary = "Change a site",
         .access = Access::roles(kSiteRoles),
         .transaction = Transaction::Write,
         .handler = update,
         .body = &schemas::SiteUpdate,
         .answer = &schemas::SiteOut,
         .refusals = {Refusal::NotFound, Refusal::Conflict, Refusal::Invalid},
         .integer_path = {"site_id"}},
    };
}

}  // namespace teskar::api::routers
