/*
 * Holds many unfinished requests open from a single thread. run goes round all the connections
 * once per tick, opening those that have no descriptor, and on those that are due checks for a
 * close and then sends. The sockets don't block, so one slow connection can't hold up the others.
 * The counters and the stop flag are atomic because the owner's thread uses them while run works.
 * The destructor sets the flag and waits for the thread, which closes the descriptors still open.
 */
#include "support/dripping_clients.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace teskar::test {
namespace {

using Clock = std::chrono::steady_clock;

// How often the thread looks for connections due a byte.
constexpr std::chrono::milliseconds kTick{50};

// An fd of -1 means there is no connection, and the next round tries to open one.
struct Dripper {
    int fd = -1;
    std::size_t sent = 0;  // of the start
    Clock::time_point due;
};

int connect_without_waiting(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On a socket that doesn't block, EINPROGRESS means the connection is still being made, which
    // is no failure.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True once the service has closed its end: the read gives end of file or a reset (the
// service answers none of these heads; a byte read would be a refusal, before its close).
bool closed_by_service(int fd) {
    char buffer[512];
    ssize_t got;
    // Reads away whatever has arrived, since an end of file shows only after the bytes before it.
    while ((got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
    }
    return got == 0 ||
           (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ENOTCONN);
}

}  // namespace

// thread_ is the last member declared, so the text, flag and counters that run uses exist before
// the thread starts.
DrippingClients::DrippingClients(int port, std::size_t count, std::string start,
                                 std::chrono::milliseconds interval)
    : start_(std::move(start)),
      thread_([this, port, count, interval] { run(port, count, interval); }) {}

DrippingClients::~DrippingClients() {
    stopping_ = true;
    thread_.join();
}

void DrippingClients::run(int port, std::size_t count, std::chrono::milliseconds interval) {
    std::vector<Dripper> drippers(count);
    while (!stopping_) {
        const Clock::time_point now = Clock::now();
        for (Dripper& dripper : drippers) {
            if (stopping_) break;
            if (dripper.fd < 0) {
                dripper = {connect_without_waiting(port), 0, now};
                continue;
            }
            if (now < dripper.due) continue;
            if (closed_by_service(dripper.fd)) {
                ::close(dripper.fd);
                dripper.fd = -1;
                ++closed_;
                continue;
            }
            const bool starting = dripper.sent < start_.size();
            // The unsent rest of the start goes out in one call; once that is through, a single
            // byte per interval keeps the head unfinished.
            const std::string_view bytes =
                starting ? std::string_view(start_).substr(dripper.sent) : std::string_view("a");
            // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE and by
            // default end the whole process.
            const ssize_t sent = ::send(dripper.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0 && (errno == EAGAIN || errno == EINTR)) continue;  // still connecting
            if (sent < 0) {
                ::close(dripper.fd);
                dripper.fd = -1;
                ++closed_;
                continue;
            }
            if (starting) {
                dripper.sent += static_cast<std::size_t>(sent);
                if (dripper.sent == start_.size()) ++started_;
                // After a partial send `due` stays as it was, so the rest follows on the next tick
                // instead of an interval later.
                if (dripper.sent < start_.size()) continue;
            }
            dripper.due = now + interval;
        }
        std::this_thread::sleep_for(kTick);
    }
    for (const Dripper& dripper : drippers)
        if (dripper.fd >= 0) ::close(dripper.fd);
}

}  // namespace teskar::test
