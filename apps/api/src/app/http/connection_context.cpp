#include "app/http/connection_context.hpp"

namespace teskar::api::http {
namespace {

thread_local ConnectionContext* current = nullptr;

}  // namespace

ConnectionContext* current_connection() { return current; }

namespace detail {

CurrentConnection::CurrentConnection(ConnectionContext* context)
    : saved_(std::exchange(current, context)) {}

CurrentConnection::~CurrentConnection() { current = saved_; }

}  // namespace detail

}  // namespace teskar::api::http
