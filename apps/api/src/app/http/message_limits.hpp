#pragma once

#include <http_parser.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <restinio/all.hpp>

#include "app/http/http_error.hpp"

// Bounds and checks of one request, done while it is parsed. A request beyond a bound
// or with a malformed head is read on without storing more, its body skipped (a chunked
// body ends where it passes its bound), so that it can be answered (400, 413, 414, 431)
// instead of having its connection dropped. At the end of a head announcing a body, the
// body's bound (its route's), the refusal the head alone decides (HeadRules) and the
// room for the body in the server's budget of held bodies (BodyBudget, through the
// connection's context) are checked before any of the body is read, whether or not the
// client waits for "100 Continue".
namespace teskar::api::http {

struct MessageLimits {
    std::size_t max_target_bytes = 8 * 1024;
    std::size_t max_header_fields = 100;
    std::size_t max_field_name_bytes = 256;
    std::size_t max_field_value_bytes = 8 * 1024;
    // Where no connection context names the route's bound.
    std::uint64_t max_body_bytes = 64 * 1024 * 1024;
};

// The parser reads at most this much of a request's line and headers; a longer head
// ends the connection after a 431 (see parse_failure.hpp).
inline constexpr std::uint32_t kMaxHeadBytes = 1024 * 1024;

// The limits in RESTinio's form, where the parser callbacks below read them.
restinio::incoming_http_msg_limits_t parser_limits(const MessageLimits& limits);

// RESTinio's parser callbacks with the limits checked first. A request that breaks one
// carries a mark that no client can send; it reaches the request handler without body.
http_parser_settings limited_parser_settings();

// The refusal owed to a request marked by the parser (413 body, 414 target, 431 header
// fields, 400 a malformed head, the refusal its head decided, or 503 with Retry-After
// when the bodies held leave no room for its body) or one with more than one Host header
// (400); nothing for any other. The connection ends after it: the body, if any, is not
// read.
std::optional<HttpError> message_refusal(const restinio::request_handle_t& req);

}  // namespace teskar::api::http
