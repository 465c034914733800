#pragma once

#include <http_parser.h>

#include <restinio/all.hpp>

// Pieces of HTTP/1.1 that RESTinio leaves to the server, done on a request's head as
// the parser completes it.
namespace teskar::api::http {

// A target in absolute form ("http://host:port/path?query", as proxies send it) becomes
// the origin form "/path?query", its authority the only Host header: a server reads
// the host from the target and ignores the Host header sent beside it.
void take_absolute_form(restinio::http_request_header_t& head);

// True when the head announces a body: a Content-Length above 0, or chunked.
bool has_body(const http_parser& parser);

// True for an HTTP/1.1 request with a body whose client waits for "100 Continue"
// before sending it.
bool expects_continue(const http_parser& parser, const restinio::http_request_header_t& head);

// Writes the interim "100 Continue" on the connection's socket, which must have nothing
// else being written to it. A socket that takes not all of it at once is shut down:
// the client would read the next answer from the middle of a line.
void send_continue(int descriptor);

}  // namespace teskar::api::http
