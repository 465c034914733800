#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/db/session.hpp"
#include "app/db/table_rows.hpp"
#include "app/models/site.hpp"
#include "app/models/user.hpp"

// Sites: names unique without regard to letter case; never deleted, deactivated instead.
namespace teskar::api {

// By name; inactive sites only with `include_inactive`.
db::TableRows<Site> list_sites(db::Session& session, bool include_inactive);

// What a SiteCreate body describes.
struct NewSite {
    std::string name;
    std::optional<double> latitude{};
    std::optional<double> longitude{};
    int geofence_radius_m = 500;
    bool active = true;
};

// The site of `request`, with its "Site created" audit row. Refusals: 422 "Site name
// must not be empty" (blanks only), 409 "A site with this name already exists". Not
// committed.
Site create_site(db::Session& session, const NewSite& request, const User& actor);

// The fields a SiteUpdate body names; absent ones keep the site's. A coordinate sent
// as null clears it.
struct SiteEdit {
    std::optional<std::string> name{};
    std::optional<std::optional<double>> latitude{};
    std::optional<std::optional<double>> longitude{};
    std::optional<int> geofence_radius_m{};
    std::optional<bool> active{};
};

// Applies the edit, each change audited ("Site updated"). Refusals: 404 "Site not
// found", then those of create_site for a new name. Not committed.
Site update_site(db::Session& session, std::int64_t site_id, const SiteEdit& edit,
                 const User& actor);

}  // namespace teskar::api
