#include "app/routers/admin_routes.hpp"
#include "app/routers/routers.hpp"

namespace teskar::api::routers {

// /sites, /users and /categories: no route deletes, records are deactivated instead.
void mount_admin_routes(http::RouteTable& routes) {
    http::RouteFamily admin(routes, kApiPrefix, "administration");
    admin.add(site_routes());
    admin.add(user_routes());
    admin.add(category_routes());
}

}  // namespace teskar::api::routers
