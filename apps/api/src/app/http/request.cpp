#include "app/http/request.hpp"

namespace teskar::api::http {

std::string_view Request::method() const { return raw_->header().method().c_str(); }

std::optional<std::string> Request::header(std::string_view name) const {
    if (const auto* value = raw_->header().try_get_field(name)) return *value;
    return std::nullopt;
}

std::optional<std::string> Request::query(std::string_view name) const {
    // Every character RFC 3986 allows in a query ("user:x", "a@b", "/") is accepted.
    const auto parameters =
        restinio::parse_query<restinio::parse_query_traits::relaxed>(raw_->header().query());
    if (!parameters.has(name)) return std::nullopt;
    return std::string(parameters[name]);
}

std::string Request::path_param(std::string_view name) const {
    return restinio::utils::unescape_percent_encoding(std::string(params_[name]));
}

}  // namespace teskar::api::http
