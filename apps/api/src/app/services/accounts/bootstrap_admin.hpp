#pragma once

#include <stdexcept>
#include <string>

namespace teskar::api::db {
class Engine;
}

namespace teskar::api {

struct BootstrapRequest {
    std::string username;
    std::string password;
    std::string email;
};

// A refused request; the message is the one the administrator reads.
class BootstrapError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The three TESKAR_BOOTSTRAP_ADMIN_* variables, trimmed and checked in order.
BootstrapRequest bootstrap_request_from_environment();

// Creates the super-admin unless a user of that name exists (left untouched);
// answers the line to print.
std::string bootstrap_administrator(db::Engine& engine, const BootstrapRequest& request);

}  // namespace teskar::api
