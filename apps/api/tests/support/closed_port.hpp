#pragma once

// A loopback port that refuses every connection while this object lives: its socket is
// bound but never listens, so no other program can take the port meanwhile (a port that
// was merely free a moment ago may be some other test's server by the time it is used).
namespace teskar::test {

class ClosedPort {
  public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    int port() const { return port_; }

  private:
    int fd_;
    int port_;
};

}  // namespace teskar::test
