#pragma once

#include <thread>

#include "app/app_context.hpp"
#include "app/http/route.hpp"
#include "app/http/server.hpp"

namespace teskar::test {

// http::serve of `routes` with `app` on a free loopback port, in a thread of this
// process (so the test's clock, vault and trusted CA apply), stopped when the object
// goes. Both must outlive it. `options` may set anything but the port.
class InProcessServer {
  public:
    InProcessServer(const api::http::RouteTable& routes, const api::AppContext& app,
                    api::http::ServerOptions options = default_options());
    ~InProcessServer();
    InProcessServer(const InProcessServer&) = delete;
    InProcessServer& operator=(const InProcessServer&) = delete;

    int port() const { return port_; }

    // Four workers, loopback as the only trusted host.
    static api::http::ServerOptions default_options();

  private:
    int port_ = 0;
    api::http::ServerControl control_;
    std::thread thread_;
};

}  // namespace teskar::test
