#include "app/http/message_limits.hpp"

#include <climits>
#include <optional>
#include <string>
#include <string_view>

#include "app/http/connection_context.hpp"
#include "app/http/connection_registry.hpp"
#include "app/http/head_rules.hpp"
#include "app/http/request_head.hpp"
#include "app/http/server_traits.hpp"

namespace teskar::api::http {
namespace {

namespace impl = restinio::impl;
using ParserContext = impl::http_parser_ctx_t;

// "(" cannot occur in a header name on the wire, so a client cannot send the mark.
constexpr restinio::string_view_t kMark = "(refused)";

// Why the parser marked a request; the mark's value is the number.
enum class Fault {
    BodyTooLarge,
    TargetTooLong,
    HeaderFields,
    FieldName,  // white space before the colon or inside the name
    Decided,    // the head's own refusal, in the connection's context
    Busy,       // no room for the body in the server's budget of held bodies
};

// How long a client refused for the bodies held is asked to wait.
constexpr const char* kBusyRetryAfterSeconds = "1";
constexpr const char* kBodiesBusy =
    "The service is busy receiving other uploads. Try again shortly.";

using Phase = ConnectionActivity::Phase;

ParserContext& context_of(http_parser* parser) {
    return *static_cast<ParserContext*>(parser->data);
}

bool is_marked(const ParserContext& context) { return context.m_header.has_field(kMark); }

// Marks the request once (the first fault names the answer) and says "go on".
int mark(ParserContext& context, Fault fault) {
    if (!is_marked(context))
        context.m_header.add_field(std::string(kMark), std::to_string(static_cast<int>(fault)));
    return 0;
}

// A new request begins: what the connection knew of the last one is forgotten.
int on_message_begin(http_parser* parser) {
    if (ConnectionContext* connection = current_connection()) {
        connection->parser = parser;
        connection->body_limit = context_of(parser).m_limits.max_body_size();
        connection->refusal.reset();
        connection->bodies.begin();
        connection->activity.enter(Phase::Head, ConnectionActivity::now());
    }
    return 0;
}

std::uint64_t current_body_limit(http_parser* parser) {
    if (const ConnectionContext* connection = current_connection()) return connection->body_limit;
    return context_of(parser).m_limits.max_body_size();
}

// The request's body, if any, counts against the server's budget; false when there is
// no room for it. A chunked body is counted as its chunks come.
bool hold_body(ConnectionContext& connection, std::uint64_t bytes) {
    return !connection.registry || connection.bodies.hold(connection.registry->bodies(), bytes);
}

int on_url(http_parser* parser, const char* at, std::size_t length) {
    ParserContext& context = context_of(parser);
    if (is_marked(context)) return 0;
    if (context.m_header.request_target().size() + length > context.m_limits.max_url_size())
        return mark(context, Fault::TargetTooLong);
    return impl::restinio_url_cb(parser, at, length);
}

int on_header_field(http_parser* parser, const char* at, std::size_t length) {
    ParserContext& context = context_of(parser);
    if (is_marked(context)) return 0;
    const bool new_field = context.m_last_was_value;
    if (new_field && context.m_total_field_count >= context.m_limits.max_field_count())
        return mark(context, Fault::HeaderFields);
    const std::size_t name_size = new_field ? length : context.m_current_field_name.size() + length;
    if (name_size > context.m_limits.max_field_name_size())
        return mark(context, Fault::HeaderFields);
    // The parser lets spaces through in a name (it refuses a tab itself, see
    // parse_failure.hpp); a proxy in front may read such a field otherwise than we would.
    if (std::string_view(at, length).find(' ') != std::string_view::npos)
        return mark(context, Fault::FieldName);
    return impl::restinio_header_field_cb(parser, at, length);
}

int on_header_value(http_parser* parser, const char* at, std::size_t length) {
    ParserContext& context = context_of(parser);
    if (is_marked(context)) return 0;
    const std::size_t value_size =
        context.m_last_was_value ? context.m_last_value_total_size + length : length;
    // RESTinio refuses a value that reaches its bound.
    if (value_size >= context.m_limits.max_field_value_size())
        return mark(context, Fault::HeaderFields);
    return impl::restinio_header_value_cb(parser, at, length);
}

// Before any of a body is read: its bound, the refusal the head already decides, then
// its room in the server's budget. A client that waits before sending its body gets
// "100 Continue" when nothing was left unanswered before it on the connection (an
// interim answer goes with the last request the client sent).
void check_before_body(http_parser* parser, ParserContext& context, ConnectionContext* connection) {
    const bool length_known = parser->content_length != ULLONG_MAX;
    if (!connection || !connection->rules) {
        if (length_known && parser->content_length > context.m_limits.max_body_size())
            mark(context, Fault::BodyTooLarge);
        return;
    }
    const char* method = http_method_str(static_cast<http_method>(parser->method));
    HeadDecision decision = connection->rules->decide(method, context.m_header);
    connection->body_limit = decision.body_limit;
    if (length_known && parser->content_length > decision.body_limit) {
        mark(context, Fault::BodyTooLarge);
    } else if (decision.refusal) {
        connection->refusal = std::move(decision.refusal);
        mark(context, Fault::Decided);
    } else if (!hold_body(*connection, length_known ? parser->content_length : 0)) {
        mark(context, Fault::Busy);
    } else if (expects_continue(*parser, context.m_header) && connection->answers_pending == 0) {
        send_continue(connection->descriptor);
    }
}

// Returning 1 tells the parser that the request has no body to read.
int on_headers_complete(http_parser* parser) {
    ParserContext& context = context_of(parser);
    take_absolute_form(context.m_header);
    // Most requests have no body, and their route's bound does not matter.
    if (has_body(*parser)) {
        ConnectionContext* connection = current_connection();
        check_before_body(parser, context, connection);
        if (connection && !is_marked(context))
            connection->activity.enter(Phase::Body, ConnectionActivity::now());
    }
    if (!is_marked(context)) return impl::restinio_headers_complete_cb(parser);
    context.m_leading_headers_completed = true;
    return 1;
}

int on_message_complete(http_parser* parser) {
    if (ConnectionContext* connection = current_connection())
        connection->activity.enter(Phase::Waiting, ConnectionActivity::now());
    return impl::restinio_message_complete_cb<ServerTraits::http_methods_mapper_t>(parser);
}

// A request refused while its body comes ends there (what it has sent is dropped) and is
// answered while the client still sends.
int refuse_during_body(http_parser* parser, Fault fault) {
    ParserContext& context = context_of(parser);
    std::string().swap(context.m_body);
    mark(context, fault);
    return on_message_complete(parser);
}

// A chunked body has no length up front: it is checked against its bound and the
// budget as it comes.
int on_body(http_parser* parser, const char* at, std::size_t length) {
    ParserContext& context = context_of(parser);
    if (is_marked(context)) return 0;
    if (context.m_body.size() + length > current_body_limit(parser))
        return refuse_during_body(parser, Fault::BodyTooLarge);
    if (ConnectionContext* connection = current_connection()) {
        if ((parser->flags & F_CHUNKED) && !hold_body(*connection, length))
            return refuse_during_body(parser, Fault::Busy);
        connection->activity.received(length, ConnectionActivity::now());
    }
    return impl::restinio_body_cb(parser, at, length);
}

int on_chunk_header(http_parser* parser) {
    if (is_marked(context_of(parser))) return 0;
    return impl::restinio_chunk_header_cb(parser);
}

HttpError fault_refusal(Fault fault) {
    switch (fault) {
        case Fault::BodyTooLarge:
            return HttpError(413, "The request body is too large");
        case Fault::TargetTooLong:
            return HttpError(414, "The request URL is too long");
        case Fault::HeaderFields:
            break;
        case Fault::FieldName:
            return HttpError(400, "The request has a malformed header field");
        case Fault::Decided:
            if (const ConnectionContext* connection = current_connection();
                connection && connection->refusal)
                return *connection->refusal;
            break;
        case Fault::Busy:
            return HttpError(503, kBodiesBusy, {{"Retry-After", kBusyRetryAfterSeconds}});
    }
    return HttpError(431, "The request has too many or too large header fields");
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
    settings.on_message_complete = on_message_complete;
    return settings;
}

std::optional<HttpError> message_refusal(const restinio::request_handle_t& req) {
    if (const auto* marked = req->header().try_get_field(kMark))
        return fault_refusal(static_cast<Fault>(std::stoi(*marked)));
    return host_count_refusal(req->header());
}

}  // namespace teskar::api::http
