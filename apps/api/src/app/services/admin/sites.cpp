/*
 * Lists, creates and edits sites while keeping their names unique. Creation and renaming take the
 * same path: site_name trims the name and refuses an empty one, require_unique_name looks for a
 * clash, and the write runs inside refuse_duplicates with the same message. Edits go through a
 * ChangeAudit, and the functions leave the commit to the caller.
 */
#include "app/services/admin/sites.hpp"

#include <string>

#include "app/db/query.hpp"
#include "app/errors.hpp"
#include "app/services/admin/names.hpp"
#include "app/services/audit.hpp"
#include "app/services/change_audit.hpp"
#include "app/services/unique_conflict.hpp"

namespace teskar::api {
namespace {

constexpr const char* kDuplicateSite = "A site with this name already exists";

// A name of blanks only is refused on creation and on renaming alike.
std::string site_name(const std::string& sent) {
    return required_name(sent, "Site name must not be empty");
}

// Letter case does not matter, and inactive sites count too, since `active` is not part of the
// condition. For an edit `except_id` leaves out the site itself, so "main gate" can become "Main
// Gate".
void require_unique_name(db::Session& session, const std::string& name,
                         std::int64_t except_id = 0) {
    if (session.query<Site>()
            .where(db::folded_eq(&Site::name, name) && db::ne(&Site::id, except_id))
            .first())
        throw conflict(kDuplicateSite);
}

}  // namespace

db::TableRows<Site> list_sites(db::Session& session, bool include_inactive) {
    auto query = session.query<Site>();
    if (!include_inactive) query.where(db::eq(&Site::active, true));
    return query.order_by(&Site::name).rows();
}

Site create_site(db::Session& session, const NewSite& request, const User& actor) {
    Site site;
    site.name = site_name(request.name);
    require_unique_name(session, site.name);
    site.latitude = request.latitude;
    site.longitude = request.longitude;
    site.geofence_radius_m = request.geofence_radius_m;
    site.active = request.active;
    refuse_duplicates(kDuplicateSite, [&] { session.add(site); });
    audit(session, {std::string(audit_entity::kSite), std::to_string(site.id), actor.username,
                    std::string(audit_action::kSiteCreated), "", "", site.name});
    return site;
}

Site update_site(db::Session& session, std::int64_t site_id, const SiteEdit& edit,
                 const User& actor) {
    auto found = session.get<Site>(site_id);
    if (!found) throw not_found("Site not found");
    Site site = *found;
    ChangeAudit<FalsyAsEmptyChangeText> changes(
        session, {std::string(audit_entity::kSite), std::to_string(site.id), actor.username,
                  std::string(audit_action::kSiteUpdated)});
    // The name is dealt with first, so a refused one stops the edit before any field is changed.
    if (edit.name) {
        const std::string name = site_name(*edit.name);
        require_unique_name(session, name, site.id);
        changes.change("name", site.name, name);
    }
    // These tests ask whether a value was sent, not what it is, so a latitude of 0 is applied like
    // any other.
    if (edit.latitude) changes.change("latitude", site.latitude, *edit.latitude);
    if (edit.longitude) changes.change("longitude", site.longitude, *edit.longitude);
    if (edit.geofence_radius_m)
        changes.change("geofence_radius_m", site.geofence_radius_m, *edit.geofence_radius_m);
    if (edit.active) changes.change("active", site.active, *edit.active);
    refuse_duplicates(kDuplicateSite, [&] { session.update(site); });
    return site;
}

}  // namespace teskar::api
