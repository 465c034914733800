#pragma once

#include <cstdint>
#include <optional>
#include <restinio/all.hpp>
#include <string_view>

#include "app/http/http_error.hpp"
#include "app/http/route.hpp"
#include "app/http/route_index.hpp"

namespace teskar::api {
class AccessTokens;
class Clock;
}  // namespace teskar::api

namespace teskar::api::http {

class TrustedHostFilter;

// Bounds of a request body by what its route reads from it.
struct BodyLimits {
    static constexpr std::uint64_t kMebibyte = 1024 * 1024;

    std::uint64_t json = kMebibyte;         // JSON bodies; also routes that read none
    std::uint64_t form = 8 * 1024;          // application/x-www-form-urlencoded (the sign-in form)
    std::uint64_t upload = 51 * kMebibyte;  // multipart files

    std::uint64_t of(BodyKind kind) const;
    std::uint64_t largest() const;
};

// What a head alone is checked against before its body is sent: the server's trusted
// hosts and the tokens of signed-in users. They must outlive the rules.
struct HeadChecks {
    const TrustedHostFilter& hosts;
    const AccessTokens& tokens;
    const Clock& clock;
};

// What the server decides from a request's head alone, before it reads the body.
class HeadRules {
  public:
    // The table must outlive the rules.
    HeadRules(const RouteTable& routes, BodyLimits limits, HeadChecks checks);

    // The bound of the body of `method` on `target` (as sent, query included): that of
    // its route's body kind; the JSON bound for a request no route takes.
    std::uint64_t body_limit(std::string_view method, std::string_view target) const;

    // The answer the request would get whatever its body holds, as the filters and the
    // route's frame give it: an untrusted host, no route (404, or 405 with Allow), a
    // signed-in route without a valid bearer token (what needs the database, the user's
    // row, is left to the frame). Nothing when the body may come, and for OPTIONS (the
    // cross-origin filter's).
    std::optional<HttpError> refusal(std::string_view method,
                                     const restinio::http_request_header_t& head) const;

    const BodyLimits& limits() const { return limits_; }
    const RouteIndex& routes() const { return index_; }

  private:
    RouteIndex index_;
    BodyLimits limits_;
    HeadChecks checks_;
};

// The path of a request target: what comes before its query.
std::string_view target_path(std::string_view target);

// 400 for a head with more than one Host header (which host it is for is unclear).
std::optional<HttpError> host_count_refusal(const restinio::http_request_header_t& head);

// The 405 of `path`: the methods its routes take in Allow.
HttpError method_not_allowed(const RouteIndex& routes, std::string_view path);

}  // namespace teskar::api::http
