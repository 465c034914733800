#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/app_context.hpp"
#include "app/http/client_bounds.hpp"
#include "app/http/delivery_lanes.hpp"
#include "app/http/head_rules.hpp"
#include "app/http/route.hpp"

namespace teskar::api::http {

struct ServerOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 8765;
    std::size_t io_threads = 2;
    // Handlers block (database, disk, mail): they run here, off the event loop.
    std::size_t worker_threads = 16;
    // Work waiting on a mail or push server (Execution::MailDelivery and PushDelivery, the
    // e-mails and pushes after answers) waits on these lanes instead, so that a dead
    // server never takes the workers' capacity nor holds up another server's work.
    LaneSizes delivery_lanes;
    BodyLimits body_limits;
    // Connections open at once; 0: as many as the descriptor limit leaves room for.
    std::size_t max_connections = 0;
    ClientBounds client_bounds;
    std::vector<std::string> trusted_hosts;
    std::vector<std::string> cors_origins;
};

// Lets another thread end a running serve(), as SIGINT or SIGTERM would.
class ServerControl {
  public:
    // Stops a running serve(), or the next one as soon as it listens.
    void stop();

  private:
    friend void serve(const RouteTable&, const AppContext&, const ServerOptions&,
                      const std::function<void()>&, ServerControl*);
    void bind(std::function<void()> stop);
    void unbind();

    std::mutex mutex_;
    std::function<void()> stop_;
    bool stop_requested_ = false;
};

// Serves the routes with `app` until the process is interrupted or `control` stops it.
// `on_listening` runs once the port is bound. Throws when the port cannot be bound.
void serve(const RouteTable& routes, const AppContext& app, const ServerOptions& options,
           const std::function<void()>& on_listening = {}, ServerControl* control = nullptr);

}  // namespace teskar::api::http
