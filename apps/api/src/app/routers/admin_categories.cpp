/*
 * Serves the incident categories with a list, a create and a change route. The writing handlers
 * copy the request body into the service's own struct, call the service on the request's session
 * and turn the resulting row into JSON. category_routes ties the handlers to paths, roles and
 * schemas, and its transaction field decides how the session runs, so no handler here begins or
 * commits anything.
 */
#include "app/db/row_json.hpp"
#include "app/http/route_context.hpp"
#include "app/routers/admin_routes.hpp"
#include "app/schemas/answer_rows.hpp"
#include "app/schemas/categories.hpp"
#include "app/services/admin/categories.hpp"

namespace teskar::api::routers {
namespace {

using http::Access;
using http::Method;
using http::RouteContext;
using http::Transaction;

constexpr roles::RoleGroup kCategoryRoles = roles::kSettingsEditors;

// Reads each field as present, with no optional in between, so it depends on the body having
// passed CategoryCreate, the schema of the create route.
NewCategory new_category_of(const schemas::Record& body) {
    return {.category = body.text("category"),
            .subcategory = body.text("subcategory"),
            .sop = body.text("sop"),
            .default_risk = body.number("default_risk"),
            .active = body.boolean("active")};
}

// An empty optional stands for a field the request gives no value: a body with just active set to
// false carries that one change.
CategoryEdit category_edit_of(const schemas::Record& body) {
    return {.category = body.optional_text("category"),
            .subcategory = body.optional_text("subcategory"),
            .sop = body.optional_text("sop"),
            .default_risk = body.optional_number("default_risk"),
            .active = body.optional_boolean("active")};
}

http::Answer list(RouteContext& ctx) {
    return schemas::answer_rows(
        list_categories(ctx.session, ctx.query().boolean("include_inactive")));
}

// The 201 comes from the route's status field; the handler returns just the row.
http::Answer create(RouteContext& ctx) {
    return db::row_to_json(create_category(ctx.session, new_category_of(ctx.body()), ctx.user()));
}

http::Answer update(RouteContext& ctx) {
    // The id is read as an integer from the path, which is why the route lists category_id in
    // integer_path.
    return db::row_to_json(update_category(ctx.session, ctx.path_integer("category_id"),
                                           category_edit_of(ctx.body()), ctx.user()));
}

}  // namespace

// Reading is open to any signed-in user, both writing routes to kCategoryRoles. The change route
// declares NotFound on top of the refusals of create, as its id may name no category.
std::vector<http::RouteSpec> category_routes() {
    return {
        {.method = Method::Get,
         .path = "/categories",
         .summary = "List incident categories",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = list,
         .query = {http::boolean_param("include_inactive", false)},
         .answer = &schemas::CategoryOut,
         .answer_is_list = true,
         .answer_rows = schemas::rows_of<CategoryDefinition>()},
        {.method = Method::Post,
         .path = "/categories",
         .summary = "Create an incident category",
         .access = Access::roles(kCategoryRoles),
         .transaction = Transaction::Write,
         .handler = create,
         .body = &schemas::CategoryCreate,
         .answer = &schemas::CategoryOut,
         .status = 201,
         .refusals = {Refusal::Conflict, Refusal::Invalid}},
        {.method = Method::Patch,
         .path = "/categories/{category_id}",
         .summary = "Change an incident category",
         .access = Access::roles(kCategoryRoles),
         .transaction = Transaction::Write,
         .handler = update,
         .body = &schemas::CategoryUpdate,
         .answer = &schemas::CategoryOut,
         .refusals = {Refusal::NotFound, Refusal::Conflict, Refusal::Invalid},
         .integer_path = {"category_id"}},
    };
}

}  // namespace teskar::api::routers
