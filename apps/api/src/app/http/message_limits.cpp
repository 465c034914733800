#include "app/http/message_limits.hpp"

#include <climits>
#include <string>

#include "app/http/connection_context.hpp"
#include "app/http/head_rules.hpp"
#include "app/http/server_traits.hpp"

namespace teskar::api::http {
namespace {

namespace impl = restinio::impl;
using ParserContext = impl::http_parser_ctx_t;

// "(" cannot occur in a header name on the wire, so a client cannot send the mark.
constexpr restinio::string_view_t kMark = "(over limit)";

ParserContext& context_of(http_parser* parser) {
    return *static_cast<ParserContext*>(parser->data);
}

bool is_marked(const ParserContext& context) { return context.m_header.has_field(kMark); }

// Marks the request once (the first broken limit names the answer) and says "go on".
int mark(ParserContext& context, int status) {
    if (!is_marked(context)) context.m_header.add_field(std::string(kMark), std::to_string(status));
    return 0;
}

// A new request begins: what the connection knew of the last one is forgotten.
int on_message_begin(http_parser* parser) {
    if (ConnectionContext* connection = current_connection()) {
        connection->body_limit = context_of(parser).m_limits.max_body_size();
        connection->refusal.reset();
    }
    return 0;
}

// The bound of the body of the request whose head the parser has read: its route's,
// or the server's largest where no connection context is known.
std::uint64_t body_limit_of(http_parser* parser) {
    const ParserContext& context = context_of(parser);
    const ConnectionContext* connection = current_connection();
    if (!connection || !connection->rules) return context.m_limits.max_body_size();
    return connection->rules->body_limit(http_method_str(static_cast<http_method>(parser->method)),
                                         context.m_header.request_target());
}

std::uint64_t current_body_limit(http_parser* parser) {
    if (const ConnectionContext* connection = current_connection()) return connection->body_limit;
    return context_of(parser).m_limits.max_body_size();
}

int on_url(http_parser* parser, const char* at, std::size_t length) {
    ParserContext& context = context_of(parser);
    if (is_marked(context)) return 0;
    if (context.m_header.request_target().size() + length > context.m_limits.max_url_size())
        return mark(context, 414);
    return impl::restinio_url_cb(parser, at, length);
}

int on_header_field(http_parser* parser, const char* at, std::size_t length) {
    ParserContext& context = context_of(parser);
    if (is_marked(context)) return 0;
    const bool new_field = context.m_last_was_value;
    if (new_field && context.m_total_field_count >= context.m_limits.max_field_count())
        return mark(context, 431);
    const std::size_t name_size = new_field ? length : context.m_current_field_name.size() + length;
    if (name_size > context.m_limits.max_field_name_size()) return mark(context, 431);
    return impl::restinio_header_field_cb(parser, at, length);
}

int on_header_value(http_parser* parser, const char* at, std::size_t length) {
    ParserContext& context = context_of(parser);
    if (is_marked(context)) return 0;
    const std::size_t value_size =
        context.m_last_was_value ? context.m_last_value_total_size + length : length;
    // RESTinio refuses a value that reaches its bound.
    if (value_size >= context.m_limits.max_field_value_size()) return mark(context, 431);
    return impl::restinio_header_value_cb(parser, at, length);
}

// Returning 1 tells the parser that the request has no body to read.
int on_headers_complete(http_parser* parser) {
    ParserContext& context = context_of(parser);
    const std::uint64_t limit = body_limit_of(parser);
    if (ConnectionContext* connection = current_connection()) connection->body_limit = limit;
    if (!is_marked(context) && parser->content_length != ULLONG_MAX &&
        parser->content_length > limit)
        mark(context, 413);
    if (!is_marked(context)) return impl::restinio_headers_complete_cb(parser);
    context.m_leading_headers_completed = true;
    return 1;
}

// A chunked body has no length up front: once it passes its bound, the request ends
// there (what it has sent is dropped) and is answered while the client still sends.
int on_body(http_parser* parser, const char* at, std::size_t length) {
    ParserContext& context = context_of(parser);
    if (is_marked(context)) return 0;
    if (context.m_body.size() + length > current_body_limit(parser)) {
        std::string().swap(context.m_body);
        mark(context, 413);
        return impl::restinio_message_complete_cb<ServerTraits::http_methods_mapper_t>(parser);
    }
    return impl::restinio_body_cb(parser, at, length);
}

int on_chunk_header(http_parser* parser) {
    if (is_marked(context_of(parser))) return 0;
    return impl::restinio_chunk_header_cb(parser);
}

const char* refusal_detail(int status) {
    switch (status) {
        case 413:
            return "The request body is too large";
        case 414:
            return "The request URL is too long";
        default:
            return "The request has too many or too large header fields";
    }
}

}  // namespace

restinio::incoming_http_msg_limits_t parser_limits(const MessageLimits& limits) {
    restinio::incoming_http_msg_limits_t parser;
    parser.max_url_size(limits.max_target_bytes)
        .max_field_count(limits.max_header_fields)
        .max_field_name_size(limits.max_field_name_bytes)
        .max_field_value_size(limits.max_field_value_bytes)
        .max_body_size(limits.max_body_bytes);
    return parser;
}

http_parser_settings limited_parser_settings() {
    http_parser_settings settings =
        impl::create_parser_settings<ServerTraits::http_methods_mapper_t>();
    settings.on_message_begin = on_message_begin;
    settings.on_url = on_url;
    settings.on_header_field = on_header_field;
    settings.on_header_value = on_header_value;
    settings.on_headers_complete = on_headers_complete;
    settings.on_body = on_body;
    settings.on_chunk_header = on_chunk_header;
    return settings;
}

std::optional<HttpError> message_refusal(const restinio::request_handle_t& req) {
    if (const auto* marked = req->header().try_get_field(kMark)) {
        const int status = std::stoi(*marked);
        return HttpError(status, refusal_detail(status));
    }
    std::size_t hosts = 0;
    for (const auto& field : req->header())
        if (restinio::impl::is_equal_caseless(field.name(), "Host")) ++hosts;
    if (hosts > 1) return HttpError(400, "The request has more than one Host header");
    return std::nullopt;
}

}  // namespace teskar::api::http
