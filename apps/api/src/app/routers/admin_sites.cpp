#include <string>

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/http/http_error.hpp"
#include "app/http/parameters.hpp"
#include "app/models/site.hpp"
#include "app/routers/admin_routes.hpp"
#include "app/schemas/row_writer.hpp"
#include "app/schemas/sites.hpp"
#include "app/schemas/validation.hpp"
#include "app/security/current_user.hpp"
#include "app/services/audit.hpp"
#include "app/text.hpp"

namespace teskar::api::routers {
namespace {

constexpr roles::RoleGroup SITE_ROLES = roles::kSettingsEditors;

http::HttpError duplicate_site() { return {409, "A site with this name already exists"}; }

// A name of blanks only is refused on creation and on renaming alike.
std::string site_name(const std::string& sent) {
    return trimmed_name(sent, "Site name must not be empty");
}

void require_unique_name(db::Session& session, const std::string& name,
                         std::int64_t except_id = 0) {
    if (session.query<Site>()
            .where(db::lower_eq(&Site::name, name) && db::ne(&Site::id, except_id))
            .first())
        throw duplicate_site();
}

// The unique index catches what the check missed under concurrent creation.
void commit_site(db::Session& session) {
    try {
        session.commit();
    } catch (const db::IntegrityError&) {
        throw duplicate_site();
    }
}

// Change rows write an absent value, false and zero as empty text.
std::string change_text(const std::string& value) { return value; }
std::string change_text(bool value) { return value ? flag_text(true) : ""; }
std::string change_text(int value) { return value ? std::to_string(value) : ""; }
std::string change_text(const std::optional<double>& value) {
    return value && *value != 0 ? float_text(*value) : "";
}

Site read_site(db::Session& session, const http::Request& request) {
    auto site = session.get<Site>(http::integer_path(request, "site_id"));
    if (!site) throw http::HttpError(404, "Site not found");
    return *site;
}

}  // namespace

void mount_site_routes(http::RouteGroup& admin) {
    admin.get("/sites", {"List sites", nullptr, &schemas::SiteOut, true},
              [](http::Request& request) {
                  db::Session session;
                  require_user(request, session);
                  auto query = session.query<Site>();
                  if (!http::boolean_query(request, "include_inactive", false))
                      query.where(db::eq(&Site::active, true));
                  return http::Reply::json(
                      schemas::write_rows(schemas::SiteOut, query.order_by(&Site::name).all()));
              });

    admin.post("/sites", {"Create a site", &schemas::SiteCreate, &schemas::SiteOut, false, 201},
               [](http::Request& request) {
                   db::Session session;
                   const User user = require_user(request, session, SITE_ROLES);
                   const auto body = schemas::validate(schemas::SiteCreate, request.body());
                   Site site;
                   site.name = site_name(body.text("name"));
                   require_unique_name(session, site.name);
                   site.latitude = body.optional_number("latitude");
                   site.longitude = body.optional_number("longitude");
                   site.geofence_radius_m = static_cast<int>(body.integer("geofence_radius_m"));
                   site.active = body.boolean("active");
                   session.add(site);
                   audit(session, {std::string(audit_entity::kSite), std::to_string(site.id),
                                   user.username, std::string(audit_action::kSiteCreated), "", "",
                                   site.name});
                   commit_site(session);
                   return http::Reply::json(schemas::write_row(schemas::SiteOut, site), 201);
               });

    admin.patch(
        "/sites/{site_id}", {"Change a site", &schemas::SiteUpdate, &schemas::SiteOut},
        [](http::Request& request) {
            db::Session session;
            const User user = require_user(request, session, SITE_ROLES);
            const auto body = schemas::validate(schemas::SiteUpdate, request.body());
            Site site = read_site(session, request);
            const std::string id = std::to_string(site.id);
            auto apply = [&](const char* field, auto& stored, const auto& next) {
                if (stored == next) return;
                audit(session, {std::string(audit_entity::kSite), id, user.username,
                                std::string(audit_action::kSiteUpdated), field,
                                change_text(stored), change_text(next)});
                stored = next;
            };
            if (body.has("name")) {
                const std::string name = site_name(body.text("name"));
                require_unique_name(session, name, site.id);
                apply("name", site.name, name);
            }
            if (body.has("latitude")) apply("latitude", site.latitude, body.optional_number("latitude"));
            if (body.has("longitude"))
                apply("longitude", site.longitude, body.optional_number("longitude"));
            if (body.has("geofence_radius_m"))
                apply("geofence_radius_m", site.geofence_radius_m,
                      static_cast<int>(body.integer("geofence_radius_m")));
            if (body.has("active")) apply("active", site.active, body.boolean("active"));
            session.update(site);
            commit_site(session);
            return http::Reply::json(schemas::write_row(schemas::SiteOut, site));
        });
}

}  // namespace teskar::api::routers
