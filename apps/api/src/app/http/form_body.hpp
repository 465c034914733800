#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace teskar::api::http {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// The fields of an application/x-www-form-urlencoded body, in order: "&" separates
// fields (empty ones are skipped), the first "=" a name from its value (a field without
// one has an empty value), "+" stands for a space and "%XX" for the byte XX. Every other
// byte stands for itself. Nothing when a "%" is not followed by two hex digits or a
// decoded name or value is not UTF-8.
std::optional<FormFields> parse_form(std::string_view body);

}  // namespace teskar::api::http
