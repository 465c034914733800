#include "app/http/parse_failure.hpp"

#include <sys/socket.h>

#include <string>

#include "app/http/connection_context.hpp"
#include "app/http/http_error.hpp"
#include "app/http/lingering_close.hpp"
#include "app/http/reply.hpp"
#include "app/http/status_text.hpp"

namespace teskar::api::http {
namespace {

HttpError refusal_of(http_errno error) {
    switch (error) {
        case HPE_HEADER_OVERFLOW:
            return HttpError(431, "The request has too many or too large header fields");
        case HPE_INVALID_HEADER_TOKEN:
            return HttpError(400, "The request has a malformed header field");
        case HPE_UNEXPECTED_CONTENT_LENGTH:
            return HttpError(400,
                             "The request gives its body's length twice: Content-Length "
                             "repeated or beside Transfer-Encoding");
        case HPE_INVALID_TRANSFER_ENCODING:
            return HttpError(400, "The request's Transfer-Encoding does not end in chunked");
        default:
            return HttpError(400, "The request is not valid HTTP/1.1");
    }
}

// The answer as RESTinio would write it.
std::string answer_bytes(const Reply& reply) {
    return "HTTP/1.1 " + std::to_string(reply.status) + " " +
           std::string(status_text(reply.status)) +
           "\r\nConnection: close\r\nContent-Length: " + std::to_string(reply.body.size()) +
           "\r\nContent-Type: " + reply.content_type + "\r\n\r\n" + reply.body;
}

// The parser's error on the connection. The parser refuses a request line whose method
// it does not know (lower case included) before the request begins, so on a connection
// whose first request never began there is no parser to ask: what failed there is that
// method, or else the socket itself, where the answer's bytes go nowhere.
http_errno parser_error(const ConnectionContext& connection) {
    if (!connection.parser) return HPE_INVALID_METHOD;
    return static_cast<http_errno>(connection.parser->http_errno);
}

}  // namespace

void answer_parse_failure() {
    ConnectionContext* connection = current_connection();
    if (!connection || connection->parse_failure_answered) return;
    const http_errno error = parser_error(*connection);
    if (error == HPE_OK || error == HPE_PAUSED) return;
    connection->parse_failure_answered = true;
    if (connection->answers_pending > 0 || connection->descriptor < 0) return;
    const std::string bytes = answer_bytes(Reply::error(refusal_of(error)));
    ::send(connection->descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    close_lingering(*connection);
}

}  // namespace teskar::api::http
