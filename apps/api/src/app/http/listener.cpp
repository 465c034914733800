#include "app/http/listener.hpp"

#include <asio/post.hpp>
#include <cerrno>
#include <chrono>
#include <restinio/impl/connection.hpp>

#include "app/http/connection_registry.hpp"
#include "app/http/message_limits.hpp"

namespace teskar::api::http {
namespace {

namespace impl = restinio::impl;

// Descriptors kept for the database pool, the log, backups, mail and the loop itself.
constexpr std::size_t kReservedDescriptors = 128;
// How long a failed accept waits before the next attempt.
constexpr auto kRetryPause = std::chrono::milliseconds(100);
// The budget has one accept running at a time.
constexpr std::size_t kSlot = 0;

using LifetimeMonitor = restinio::connection_count_limit_types<ServerTraits>::lifetime_monitor_t;

// Errors after which accepting again at once would fail the same way.
bool is_exhaustion(const asio::error_code& error) {
    const int code = error.value();
    return error.category() == asio::system_category() &&
           (code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM);
}

}  // namespace

std::size_t connection_budget_for(std::size_t open_files) {
    if (open_files <= kReservedDescriptors + 2) return 1;
    return (open_files - kReservedDescriptors) / 2;
}

ConnectionBudget::ConnectionBudget(std::size_t max_connections)
    : limiter_(this, restinio::connection_count_limits::max_parallel_connections_t{max_connections},
               restinio::connection_count_limits::max_active_accepts_t{1}) {}

void ConnectionBudget::attach(Listener* listener) {
    std::lock_guard lock(mutex_);
    listener_ = listener;
}

Listener* ConnectionBudget::listener() {
    std::lock_guard lock(mutex_);
    return listener_;
}

// Called by the limiter from Listener::accept_next_locked, so the listener's lock is
// held. The listener is detached only once no loop thread runs.
void ConnectionBudget::call_accept_now(std::size_t) noexcept {
    if (Listener* target = listener()) target->accept_locked();
}

// Called when a connection ends and frees room for a waiting accept; any thread.
void ConnectionBudget::schedule_next_accept_attempt(std::size_t) noexcept {
    if (Listener* target = listener()) target->post_accept_next();
}

// RESTinio's own parts of a server that its connections need.
struct Listener::Connections {
    std::shared_ptr<restinio::asio_timer_manager_t> timers;
    std::shared_ptr<impl::connection_factory_t<ServerTraits>> factory;
};

Listener::Listener(asio::io_context& loop, ConnectionBudget& budget, ConnectionRegistry& registry,
                   const HeadRules& rules, restinio::server_settings_t<ServerTraits> settings)
    : loop_(loop),
      budget_(budget),
      registry_(registry),
      rules_(rules),
      acceptor_(loop),
      socket_(loop),
      retry_(loop) {
    prepare_socket();
    // Our callbacks stop storing a head at its limits; the parser only counts its bytes.
    http_parser_set_max_header_size(kMaxHeadBytes);
    connections_ = std::make_unique<Connections>();
    connections_->timers = settings.timer_factory()->create(loop_);
    auto connection_settings = std::make_shared<impl::connection_settings_t<ServerTraits>>(
        std::move(settings), limited_parser_settings(), connections_->timers);
    connections_->factory = std::make_shared<impl::connection_factory_t<ServerTraits>>(
        connection_settings, settings.socket_options_setter());
    budget_.attach(this);
}

Listener::~Listener() { budget_.attach(nullptr); }

void Listener::prepare_socket() {
    context_ = std::make_shared<ConnectionContext>();
    context_->rules = &rules_;
    socket_ = asio::ip::tcp::socket(connection_executor(loop_, context_));
}

void Listener::open(const std::string& host, std::uint16_t port) {
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(host), port);
    std::lock_guard lock(mutex_);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(asio::socket_base::max_listen_connections);
    connections_->timers->start();
    messages_.info([&] { return "server started on " + host + ":" + std::to_string(port); });
    accept_next_locked();
}

void Listener::close() {
    std::lock_guard lock(mutex_);
    asio::error_code ignored;
    acceptor_.close(ignored);
    retry_.cancel();
}

void Listener::accept_next_locked() { budget_.limiter().accept_next(kSlot); }

void Listener::post_accept_next() {
    asio::post(loop_, [this] {
        std::lock_guard lock(mutex_);
        if (acceptor_.is_open()) accept_next_locked();
    });
}

void Listener::accept_locked() {
    if (!acceptor_.is_open()) {
        // Closed meanwhile: give the slot back.
        LifetimeMonitor released{&budget_.limiter()};
        return;
    }
    acceptor_.async_accept(socket_, [this](const asio::error_code& error) { accepted(error); });
}

void Listener::accepted(const asio::error_code& error) {
    std::lock_guard lock(mutex_);
    asio::error_code endpoint_error;
    const auto remote = error ? asio::ip::tcp::endpoint{} : socket_.remote_endpoint(endpoint_error);
    if (error || endpoint_error) {
        // The accept took a place in the budget without a connection: give it back.
        LifetimeMonitor released{&budget_.limiter()};
        asio::error_code ignored;
        socket_.close(ignored);
        if (!acceptor_.is_open() || error == asio::error::operation_aborted) return;
        if (!is_exhaustion(error)) return accept_next_locked();
        if (!failing_)
            messages_.error(
                [&] { return "cannot accept connections (" + error.message() + "); retrying"; });
        failing_ = true;
        retry_.expires_after(kRetryPause);
        retry_.async_wait([this](const asio::error_code& cancelled) {
            if (cancelled) return;
            std::lock_guard lock(mutex_);
            if (acceptor_.is_open()) accept_next_locked();
        });
        return;
    }
    if (failing_) {
        failing_ = false;
        messages_.info([] { return std::string("accepting connections again"); });
    }
    context_->descriptor = socket_.native_handle();
    context_->activity.enter(ConnectionActivity::Phase::Waiting, ConnectionActivity::now());
    try {
        auto connection = connections_->factory->create_new_connection(
            std::move(socket_), remote, LifetimeMonitor{&budget_.limiter()});
        context_->http = connection;
        registry_.add(*context_);
        connection->init();
    } catch (const std::exception& failure) {
        messages_.error(
            [&] { return std::string("cannot start a connection: ") + failure.what(); });
    }
    prepare_socket();
    registry_.make_room(ConnectionActivity::now());
    if (acceptor_.is_open()) accept_next_locked();
}

}  // namespace teskar::api::http
