#include "app/http/lingering_close.hpp"

#include <array>
#include <asio/bind_executor.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <memory>

#include "app/http/connection_context.hpp"
#include "app/http/connection_registry.hpp"
#include "app/http/socket_takeover.hpp"

namespace teskar::api::http {
namespace {

using Clock = ConnectionActivity::Clock;

// Read at once before other connections get their turn.
constexpr std::size_t kReadsPerTurn = 16;
constexpr std::size_t kBufferBytes = 16 * 1024;

class Lingering : public std::enable_shared_from_this<Lingering> {
  public:
    Lingering(TakenSocket taken, const ClientBounds& bounds)
        : socket_(std::move(taken.socket)),
          slot_(std::move(taken.slot)),
          strand_(socket_.get_executor()),
          timer_(socket_.get_executor()),
          bounds_(bounds),
          ends_(Clock::now() + bounds.linger),
          last_read_(Clock::now()) {}

    void start() {
        asio::error_code ignored;
        socket_.shutdown(asio::socket_base::shutdown_send, ignored);
        socket_.non_blocking(true, ignored);
        arm_timer();
        wait();
    }

  private:
    void wait() {
        socket_.async_wait(asio::socket_base::wait_read,
                           asio::bind_executor(
                               strand_, [self = shared_from_this()](const asio::error_code& error) {
                                   self->readable(error);
                               }));
    }

    void readable(const asio::error_code& error) {
        if (error || !socket_.is_open()) return finish();
        std::array<char, kBufferBytes> buffer;
        for (std::size_t reads = 0; reads < kReadsPerTurn; ++reads) {
            asio::error_code read_error;
            const std::size_t got = socket_.read_some(asio::buffer(buffer), read_error);
            if (read_error == asio::error::would_block) {
                last_read_ = Clock::now();
                return wait();
            }
            // The client closed its end (or reset it): nothing is left to wait for.
            if (read_error) return finish();
            discarded_ += got;
            if (discarded_ > bounds_.linger_bytes) return finish();
        }
        last_read_ = Clock::now();
        asio::post(strand_, [self = shared_from_this()] { self->readable({}); });
    }

    void arm_timer() {
        timer_.expires_at(std::min(ends_, last_read_ + bounds_.linger_quiet));
        timer_.async_wait(asio::bind_executor(
            strand_, [self = shared_from_this()](const asio::error_code& error) {
                if (error || !self->socket_.is_open()) return;
                const Clock::time_point now = Clock::now();
                if (now >= self->ends_ || now - self->last_read_ >= self->bounds_.linger_quiet)
                    return self->finish();
                self->arm_timer();
            }));
    }

    // Its place in the budget goes with the object, once its last handler has run.
    void finish() {
        asio::error_code ignored;
        socket_.close(ignored);
        timer_.cancel();
    }

    asio::ip::tcp::socket socket_;
    TakenSocket::Slot slot_;
    asio::strand<asio::any_io_executor> strand_;
    asio::steady_timer timer_;
    const ClientBounds bounds_;
    const Clock::time_point ends_;
    Clock::time_point last_read_;
    std::uint64_t discarded_ = 0;
};

}  // namespace

void close_lingering(ConnectionContext& context) {
    if (!context.registry) return;
    auto taken = take_socket(context);
    if (!taken) return;
    std::make_shared<Lingering>(std::move(*taken), context.registry->bounds())->start();
}

}  // namespace teskar::api::http
