/*
 * Ties a connection's context to the thread running its handler, and settles its budget, registry
 * place and next phase as answers finish or it ends.
 */
#include "app/http/connection_context.hpp"

#include "app/http/connection_registry.hpp"
#include "app/http/lingering_close.hpp"

namespace teskar::api::http {
namespace {

thread_local ConnectionContext* current = nullptr;

}  // namespace

ConnectionContext::~ConnectionContext() {
    // Before the socket is accepted there is no registry, so there is nothing to give back or
    // leave.
    if (!registry) return;
    bodies.release_all(registry->bodies());
    registry->remove(*this);
}

void ConnectionContext::upgraded() {
    parser = nullptr;
    parse_failure_answered = true;
    activity.enter(ConnectionActivity::Phase::Taken, ConnectionActivity::now());
}

ConnectionContext* current_connection() { return current; }

void answer_done(ConnectionContext& connection) {
    if (connection.registry) connection.bodies.answered(connection.registry->bodies());
    // With pipelined requests, the lingering close or the new waiting period starts only after the
    // last pending answer.
    if (connection.answers_pending > 0) return;
    if (connection.linger_after_answer) return close_lingering(connection);
    connection.activity.answered(ConnectionActivity::now());
}

namespace detail {

CurrentConnection::CurrentConnection(ConnectionContext* context)
    : saved_(std::exchange(current, context)) {}

CurrentConnection::~CurrentConnection() { current = saved_; }

}  // namespace detail

}  // namespace teskar::api::http
