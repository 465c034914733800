#pragma once

// RESTinio ends a connection whose bytes its parser refuses (a tab in a header name,
// Content-Length beside Transfer-Encoding, a bad chunk size, a head past its bound)
// without an answer, and tells only its logger. The server's logger calls this first:
// the request gets its 400 (431 for the head) on the socket, where nothing else is
// being written, and the connection ends with a lingering close (lingering_close.hpp).
namespace teskar::api::http {

// Does nothing outside a connection's handler, when its parser refused nothing, or once
// the refusal was answered.
void answer_parse_failure();

}  // namespace teskar::api::http
