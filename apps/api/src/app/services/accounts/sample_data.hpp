#pragma once

#include <functional>
#include <string>

namespace teskar::api::db {
class Engine;
}

namespace teskar::api {

// The sample installation: one account per role, the site "Main Facility", three report
// categories, two posts and the settings rows. Adds only what is missing, never
// changes an existing row, and commits once; a database error commits nothing.
// `initial_password` is asked only when an account has to be created. Answers the
// line to print ("Development data ready. Login: admin…"), which never holds the password.
std::string seed_sample_data(db::Engine& engine,
                             const std::function<std::string()>& initial_password);

// The name of the sample super-admin.
inline constexpr const char* kSampleAdministrator = "admin";

}  // namespace teskar::api
