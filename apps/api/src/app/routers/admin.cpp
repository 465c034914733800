#include "app/http/http_error.hpp"
#include "app/routers/admin_routes.hpp"
#include "app/routers/routers.hpp"
#include "app/text.hpp"

namespace teskar::api::routers {

// /sites, /users and /categories: no route deletes, records are deactivated instead.
void mount_admin_routes(http::RouteTable& routes, const Settings&) {
    http::RouteGroup admin(routes, kApiPrefix, "administration");
    mount_site_routes(admin);
    mount_user_routes(admin);
    mount_category_routes(admin);
}

std::string trimmed_name(const std::string& sent, const char* refusal) {
    std::string name = trim(sent);
    if (name.empty()) throw http::HttpError(422, refusal);
    return name;
}

}  // namespace teskar::api::routers
