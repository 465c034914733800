#pragma once

#include <nlohmann/json.hpp>

namespace teskar::api {

// Answers keep their keys in the order the code writes them.
using Json = nlohmann::ordered_json;

}  // namespace teskar::api
