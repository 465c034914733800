/*
 * Exchanges raw bytes with a server on loopback and cuts HTTP/1 answers out of what comes back.
 * Each read method waits with poll before it calls recv, so a silent server costs a timeout and
 * does not block the test. read_answers collects bytes in unread_ and uses answer_length to find
 * where each answer ends; the other read methods take bytes straight from the socket and do not
 * look at unread_. RawAnswer parses its bytes anew on each call.
 */
#include "support/raw_tcp.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace teskar::test {

TcpConnection::TcpConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (fd_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The descriptor is closed by hand below because the destructor does not run when the
    // constructor throws.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        throw std::runtime_error("connect failed");
    }
}

TcpConnection::~TcpConnection() {
    if (fd_ >= 0) ::close(fd_);
}

// The -1 keeps the moved-from object from closing the descriptor a second time.
TcpConnection::TcpConnection(TcpConnection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

bool TcpConnection::send_all(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; SIGPIPE would end the
        // test process. send may take only part of the bytes, so the loop goes on with the rest.
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

std::string TcpConnection::read_until_closed(std::chrono::milliseconds timeout) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        pollfd ready{fd_, POLLIN, 0};
        // The timeout starts anew with each read, so a slow but steady peer can keep this going
        // for longer than `timeout` in total.
        if (::poll(&ready, 1, static_cast<int>(timeout.count())) <= 0) return bytes;
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got <= 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

std::string TcpConnection::read_until(std::string_view marker, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string bytes;
    char buffer[4096];
    // The marker may be split over two reads, so all bytes so far are searched. The result can run
    // past the marker, and those extra bytes are not kept for a later call.
    while (bytes.find(marker) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{fd_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return "";
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got <= 0) return "";
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

std::string TcpConnection::read_some(std::chrono::milliseconds timeout) {
    char buffer[65536];
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(timeout.count())) <= 0) return "";
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    return got <= 0 ? "" : std::string(buffer, static_cast<std::size_t>(got));
}

bool TcpConnection::peer_closed(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[65536];
    for (;;) {
        // Here the deadline covers the whole wait: data that still arrives is thrown away and does
        // not extend it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{fd_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return false;
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        // A reset counts as closed, too; only an interrupted call is tried again.
        if (got == 0 || (got < 0 && errno != EINTR)) return true;
    }
}

// With a head of 40 bytes, blank line included, and Content-Length 10, 50 bytes or more give 50
// and 49 give 0. Zero cannot be mistaken for a length, as a complete head has at least four bytes.
// Without a Content-Length the answer ends with its head.
std::size_t answer_length(std::string_view bytes, bool bodiless) {
    const auto head_end = bytes.find("\r\n\r\n");
    if (head_end == std::string_view::npos) return 0;
    const std::size_t head = head_end + 4;
    const RawAnswer answer{std::string(bytes.substr(0, head))};
    const std::string length = answer.header("content-length");
    const std::size_t body = bodiless || length.empty() ? 0 : std::stoull(length);
    return bytes.size() >= head + body ? head + body : 0;
}

std::vector<RawAnswer> TcpConnection::read_answers(std::size_t count,
                                                   std::chrono::milliseconds timeout,
                                                   const std::vector<bool>& bodiless) {
    std::vector<RawAnswer> answers;
    char buffer[65536];
    while (answers.size() < count) {
        // The answer to a HEAD request may carry a Content-Length with no body after it; waiting
        // for that body would run into the timeout or swallow the next answer.
        const bool head = answers.size() < bodiless.size() && bodiless[answers.size()];
        // Checked before polling, since one read may bring several answers and no more data may
        // follow.
        if (const std::size_t length = answer_length(unread_, head)) {
            answers.push_back({unread_.substr(0, length)});
            unread_.erase(0, length);
            continue;
        }
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(timeout.count())) <= 0) break;
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        unread_.append(buffer, static_cast<std::size_t>(got));
    }
    return answers;
}

int RawAnswer::status() const {
    if (!bytes.starts_with("HTTP/1.")) return 0;
    const auto blank = bytes.find(' ');
    // For "HTTP/1.1 404 Not Found" atoi starts after the first blank and stops at the next, giving
    // 404.
    return blank == std::string::npos ? 0 : std::atoi(bytes.c_str() + blank + 1);
}

std::string RawAnswer::header(std::string_view name) const {
    const auto head_end = bytes.find("\r\n\r\n");
    std::size_t line = bytes.find("\r\n");
    // `line` is the line break before the next field. The break after the last field is where
    // head_end lies, which ends the loop before the body; in a head cut short, the fields that did
    // arrive are still searched.
    while (line != std::string::npos && line < head_end) {
        const std::size_t start = line + 2;
        const std::size_t end = bytes.find("\r\n", start);
        const std::string field = bytes.substr(start, end - start);
        const auto colon = field.find(':');
        // The colon must stand right after the name, so "content-length" does not match a longer
        // field name that begins with it. The length is passed along because a string_view need
        // not end in a null.
        if (colon == name.size() && ::strncasecmp(field.c_str(), name.data(), name.size()) == 0) {
            const auto value = field.find_first_not_of(' ', colon + 1);
            return value == std::string::npos ? "" : field.substr(value);
        }
        line = end;
    }
    return "";
}

std::string RawAnswer::body() const {
    const auto head_end = bytes.find("\r\n\r\n");
    // Everything after the first head, so bytes holding several answers give the later ones as
    // well; answers from read_answers are already cut.
    return head_end == std::string::npos ? "" : bytes.substr(head_end + 4);
}

RawAnswer raw_exchange(int port, std::string_view request, std::chrono::milliseconds timeout) {
    TcpConnection connection(port);
    // Reading goes on even if sending failed, so the answer may be partial or empty; status() is 0
    // for an empty one.
    connection.send_all(request);
    return {connection.read_until_closed(timeout)};
}

}  // namespace teskar::test
