#include "app/routers/routers.hpp"

namespace teskar::api::routers {

// /api/v1/preferences/me and paths under /api/v1/email; documentation tag "settings". No routes
// yet.
void mount_settings_routes(http::RouteTable&, const Settings&) {}

}  // namespace teskar::api::routers
