/*
 * Works on the parsed head of a request before its body is read. It rewrites a proxy-style target
 * into path and Host, tells from the parser's state whether a body follows and whether the client
 * waits for permission to send it, and writes that permission straight to the socket.
 */
#include "app/http/request_head.hpp"

#include <sys/socket.h>

#include <climits>
#include <string>
#include <string_view>

#include "app/text.hpp"

namespace teskar::api::http {
namespace {

// The length of the scheme and "://" that start an absolute-form target; 0 for another.
std::size_t absolute_prefix(std::string_view target) {
    for (const std::string_view scheme : {"http://", "https://"})
        if (target.size() >= scheme.size() &&
            restinio::impl::is_equal_caseless(target.substr(0, scheme.size()), scheme))
            return scheme.size();
    return 0;
}

}  // namespace

void take_absolute_form(restinio::http_request_header_t& head) {
    const std::string_view target = head.request_target();
    const std::size_t prefix = absolute_prefix(target);
    if (prefix == 0) return;
    const std::size_t end = std::min(target.find_first_of("/?", prefix), target.size());
    // Both parts are copied before the head changes, because `target` views the string replaced
    // below.
    const std::string authority(target.substr(prefix, end - prefix));
    std::string origin_form(target.substr(end));
    if (!origin_form.starts_with('/')) origin_form.insert(0, "/");
    head.request_target(std::move(origin_form));
    head.remove_all_of(restinio::http_field::host);
    head.add_field(restinio::http_field::host, authority);
}

bool has_body(const http_parser& parser) {
    // The parser holds ULLONG_MAX while no Content-Length was given.
    return (parser.flags & F_CHUNKED) ||
           (parser.content_length != ULLONG_MAX && parser.content_length > 0);
}

bool expects_continue(const http_parser& parser, const restinio::http_request_header_t& head) {
    if (parser.http_major != 1 || parser.http_minor < 1 || !has_body(parser)) return false;
    const auto* expect = head.try_get_field(restinio::http_field::expect);
    return expect && restinio::impl::is_equal_caseless(trim(*expect), "100-continue");
}

void send_continue(int descriptor) {
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    // A closed peer must not raise SIGPIPE, nor a full buffer block the caller; an error (-1) and
    // a short write both end in the shutdown.
    const ssize_t sent =
        ::send(descriptor, kContinue.data(), kContinue.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent != static_cast<ssize_t>(kContinue.size())) ::shutdown(descriptor, SHUT_RDWR);
}

}  // namespace teskar::api::http
