#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

// Clients that hold connections by sending a request's head a byte at a time.
namespace teskar::test {

// Keeps `count` connections to 127.0.0.1:`port` open from a thread of its own: each sends
// `start` (the beginning of a request's head), then one byte more every `interval`, never
// ending the head. A connection the service closes is opened again. Stopped when the
// object goes. The process needs a descriptor for each connection.
class DrippingClients {
  public:
    DrippingClients(int port, std::size_t count, std::string start,
                    std::chrono::milliseconds interval);
    ~DrippingClients();
    DrippingClients(const DrippingClients&) = delete;
    DrippingClients& operator=(const DrippingClients&) = delete;

    // Connections that sent at least `start`, and those the service closed, so far.
    std::size_t started() const { return started_; }
    std::size_t closed() const { return closed_; }

  private:
    void run(int port, std::size_t count, std::chrono::milliseconds interval);

    const std::string start_;
    std::atomic<bool> stopping_ = false;
    std::atomic<std::size_t> started_ = 0;
    std::atomic<std::size_t> closed_ = 0;
    std::thread thread_;
};

}  // namespace teskar::test
