#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/http/http_error.hpp"

namespace teskar::api::http {

// A request as handlers see it: a plain value, so that a test can build one and call a
// route without a socket. The server fills it from the wire.
struct Request {
    std::string method = "GET";
    std::string path = "/";
    // Decoded query parameters in the order sent (a name may repeat).
    std::vector<std::pair<std::string, std::string>> query_parameters;
    HeaderList headers;
    // Decoded path parameters by name, filled when the route matches.
    std::map<std::string, std::string, std::less<>> path_parameters;
    std::string body;

    // The first header of that name (compared without letter case).
    std::optional<std::string> header(std::string_view name) const;
    // The first query parameter of that name.
    std::optional<std::string> query(std::string_view name) const;
    // A path parameter of the matched route; "" when the route has none of that name.
    std::string path_param(std::string_view name) const;
};

// The decoded parameters of a query string ("a=1&b=x%20y"). Throws
// HttpError 400 for a broken percent escape; values that are not UTF-8 are refused
// when a route reads them as text.
std::vector<std::pair<std::string, std::string>> parse_query_string(std::string_view query);

}  // namespace teskar::api::http
