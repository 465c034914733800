#include "app/probe_routes.hpp"

#include <cerrno>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <system_error>

#include "app/db/engine.hpp"
#include "app/http/route_context.hpp"
#include "app/platform/space_reserve.hpp"
#include "app/schemas/probes.hpp"
#include "app/services/storage.hpp"
#include "app/services/system/data_disks.hpp"

namespace teskar::api {
namespace {

using http::Access;
using http::Method;
using http::Transaction;

constexpr const char* kReadinessFile = ".teskar-readiness";

// A full disk fails the check too: evidence could not be stored, even while the probe's
// few bytes still fit (on room given back from the space reserve).
void probe_evidence_storage(const Settings& settings, SpaceReserve& reserve) {
    const auto root = storage_root(settings.report_storage_path());
    const auto probe = root / kReadinessFile;
    {
        std::ofstream file(probe, std::ios::binary | std::ios::trunc);
        file << "ok";
        file.close();
        if (!file) throw std::system_error(errno, std::generic_category(), "Cannot write probe");
    }
    std::filesystem::remove(probe);  // already gone is no error
    reserve.restore();
    for (const DataDisk& disk : data_disks({root}, reserve))
        if (disk.level == DiskLevel::Full) throw std::runtime_error("The evidence disk is full");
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
http::Answer readiness(http::RouteContext& ctx) {
    const Json checks{{"database", outcome([&] { ctx.app.engine.ping(); })},
                      {"evidence_storage", outcome([&] {
                           probe_evidence_storage(ctx.app.settings, ctx.app.space_reserve);
                       })}};
    const bool ready = checks["database"] == "ok" && checks["evidence_storage"] == "ok";
    if (!ready) throw http::HttpError(503, Json{{"status", "not-ready"}, {"checks", checks}});
    return Json{{"status", "ready"}, {"checks", checks}};
}

}  // namespace

void mount_probe_routes(http::RouteTable& routes, const Settings& settings) {
    http::RouteFamily root(routes, "", "health");
    // Liveness only: answers from the settings, touches neither database nor disk, so
    // it runs on the event loop and answers even while every worker is busy.
    const std::string health =
        Json{{"status", "ok"}, {"service", settings.app_name}, {"version", settings.app_version}}
            .dump();
    root.add({
        {.method = Method::Get,
         .path = "/health",
         .summary = "Liveness probe",
         .access = Access::public_route(),
         .transaction = Transaction::None,
         .handler = [health](http::RouteContext&) -> http::Answer {
             return http::Reply{200, "application/json", health, {}};
         },
         .answer = &schemas::HealthOut,
         .execution = http::Execution::EventLoop},
        {.method = Method::Get,
         .path = "/ready",
         .summary = "Readiness probe: database and evidence storage",
         .access = Access::public_route(),
         .transaction = Transaction::None,
         .handler = readiness,
         .answer = &schemas::ReadinessOut,
         .refusals = {{Refusal::Unavailable, &schemas::ReadinessOut}}},
    });
}

}  // namespace teskar::api
