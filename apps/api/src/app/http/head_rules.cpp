/*
 * Decides from a request's head alone how large its body may be and whether to refuse it. The
 * route is looked up once, and that match serves both the limit and the refusal. The checks run
 * from the host to the route to the token, and the first that fails gives the answer.
 */
#include "app/http/head_rules.hpp"

#include <algorithm>

#include "app/errors.hpp"
#include "app/http/error_status.hpp"
#include "app/http/request_filters.hpp"
#include "app/security/current_user.hpp"

namespace teskar::api::http {

// A request without a declared body, or without a route, gets the JSON limit.
std::uint64_t BodyLimits::of(BodyKind kind) const {
    switch (kind) {
        case BodyKind::Form:
            return form;
        case BodyKind::Multipart:
            return upload;
        case BodyKind::None:
        case BodyKind::Json:
        case BodyKind::OptionalJson:
            return json;
    }
    return json;
}

std::uint64_t BodyLimits::largest() const { return std::max({json, form, upload}); }

// A `held` of zero means the bound is derived from the upload limit. It is never below the largest
// single body, which otherwise could not fit.
std::uint64_t BodyLimits::held_bound() const {
    return std::max(held ? held : kHeldUploads * upload, largest());
}

HeadRules::HeadRules(const RouteTable& routes, BodyLimits limits, HeadChecks checks)
    : index_(routes), limits_(limits), checks_(checks) {}

HeadDecision HeadRules::decide(std::string_view method,
                               const restinio::http_request_header_t& head) const {
    const std::string_view path = target_path(head.request_target());
    const RouteIndex::Match match = index_.find(method, path);
    return {limits_.of(match.route ? match.route->body_kind : BodyKind::None),
            refusal(method, head, match, path)};
}

std::optional<HttpError> HeadRules::refusal(std::string_view method,
                                            const restinio::http_request_header_t& head,
                                            const RouteIndex::Match& match,
                                            std::string_view path) const {
    // A cross-origin preflight is answered by its own filter, before any route.
    if (method == "OPTIONS") return std::nullopt;
    // Counted before the lookup below, which yields a single field and would hide a second one.
    if (auto refused = host_count_refusal(head)) return refused;
    const auto* host = head.try_get_field(restinio::http_field::host);
    if (!checks_.hosts.accepts(host ? std::optional<std::string_view>(*host) : std::nullopt))
        return HttpError(400, "Invalid host header");
    // These two cases get no refusal here, whatever their route or token.
    if (!match.decodable || match.socket) return std::nullopt;
    if (!match.route) {
        // A known path with the wrong method gets 405 and the methods it allows; an unknown one
        // gets 404.
        if (match.known_path) return method_not_allowed(index_, path);
        return HttpError(404, "Not Found");
    }
    if (match.route->access.is_public()) return std::nullopt;
    const auto* authorization = head.try_get_field(restinio::http_field::authorization);
    // Only a throw matters here: it becomes the refusal, and whatever the check returns is
    // dropped.
    try {
        check_bearer_token(
            authorization ? std::optional<std::string>(*authorization) : std::nullopt,
            checks_.tokens, checks_.clock.now());
    } catch (const DomainError& error) {
        return http_error_of(error);
    }
    return std::nullopt;
}

// "/a?b=1" gives "/a"; without a "?" find() returns npos and the whole target is kept.
std::string_view target_path(std::string_view target) { return target.substr(0, target.find('?')); }

// Field names are compared without case, so "host" and "Host" count as two. A missing host passes
// here and is left to the host check.
std::optional<HttpError> host_count_refusal(const restinio::http_request_header_t& head) {
    std::size_t hosts = 0;
    for (const auto& field : head)
        if (restinio::impl::is_equal_caseless(field.name(), "Host")) ++hosts;
    if (hosts > 1) return HttpError(400, "The request has more than one Host header");
    return std::nullopt;
}

HttpError method_not_allowed(const RouteIndex& routes, std::string_view path) {
    return HttpError(405, "Method Not Allowed", {{"Allow", routes.allowed_methods(path)}});
}

}  // namespace teskar::api::http
