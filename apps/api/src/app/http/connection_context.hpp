#pragma once

#include <http_parser.h>

#include <asio/any_io_executor.hpp>
#include <asio/execution.hpp>
#include <asio/io_context.hpp>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "app/http/body_budget.hpp"
#include "app/http/connection_activity.hpp"
#include "app/http/http_error.hpp"

namespace restinio::impl {
class connection_base_t;
}

// What the server keeps of one connection while it reads requests from it. RESTinio's
// parser callbacks get nothing but the parser; the connection's socket is made with an
// executor that marks every handler it runs with this context, so that they can reach it.
namespace teskar::api::http {

class HeadRules;
class ConnectionRegistry;

struct ConnectionContext {
    // Leaves the registry and gives back the bodies the connection held.
    ~ConnectionContext();

    // RESTinio's connection, its parser with it, ends with a WebSocket upgrade: nothing of
    // the HTTP connection is answered or watched any more.
    void upgraded();

    const HeadRules* rules = nullptr;  // the server's, which outlive its connections
    int descriptor = -1;               // of the socket, once accepted
    // Once accepted: the server's open connections, which outlive their contexts, and
    // RESTinio's connection, whose socket may be taken from it (socket_takeover.hpp).
    ConnectionRegistry* registry = nullptr;
    std::weak_ptr<restinio::impl::connection_base_t> http;

    // Of the request being read: the bound of its body, from its route once the head is
    // read, and the refusal owed to it when the head already decided one.
    std::uint64_t body_limit = 0;
    std::optional<HttpError> refusal;

    // Requests handed to the handlers whose answers are not yet written whole: while
    // there are any, nothing may be written to the socket past RESTinio, and the
    // connection is not closed for its client's slowness (read by the registry's watch).
    std::atomic<std::size_t> answers_pending = 0;

    // RESTinio's parser of the connection, known once it began a request; whether the
    // request it refused was answered.
    const http_parser* parser = nullptr;
    bool parse_failure_answered = false;

    // How the connection's reading goes, for the registry's deadlines and choice under
    // pressure; its share of the server's budget of held bodies.
    ConnectionActivity activity;
    HeldBodies bodies;
    // The answer being written was sent before its request's body was read: the
    // connection ends with a lingering close once it is written.
    bool linger_after_answer = false;

    // The registry's own, under its lock: the connection's place in it, and whether it
    // was chosen to be closed.
    struct RegistryPlace {
        std::size_t index = 0;
        bool leaving = false;
    } registry_place;
};

// An answer of the connection was written whole (answers_pending already counts it
// off): its request's body goes back to the budget; once none is left to write, the
// connection's waiting starts anew, or it ends as linger_after_answer asks.
void answer_done(ConnectionContext& connection);

// The context of the connection whose handler runs on this thread; nullptr outside one.
ConnectionContext* current_connection();

namespace detail {

// Sets the current connection for the life of the object, then restores the one before.
class CurrentConnection {
  public:
    explicit CurrentConnection(ConnectionContext* context);
    ~CurrentConnection();
    CurrentConnection(const CurrentConnection&) = delete;
    CurrentConnection& operator=(const CurrentConnection&) = delete;

  private:
    ConnectionContext* saved_;
};

// `Inner` with every function it runs marked with one connection's context. Properties
// (blocking, outstanding work, the context) are those of `Inner`.
template <class Inner>
class MarkingExecutor {
  public:
    MarkingExecutor(Inner inner, std::shared_ptr<ConnectionContext> context)
        : inner_(std::move(inner)), context_(std::move(context)) {}

    template <class Function>
    void execute(Function&& function) const {
        asio::execution::execute(
            inner_, [context = context_, function = std::forward<Function>(function)]() mutable {
                const CurrentConnection marked(context.get());
                function();
            });
    }

    template <class Property>
    auto query(const Property& property) const noexcept
        -> decltype(asio::query(std::declval<const Inner&>(), property)) {
        return asio::query(inner_, property);
    }
    template <class Property>
    auto require(const Property& property) const -> MarkingExecutor<
        std::decay_t<decltype(asio::require(std::declval<const Inner&>(), property))>> {
        return {asio::require(inner_, property), context_};
    }
    template <class Property>
    auto prefer(const Property& property) const -> MarkingExecutor<
        std::decay_t<decltype(asio::prefer(std::declval<const Inner&>(), property))>> {
        return {asio::prefer(inner_, property), context_};
    }

    friend bool operator==(const MarkingExecutor& a, const MarkingExecutor& b) noexcept {
        return a.inner_ == b.inner_ && a.context_ == b.context_;
    }
    friend bool operator!=(const MarkingExecutor& a, const MarkingExecutor& b) noexcept {
        return !(a == b);
    }

  private:
    Inner inner_;
    std::shared_ptr<ConnectionContext> context_;
};

}  // namespace detail

// An executor of `loop` for a new connection's socket: the handlers RESTinio runs for the
// connection (on a strand made from it) see `context` as the current connection.
inline asio::any_io_executor connection_executor(asio::io_context& loop,
                                                 std::shared_ptr<ConnectionContext> context) {
    return detail::MarkingExecutor<asio::io_context::executor_type>(loop.get_executor(),
                                                                    std::move(context));
}

}  // namespace teskar::api::http
