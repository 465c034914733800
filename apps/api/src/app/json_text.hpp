#pragma once

#include <string>

#include "app/json.hpp"

namespace teskar::api {

// The items of a stored list joined by "; " (texts as they are, other items as JSON),
// as exports and change rows show lists; a stored text stands as it is, null is "".
std::string joined_list(const Json& list);

}  // namespace teskar::api
