/*
 * Serves on a thread of its own while the constructor waits until the port is known. A promise
 * carries the port, or the error that prevented listening, from the thread to the constructor;
 * control_ carries the request to stop the other way.
 */
#include "support/in_process_server.hpp"

#include <chrono>
#include <future>
#include <stdexcept>
#include <system_error>

#include "support/service_process.hpp"

namespace teskar::test {

InProcessServer::InProcessServer(const api::http::RouteTable& routes, const api::AppContext& app,
                                 api::http::ServerOptions options) {
    std::promise<int> listening;
    auto ready = listening.get_future();
    // `listening` is a local of the constructor, so a failing constructor must join the thread
    // before leaving. `options` is a copy, mutable because each attempt sets its port.
    thread_ = std::thread([this, &routes, &app, options, &listening]() mutable {
        // A port free when chosen may be taken before the bind: choose again.
        for (int attempt = 1;; ++attempt) {
            options.port = static_cast<std::uint16_t>(free_port());
            bool listened = false;
            try {
                api::http::serve(
                    routes, app, options,
                    [&] {
                        listened = true;
                        listening.set_value(options.port);
                    },
                    &control_);
                return;
            } catch (const std::system_error& error) {
                // Only a taken address before listening is retried, five attempts in all. After
                // listening the promise is already used, so an error then just ends the thread.
                if (listened || error.code() != std::errc::address_in_use || attempt == 5) {
                    if (!listened) listening.set_exception(std::current_exception());
                    return;
                }
            }
        }
    });
    try {
        if (ready.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            throw std::runtime_error("the in-process server did not listen");
        port_ = ready.get();
    } catch (...) {
        // The destructor does not run when a constructor throws, and destroying a joinable thread
        // would terminate the process.
        control_.stop();
        thread_.join();
        throw;
    }
}

InProcessServer::~InProcessServer() {
    control_.stop();
    thread_.join();
}

api::http::ServerOptions InProcessServer::default_options() {
    api::http::ServerOptions options;
    options.worker_threads = 4;
    options.trusted_hosts = {"127.0.0.1"};
    return options;
}

}  // namespace teskar::test
