#pragma once

// An answer sent before its request's body was read (a refusal from the head, or of bytes
// the parser refused) leaves the client sending. Closing at once would reset the
// connection, and a client that reads only after sending (Python's urllib, many others)
// would lose the answer. So the server closes as HTTP/1.1 servers do: it stops writing
// (the client reads the answer and its end), then reads and drops what the client still
// sends, into one buffer on the stack, for at most the bounds of ClientBounds, and
// closes once the client has closed its end or a bound is reached.
namespace teskar::api::http {

struct ConnectionContext;

// On the connection's strand, once nothing is left to write on it: takes its socket
// from RESTinio (socket_takeover.hpp) and ends it so. Nothing when the socket is gone.
void close_lingering(ConnectionContext& context);

}  // namespace teskar::api::http
