/*
 * Answers lookups on a request whose parts are already decoded, and turns a raw query string into
 * the ordered pairs those lookups scan. Results are copies, so they stay valid after the request
 * is gone.
 */
#include "app/http/request.hpp"

#include <restinio/all.hpp>

#include "app/text.hpp"

namespace teskar::api::http {

std::optional<std::string> Request::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (restinio::impl::is_equal_caseless(key, name)) return value;
    return std::nullopt;
}

std::optional<std::string> Request::query(std::string_view name) const {
    // Names compare exactly here, unlike headers: for "a=1&a=2", "a" gives "1" and "A" gives
    // nothing.
    for (const auto& [key, value] : query_parameters)
        if (key == name) return value;
    return std::nullopt;
}

std::string Request::path_param(std::string_view name) const {
    const auto found = path_parameters.find(name);
    return found == path_parameters.end() ? std::string() : found->second;
}

std::vector<std::pair<std::string, std::string>> parse_query_string(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> parameters;
    if (query.empty()) return parameters;
    try {
        // Every character RFC 3986 allows in a query ("user:x", "a@b", "/") is accepted.
        const auto parsed = restinio::parse_query<restinio::parse_query_traits::relaxed>(query);
        parameters.reserve(parsed.size());
        // The parsed views point into the parser's own buffer, which ends with this block, so both
        // strings are copied.
        for (const auto& [key, value] : parsed)
            parameters.emplace_back(std::string(key), std::string(value));
    } catch (const std::exception&) {
        throw HttpError(400, "The query string is not valid percent-encoded text");
    }
    return parameters;
}

}  // namespace teskar::api::http
