#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace teskar::api {

// Answers keep their keys in the order the code writes them.
using Json = nlohmann::ordered_json;

// Deepest nesting of arrays and objects that a request body may have: copying, writing
// and destroying a document recurse once per level, so deeper ones are refused before
// they are parsed.
inline constexpr std::size_t kMaxJsonDepth = 64;

// The byte offset at which `text` opens an array or object deeper than kMaxJsonDepth;
// nothing when it stays within it. Strings are skipped; `text` need not be valid JSON.
std::optional<std::size_t> json_too_deep_at(std::string_view text);

}  // namespace teskar::api
