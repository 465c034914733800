/*
 * Drives many non-blocking connections from one thread with poll(). All of them are opened first;
 * each round then polls those not yet done, reads before it writes, and moves each connection's
 * own progress forward. The loop ends when every connection is done or a poll brings nothing, and
 * what was received so far becomes the answers.
 */
#include "support/request_flood.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace teskar::test {
namespace {

// The most one connection may send in its turn, before the next one is served.
constexpr std::size_t kSendBytes = 256 * 1024;

struct Sender {
    explicit Sender(int port) : connection(port) {}

    TcpConnection connection;
    std::size_t sent = 0;
    // Goes false when a send fails for good, while done stays false: an answer may still be
    // waiting to be read.
    bool sending = true;
    bool done = false;
    std::string received;
};

}  // namespace

std::vector<RawAnswer> send_at_once(int port, std::string_view request, std::size_t connections,
                                    std::chrono::milliseconds patience) {
    std::vector<Sender> senders;
    senders.reserve(connections);
    for (std::size_t i = 0; i < connections; ++i) {
        senders.emplace_back(port);
        const int fd = senders.back().connection.descriptor();
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    char buffer[65536];
    for (;;) {
        std::vector<pollfd> ready;
        // Runs parallel to ready, since finished senders are left out and the indexes no longer
        // match senders. The pointers hold because senders does not grow any more.
        std::vector<Sender*> of;
        for (Sender& sender : senders) {
            if (sender.done) continue;
            // POLLOUT is asked for only while there is something to send; otherwise a writable
            // socket would wake every poll at once.
            const bool more = sender.sending && sender.sent < request.size();
            ready.push_back({sender.connection.descriptor(),
                             static_cast<short>(POLLIN | (more ? POLLOUT : 0)), 0});
            of.push_back(&sender);
        }
        // The wait starts afresh each round, so patience limits the silence and not the whole run.
        if (ready.empty() ||
            ::poll(ready.data(), ready.size(), static_cast<int>(patience.count())) <= 0)
            break;
        for (std::size_t i = 0; i < ready.size(); ++i) {
            Sender& sender = *of[i];
            const int fd = ready[i].fd;
            // Hang-ups and errors are read as well, as recv() is what tells the end or the error
            // and collects bytes still queued.
            if (ready[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got > 0) sender.received.append(buffer, static_cast<std::size_t>(got));
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR) ||
                    answer_length(sender.received) > 0)
                    sender.done = true;
            }
            if (sender.done || !(ready[i].revents & POLLOUT)) continue;
            const std::size_t size = std::min(kSendBytes, request.size() - sender.sent);
            const ssize_t sent =
                ::send(fd, request.data() + sender.sent, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) sender.sent += static_cast<std::size_t>(sent);
            // A full socket buffer or an interrupted call is tried again in a later round.
            if (sent < 0 && errno != EAGAIN && errno != EINTR) sender.sending = false;
        }
    }
    std::vector<RawAnswer> answers;
    for (const Sender& sender : senders) answers.push_back({sender.received});
    return answers;
}

}  // namespace teskar::test
