#pragma once

#include <cstdint>
#include <string_view>

#include "app/http/request.hpp"

// Query and path parameters read with the same rules and 422 answers as request bodies:
// {"type", "loc": ["query" | "path", name], "msg", "input"[, "ctx"]}.
namespace teskar::api::http {

// A whole number from `min` to `max`; `fallback` when the query leaves it out.
std::int64_t integer_query(const Request& request, std::string_view name, std::int64_t fallback,
                           std::int64_t min, std::int64_t max);

// "true"/"false" and their usual spellings (1/0, yes/no, on/off, t/f, y/n, any case).
bool boolean_query(const Request& request, std::string_view name, bool fallback);

// A path segment that must be a whole number.
std::int64_t integer_path(const Request& request, std::string_view name);

}  // namespace teskar::api::http
