#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace teskar::test {

// A compact JWT with the header {"alg":"HS256","typ":"JWT"} carrying `claims` exactly
// as given (any value, also ones the service would never issue), signed with `key`.
std::string hs256_token(const nlohmann::ordered_json& claims, const std::string& key);

}  // namespace teskar::test
