#include "app/routers/admin_routes.hpp"
#include "app/routers/routers.hpp"

namespace teskar::api::routers {

// /sites, /users and /categories: no route deletes, records are deactivated instead.
void mount_admin_routes(http::RouteTable& routes, const Settings&) {
    http::RouteGroup admin(routes, kApiPrefix, "administration");
    mount_site_routes(admin);
    mount_user_routes(admin);
    mount_category_routes(admin);
}

}  // namespace teskar::api::routers
