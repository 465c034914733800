#pragma once

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "app/app_context.hpp"
#include "app/http/route.hpp"
#include "app/http/server.hpp"
#include "support/service_process.hpp"

namespace teskar::test {

// http::serve of `routes` on a free port in a thread of its own, stopped when the
// object goes. `options` may set anything but the port.
class InProcessServer {
  public:
    InProcessServer(const api::http::RouteTable& routes, const api::AppContext& app,
                    api::http::ServerOptions options = default_options())
        : port_(free_port()) {
        options.port = static_cast<std::uint16_t>(port_);
        std::promise<void> listening;
        auto ready = listening.get_future();
        thread_ =
            std::thread([this, &routes, &app, options, listening = std::move(listening)]() mutable {
                api::http::serve(
                    routes, app, options, [&] { listening.set_value(); }, &control_);
            });
        if (ready.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            throw std::runtime_error("no server");
    }
    ~InProcessServer() {
        control_.stop();
        thread_.join();
    }
    InProcessServer(const InProcessServer&) = delete;
    InProcessServer& operator=(const InProcessServer&) = delete;

    int port() const { return port_; }

    static api::http::ServerOptions default_options() {
        api::http::ServerOptions options;
        options.worker_threads = 4;
        options.trusted_hosts = {"127.0.0.1"};
        return options;
    }

  private:
    int port_;
    api::http::ServerControl control_;
    std::thread thread_;
};

}  // namespace teskar::test
