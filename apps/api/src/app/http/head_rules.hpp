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
    // The bodies held at once across all connections, in uploads at their bound: a few,
    // so that a burst of uploads (or of clients that merely announce them) cannot take
    // the memory a desktop spares, while uploads of their real size (photos of a few
    // MiB) fit by the dozen.
    static constexpr std::uint64_t kHeldUploads = 4;

    std::uint64_t json = kMebibyte;         // JSON bodies; also routes that read none
    std::uint64_t form = 8 * 1024;          // application/x-www-form-urlencoded (the sign-in form)
    std::uint64_t upload = 51 * kMebibyte;  // multipart files
    // The bound of the bodies held at once (BodyBudget); 0: kHeldUploads uploads.
    std::uint64_t held = 0;

    std::uint64_t of(BodyKind kind) const;
    std::uint64_t largest() const;
    // `held` or its default, and never below one body of the largest kind.
    std::uint64_t held_bound() const;
};

// What a head alone is checked against before its body is sent: the server's trusted
// hosts and the tokens of signed-in users. They must outlive the rules.
struct HeadChecks {
    const TrustedHostFilter& hosts;
    const AccessTokens& tokens;
    const Clock& clock;
};

// What the server decides of a request with a body from its head alone.
struct HeadDecision {
    // The bound of the body: that of its route's body kind; the JSON bound for a
    // request no route takes.
    std::uint64_t body_limit = 0;
    // The answer the request gets whatever its body holds, as the filters and the
    // route's frame give it: an untrusted host, no route (404, or 405 with Allow), a
    // signed-in route without a valid bearer token. Nothing when the body may come, and
    // for OPTIONS (the cross-origin filter's). What needs the database (whether the
    // token's user exists and is active, and so the user's role) is left to the frame.
    std::optional<HttpError> refusal;
};

class HeadRules {
  public:
    // The table must outlive the rules.
    HeadRules(const RouteTable& routes, BodyLimits limits, HeadChecks checks);

    HeadDecision decide(std::string_view method, const restinio::http_request_header_t& head) const;

    const BodyLimits& limits() const { return limits_; }
    const RouteIndex& routes() const { return index_; }

  private:
    std::optional<HttpError> refusal(std::string_view method,
                                     const restinio::http_request_header_t& head,
                                     const RouteIndex::Match& match, std::string_view path) const;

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
