#pragma once

#include <cstdint>
#include <functional>

#include "app/app_context.hpp"
#include "app/http/route.hpp"

namespace teskar::api {

// The one HTTP application: its routes and request filters, over the shared parts of
// `app`, which must outlive it.
class Application {
  public:
    explicit Application(const AppContext& app);

    // Prepares what requests rely on (tables, folders) and removes what interrupted
    // backups left; runs once before serving.
    void run_startup_hook() const;

    // Serves on 127.0.0.1:`port` until the process is interrupted; throws when the
    // port cannot be bound.
    void serve(std::uint16_t port, const std::function<void()>& on_listening = {}) const;

    const http::RouteTable& routes() const { return routes_; }
    const AppContext& context() const { return app_; }

  private:
    const AppContext& app_;
    http::RouteTable routes_;
};

}  // namespace teskar::api
