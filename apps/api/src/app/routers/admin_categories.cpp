#include <string>

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/http/http_error.hpp"
#include "app/http/parameters.hpp"
#include "app/models/category_definition.hpp"
#include "app/routers/admin_routes.hpp"
#include "app/schemas/categories.hpp"
#include "app/schemas/row_writer.hpp"
#include "app/schemas/validation.hpp"
#include "app/security/current_user.hpp"
#include "app/services/audit.hpp"
#include "app/text.hpp"

namespace teskar::api::routers {
namespace {

constexpr roles::RoleGroup CATEGORY_ROLES = roles::kSettingsEditors;

// Pairs are compared without regard to letter case, inactive definitions included.
void require_unique_pair(db::Session& session, const std::string& category,
                         const std::string& subcategory, std::int64_t except_id = 0) {
    if (session.query<CategoryDefinition>()
            .where(db::lower_eq(&CategoryDefinition::category, category) &&
                   db::lower_eq(&CategoryDefinition::subcategory, subcategory) &&
                   db::ne(&CategoryDefinition::id, except_id))
            .first())
        throw http::HttpError(409, "This category and subcategory combination already exists");
}

std::string category_name(const std::string& sent) {
    return trimmed_name(sent, "Category must not be empty");
}

std::string change_text(const std::string& value) { return value; }
std::string change_text(double value) { return float_text(value); }
std::string change_text(bool value) { return flag_text(value); }

}  // namespace

void mount_category_routes(http::RouteGroup& admin) {
    admin.get("/categories", {"List incident categories", nullptr, &schemas::CategoryOut, true},
              [](http::Request& request) {
                  db::Session session;
                  require_user(request, session);
                  auto query = session.query<CategoryDefinition>();
                  if (!http::boolean_query(request, "include_inactive", false))
                      query.where(db::eq(&CategoryDefinition::active, true));
                  query.order_by(&CategoryDefinition::category)
                      .order_by(&CategoryDefinition::subcategory);
                  return http::Reply::json(schemas::write_rows(schemas::CategoryOut, query.all()));
              });

    admin.post("/categories",
               {"Create an incident category", &schemas::CategoryCreate, &schemas::CategoryOut,
                false, 201},
               [](http::Request& request) {
                   db::Session session;
                   const User user = require_user(request, session, CATEGORY_ROLES);
                   const auto body = schemas::validate(schemas::CategoryCreate, request.body());
                   CategoryDefinition definition;
                   definition.category = category_name(body.text("category"));
                   definition.subcategory = trim(body.text("subcategory"));
                   require_unique_pair(session, definition.category, definition.subcategory);
                   definition.sop = body.text("sop");
                   definition.default_risk = body.number("default_risk");
                   definition.active = body.boolean("active");
                   definition.created_by = definition.updated_by = user.username;
                   session.add(definition);
                   audit(session, {std::string(audit_entity::kCategory),
                                   std::to_string(definition.id), user.username,
                                   std::string(audit_action::kCategoryCreated), "", "",
                                   definition.category + " / " + definition.subcategory});
                   session.commit();
                   return http::Reply::json(
                       schemas::write_row(schemas::CategoryOut, definition), 201);
               });

    admin.patch(
        "/categories/{category_id}",
        {"Change an incident category", &schemas::CategoryUpdate, &schemas::CategoryOut},
        [](http::Request& request) {
            db::Session session;
            const User user = require_user(request, session, CATEGORY_ROLES);
            const auto body = schemas::validate(schemas::CategoryUpdate, request.body());
            auto found = session.get<CategoryDefinition>(http::integer_path(request, "category_id"));
            if (!found) throw http::HttpError(404, "Category definition not found");
            CategoryDefinition definition = *found;
            const std::string category =
                body.has("category") ? category_name(body.text("category")) : definition.category;
            const std::string subcategory =
                body.has("subcategory") ? trim(body.text("subcategory")) : definition.subcategory;
            require_unique_pair(session, category, subcategory, definition.id);
            const std::string id = std::to_string(definition.id);
            auto change = [&](const char* field, auto& stored, const auto& next) {
                if (stored == next) return;
                audit(session, {std::string(audit_entity::kCategory), id, user.username,
                                std::string(audit_action::kCategoryUpdated), field,
                                change_text(stored), change_text(next)});
                stored = next;
            };
            change("category", definition.category, category);
            change("subcategory", definition.subcategory, subcategory);
            if (body.has("sop")) change("sop", definition.sop, body.text("sop"));
            if (body.has("default_risk"))
                change("default_risk", definition.default_risk, body.number("default_risk"));
            if (body.has("active")) change("active", definition.active, body.boolean("active"));
            definition.updated_by = user.username;
            session.update(definition);
            session.commit();
            return http::Reply::json(schemas::write_row(schemas::CategoryOut, definition));
        });
}

}  // namespace teskar::api::routers
