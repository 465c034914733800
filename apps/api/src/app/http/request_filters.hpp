#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/http/http_error.hpp"

namespace teskar::api::http {

// Accepts a request when the host part of its Host header (the port ignored) equals
// one of the names without regard to letter case; an empty list accepts every request.
class TrustedHostFilter {
  public:
    explicit TrustedHostFilter(std::vector<std::string> names) : names_(std::move(names)) {}
    bool accepts(std::optional<std::string_view> host_header) const;

  private:
    std::vector<std::string> names_;
};

// Cross-origin rules: exactly the listed origins, with credentials, every method and
// every request header; answers expose Content-Disposition (file names of downloads).
class CorsPolicy {
  public:
    explicit CorsPolicy(std::vector<std::string> origins) : origins_(std::move(origins)) {}

    bool allows(std::string_view origin) const;
    // Headers for an answer to a request from `origin`; none when it is not allowed.
    HeaderList response_headers(std::optional<std::string_view> origin) const;
    // Headers that answer an allowed preflight asking for `requested_headers`.
    HeaderList preflight_headers(std::string_view origin,
                                 std::optional<std::string_view> requested_headers) const;

  private:
    std::vector<std::string> origins_;
};

}  // namespace teskar::api::http
