#pragma once

#include <string>
#include <string_view>

#include "app/db/session.hpp"

namespace teskar::api {

// For a user whose role is a field role: adds the officer status row (with
// `initial_status`) and the GPS row (sharing off, "Waiting") when missing. Users of
// other roles get none; rows of users who left the field roles stay.
void ensure_field_records(db::Session& session, const std::string& username, std::string_view role,
                          std::string_view initial_status);

}  // namespace teskar::api
