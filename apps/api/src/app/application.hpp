#pragma once

#include <cstdint>
#include <functional>

#include "app/http/route_table.hpp"
#include "app/settings.hpp"

namespace teskar::api {

// The one HTTP application: its routes and request filters, built from the settings.
class Application {
public:
    // Throws when the settings cannot serve (no signing key).
    explicit Application(const Settings& settings);

    // Prepares what requests rely on (folders); runs once before serving.
    void run_startup_hook() const;

    // Serves on 127.0.0.1:`port` until the process is interrupted; throws when the
    // port cannot be bound.
    void serve(std::uint16_t port, const std::function<void()>& on_listening = {}) const;

    const http::RouteTable& routes() const { return routes_; }

private:
    const Settings& settings_;
    http::RouteTable routes_;
};

}  // namespace teskar::api
