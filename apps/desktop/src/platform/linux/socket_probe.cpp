/*
 * Tells whether a TCP connection to an IPv4 address and port can be made within a time limit. The
 * connect starts on a non-blocking socket, poll waits until it settles, and the socket's pending
 * error decides; the connection is closed on return.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/linux/linux_platform.h"

namespace teskar::desktop::linux_platform {

namespace {

class Socket {
  public:
    Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

bool SocketProbe::connect_with_timeout(std::string_view address, std::uint16_t port,
                                       std::chrono::milliseconds timeout) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    // inet_pton needs a terminated string, hence the copy. It takes dotted IPv4 only, so
    // `localhost` gives false without a connect.
    if (::inet_pton(AF_INET, std::string(address).c_str(), &target.sin_addr) != 1) return false;

    Socket socket;
    if (socket.fd() < 0) return false;
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
        return true;
    }
    if (errno != EINPROGRESS) return false;

    pollfd waiting{socket.fd(), POLLOUT, 0};
    int ready = 0;
    do {
        ready = ::poll(&waiting, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready != 1) return false;
    // Writable only means that the attempt is over: a refused connection wakes poll as well, and
    // SO_ERROR then holds ECONNREFUSED instead of 0.
    int failure = 0;
    socklen_t length = sizeof failure;
    if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &failure, &length) != 0) return false;
    return failure == 0;
}

}  // namespace teskar::desktop::linux_platform
