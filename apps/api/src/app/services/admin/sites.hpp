#pragma once

#include <cstdint>
#include <vector>

#include "app/db/session.hpp"
#include "app/db/table_rows.hpp"
#include "app/models/site.hpp"
#include "app/models/user.hpp"
#include "app/schemas/validation.hpp"

// Sites: names unique without regard to letter case; never deleted, deactivated instead.
namespace teskar::api {

// By name; inactive sites only with `include_inactive`.
db::TableRows<Site> list_sites(db::Session& session, bool include_inactive);

// A new site from a SiteCreate body, with its "Site created" audit row. Refusals: 422
// "Site name must not be empty" (blanks only), 409 "A site with this name already
// exists". Not committed.
Site create_site(db::Session& session, const schemas::Record& body, const User& actor);

// The fields a SiteUpdate body names, each change audited ("Site updated"). Refusals:
// 404 "Site not found", then those of create_site for a new name. Not committed.
Site update_site(db::Session& session, std::int64_t site_id, const schemas::Record& body,
                 const User& actor);

}  // namespace teskar::api
