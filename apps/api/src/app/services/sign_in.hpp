#pragma once

#include <string>

#include "app/db/session.hpp"
#include "app/json.hpp"

namespace teskar::api {

// The token answer for a user name (matched exactly) and password. Unknown, inactive
// and wrong-password sign-ins get one answer, 401 "Invalid username or password", and
// take as long as a real check. Writes nothing.
Json sign_in(db::Session& session, const std::string& username, const std::string& password);

}  // namespace teskar::api
