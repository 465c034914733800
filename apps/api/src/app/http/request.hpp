#pragma once

#include <restinio/all.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "app/json.hpp"

namespace teskar::api::http {

// The parsed request as every handler sees it.
class Request {
public:
    Request(restinio::request_handle_t raw, restinio::router::route_params_t params)
        : raw_(std::move(raw)), params_(std::move(params)) {}

    std::string_view method() const;
    std::string_view path() const { return raw_->header().path(); }
    std::optional<std::string> header(std::string_view name) const;
    // A query parameter, percent-decoded.
    std::optional<std::string> query(std::string_view name) const;
    // A path parameter, percent-decoded.
    std::string path_param(std::string_view name) const;
    const std::string& body() const { return raw_->body(); }

    const restinio::request_handle_t& raw() const { return raw_; }

private:
    restinio::request_handle_t raw_;
    restinio::router::route_params_t params_;
};

}  // namespace teskar::api::http
