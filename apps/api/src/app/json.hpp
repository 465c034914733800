#pragma once

#include <cstddef>
#include <exception>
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

// Values a request body may hold, arrays and objects included: a document in memory
// costs 16 to 50 bytes per value, up to 16 times its text, so their count is bounded as
// well as the body's bytes (a roster of 10,000 names is some 10,000 values; a body of
// 1 MiB may have 500,000). At the bound a document holds about 10 MB.
inline constexpr std::size_t kMaxJsonValues = 200'000;

// Thrown by read_bounded_json for a document of more than kMaxJsonValues values.
struct JsonTooManyValues : std::exception {
    const char* what() const noexcept override { return "too many JSON values"; }
};

// The document `text` holds, as Json::parse reads it and with its exceptions; it stops
// with JsonTooManyValues at the value past kMaxJsonValues, before holding more.
Json read_bounded_json(std::string_view text);

}  // namespace teskar::api
