#pragma once

#include <thread>

#include "app/app_context.hpp"
#include "app/http/route.hpp"
#include "app/http/server.hpp"

namespace teskar::test {

// http::serve of `routes` with `app` on a free loopback port, in a thread of its own,
// stopped when the object goes. Both must outlive it.
class InProcessServer {
  public:
    InProcessServer(const api::http::RouteTable& routes, const api::AppContext& app);
    ~InProcessServer();
    InProcessServer(const InProcessServer&) = delete;
    InProcessServer& operator=(const InProcessServer&) = delete;

    int port() const { return port_; }

  private:
    int port_;
    api::http::ServerControl control_;
    std::thread thread_;
};

}  // namespace teskar::test
