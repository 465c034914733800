#pragma once

#include <restinio/all.hpp>
#include <restinio/sync_chain/fixed_size.hpp>
#include <string>

#include "app/http/parse_failure.hpp"

namespace teskar::api::http {

// The server's own messages, on standard error and apart from the service log; the
// per-connection trace (the access log) is dropped.
class ServerMessages {
  public:
    template <typename Builder>
    void trace(Builder&&) {}
    template <typename Builder>
    void info(Builder&& builder) {
        write("INFO", builder());
    }
    template <typename Builder>
    void warn(Builder&& builder) {
        write("WARNING", builder());
    }
    // RESTinio reports a request its parser refused here only, then drops the
    // connection: the request is answered first.
    template <typename Builder>
    void error(Builder&& builder) {
        answer_parse_failure();
        write("ERROR", builder());
    }

  private:
    // One line without query strings (they may carry an access token), cut to a
    // bounded length (a request value must not fill the log).
    void write(const char* level, const std::string& message);
};

// Request filters in order: message limits, trusted hosts, cross-origin rules, routes.
inline constexpr std::size_t kRequestHandlers = 4;

struct ServerTraits
    : restinio::traits_t<restinio::asio_timer_manager_t, ServerMessages,
                         restinio::sync_chain::fixed_size_chain_t<kRequestHandlers>> {
    // Connections are counted, so that they never take the descriptors that files and
    // the database need (see listener.hpp).
    static constexpr bool use_connection_count_limiter = true;
};

}  // namespace teskar::api::http
