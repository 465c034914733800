#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// Plain TCP to the service, for requests no HTTP client would send.
namespace teskar::test {

// What the service answered on one connection.
struct RawAnswer {
    std::string bytes;
    // The status of the first answer; 0 when nothing came.
    int status() const;
    // A header of the first answer (name without letter case); "" when absent.
    std::string header(std::string_view name) const;
    std::string body() const;
};

// The length of the first answer in `bytes` (cut after the body its Content-Length
// gives; no body when `bodiless`) when all of it is there; 0 otherwise.
std::size_t answer_length(std::string_view bytes, bool bodiless = false);

// A TCP connection to 127.0.0.1:`port`, closed when the object goes.
class TcpConnection {
  public:
    // Throws std::runtime_error when the connection cannot be made.
    explicit TcpConnection(int port);
    ~TcpConnection();
    TcpConnection(TcpConnection&& other) noexcept;
    TcpConnection& operator=(TcpConnection&&) = delete;
    TcpConnection(const TcpConnection&) = delete;

    int descriptor() const { return fd_; }
    // Writes all of `bytes` unless the peer has gone; false then.
    bool send_all(std::string_view bytes);
    // Everything that arrives until the peer closes or `timeout` passes without data.
    std::string read_until_closed(std::chrono::milliseconds timeout);
    // Bytes that arrive within `timeout` until `marker` was read; "" when it never came.
    std::string read_until(std::string_view marker, std::chrono::milliseconds timeout);
    // The bytes that arrive within `timeout` (what one read gives); "" when none came or
    // the peer has closed.
    std::string read_some(std::chrono::milliseconds timeout);
    // True once the peer has closed its end (read gives end of file or a reset).
    bool peer_closed(std::chrono::milliseconds timeout);
    // The next `count` answers, each cut after the body its Content-Length gives (no
    // body for the ones `bodiless` names by their place: answers to HEAD); fewer when the
    // peer closes or `timeout` passes without data. What arrives after them is kept for
    // the next call.
    std::vector<RawAnswer> read_answers(std::size_t count, std::chrono::milliseconds timeout,
                                        const std::vector<bool>& bodiless = {});

  private:
    int fd_ = -1;
    std::string unread_;  // bytes after the answers read_answers gave
};

// Sends `request` exactly as given on a new connection and reads until the service
// closes it or `timeout` passes without data.
RawAnswer raw_exchange(int port, std::string_view request,
                       std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace teskar::test
