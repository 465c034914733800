#pragma once

#include <string>

#include "app/http/route_table.hpp"

// The three reference lists of the administration family, mounted by admin.cpp.
namespace teskar::api::routers {

void mount_site_routes(http::RouteGroup& admin);
void mount_user_routes(http::RouteGroup& admin);
void mount_category_routes(http::RouteGroup& admin);

// `sent` without surrounding blanks; 422 `refusal` when nothing else is left.
std::string trimmed_name(const std::string& sent, const char* refusal);

}  // namespace teskar::api::routers
