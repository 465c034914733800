#pragma once

#include <string>
#include <string_view>

namespace teskar::api {

// `sent` without surrounding blanks; Refusal::Invalid `refusal` when nothing is left.
std::string required_name(std::string_view sent, const char* refusal);

}  // namespace teskar::api
