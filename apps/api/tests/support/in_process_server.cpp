#include "support/in_process_server.hpp"

#include <chrono>
#include <future>
#include <stdexcept>

#include "support/service_process.hpp"

namespace teskar::test {

InProcessServer::InProcessServer(const api::http::RouteTable& routes, const api::AppContext& app)
    : port_(free_port()) {
    std::promise<void> listening;
    auto ready = listening.get_future();
    thread_ = std::thread([this, &routes, &app, listening = std::move(listening)]() mutable {
        api::http::ServerOptions options;
        options.port = static_cast<std::uint16_t>(port_);
        options.worker_threads = 4;
        options.trusted_hosts = {"127.0.0.1"};
        api::http::serve(
            routes, app, options, [&] { listening.set_value(); }, &control_);
    });
    if (ready.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        throw std::runtime_error("the in-process server did not listen");
}

InProcessServer::~InProcessServer() {
    control_.stop();
    thread_.join();
}

}  // namespace teskar::test
