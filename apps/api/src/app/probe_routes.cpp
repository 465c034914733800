#include "app/probe_routes.hpp"

#include <cerrno>
#include <fstream>
#include <functional>
#include <system_error>

#include "app/db/engine.hpp"
#include "app/services/storage.hpp"

namespace teskar::api {
namespace {

constexpr const char* kReadinessFile = ".teskar-readiness";

void probe_database() { db::engine().ping(); }

void probe_evidence_storage() {
    const auto probe = storage_root() / kReadinessFile;
    {
        std::ofstream file(probe, std::ios::binary | std::ios::trunc);
        file << "ok";
        file.close();
        if (!file) throw std::system_error(errno, std::generic_category(), "Cannot write probe");
    }
    std::filesystem::remove(probe);  // already gone is no error
}

// "ok" or "failed"; the error itself is never shown.
const char* outcome(const std::function<void()>& check) {
    try {
        check();
        return "ok";
    } catch (...) {
        return "failed";
    }
}

// Both checks run whatever the other answers; 503 carries them in `detail`.
http::Reply answer_readiness(http::Request&) {
    const Json checks{{"database", outcome(probe_database)},
                      {"evidence_storage", outcome(probe_evidence_storage)}};
    const bool ready = checks["database"] == "ok" && checks["evidence_storage"] == "ok";
    if (!ready) throw http::HttpError(503, Json{{"status", "not-ready"}, {"checks", checks}});
    return http::Reply::json({{"status", "ready"}, {"checks", checks}});
}

}  // namespace

void mount_probe_routes(http::RouteTable& routes, const Settings& settings) {
    http::RouteGroup root(routes, "", "health");
    // Liveness only: answers from the settings, touches neither database nor disk, so
    // it runs on the event loop and answers even while every worker is busy.
    const std::string health =
        Json{{"status", "ok"}, {"service", settings.app_name}, {"version", settings.app_version}}
            .dump();
    root.get(
        "/health", {.summary = "Liveness probe"},
        [health](http::Request&) {
            return http::Reply{200, "application/json", health, {}};
        },
        http::Execution::EventLoop);
    root.get("/ready", {.summary = "Readiness probe: database and evidence storage"},
             answer_readiness);
}

}  // namespace teskar::api
