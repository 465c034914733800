// The escalation refresh of 1,000 active orders that changes nothing, against a plain
// read of the same rows, on SQLite (a fresh file) and on PostgreSQL, in one run; and the
// same refresh as the read routes run it, through the schedule that skips a pass while
// nothing can have changed. Each figure is the median of many rounds, each in its own
// session. Target: the refresh takes at most twice the read.
//
//   dispatch_rules_bench [postgresql://…] [rounds, default 200]
// Without an address TESKAR_TEST_POSTGRES_URL is used; without either, SQLite only.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/data_model/tables.hpp"
#include "app/db/condition.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"
#include "app/services/dispatch/escalation_refresh.hpp"
#include "app/services/dispatch/escalation_schedule.hpp"

namespace {

using namespace teskar::api;

constexpr int kOrders = 1000;
constexpr const char* kIdPrefix = "DSP-BENCH-";

const DateTime kNow = *parse_datetime("2026-03-02 12:00:00");

// Orders spread over every active status, priority and level, then refreshed once so
// that a pass at kNow has nothing left to change.
void add_orders(db::Engine& engine) {
    const std::vector<std::string> statuses(dispatch::kActiveStatuses.begin(),
                                            dispatch::kActiveStatuses.end());
    db::Session session(engine);
    for (int i = 0; i < kOrders; ++i) {
        DispatchOrder order{.dispatch_id = kIdPrefix + std::to_string(i),
                            .created_at = kNow.plus_seconds(-60.0 * (i % 240)),
                            .priority = std::string(dispatch::kPriorities[i % 4]),
                            .site = "North Gate",
                            .title = "Check the gate",
                            .instructions = "Walk the fence line and report anything unusual.",
                            .assigned_to = "officer" + std::to_string(i % 50),
                            .created_by = "dispatcher",
                            .status = statuses[(i / 4) % 4]};
        session.add(order);
    }
    dispatch::refresh_dispatch_escalations(session, kNow);
    session.commit();
}

void remove_orders(db::Engine& engine) {
    db::Session session(engine);
    session.query<DispatchOrder>()
        .where(db::like(&DispatchOrder::dispatch_id, std::string(kIdPrefix) + "%"))
        .remove_all();
    session.query<AuditEvent>()
        .where(db::like(&AuditEvent::entity_id, std::string(kIdPrefix) + "%"))
        .remove_all();
    session.commit();
}

double median_ms(int rounds, const std::function<void(db::Session&)>& work, db::Engine& engine) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        db::Session session(engine);
        const auto start = std::chrono::steady_clock::now();
        work(session);
        session.commit();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::nth_element(times.begin(), times.begin() + rounds / 2, times.end());
    return times[rounds / 2];
}

struct Figures {
    std::string backend;
    double read_ms = 0;
    double refresh_ms = 0;
    double scheduled_ms = 0;
};

Figures measure(const std::string& name, const std::string& url, int rounds) {
    db::Engine engine(url);
    data_model::create_missing_tables(engine);
    remove_orders(engine);
    add_orders(engine);
    const std::vector<std::string> active(dispatch::kActiveStatuses.begin(),
                                          dispatch::kActiveStatuses.end());
    Figures figures{name};
    int changed = 0;
    // Interleaved warm-up so neither side profits from the other's cache alone.
    for (int i = 0; i < 2; ++i) {
        figures.read_ms = median_ms(
            rounds,
            [&](db::Session& s) {
                s.query<DispatchOrder>().where(db::in(&DispatchOrder::status, active)).all();
            },
            engine);
        figures.refresh_ms = median_ms(
            rounds,
            [&](db::Session& s) { changed += dispatch::refresh_dispatch_escalations(s, kNow); },
            engine);
    }
    dispatch::EscalationSchedule schedule;
    figures.scheduled_ms = median_ms(
        rounds, [&](db::Session& s) { schedule.refresh(s, kNow); }, engine);
    remove_orders(engine);
    if (changed != 0)
        std::fprintf(stderr, "dispatch_rules_bench: a pass changed %d orders\n", changed);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    std::string postgres = argc > 1 ? argv[1] : "";
    if (postgres.empty() && std::getenv("TESKAR_TEST_POSTGRES_URL"))
        postgres = std::getenv("TESKAR_TEST_POSTGRES_URL");
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;

    const auto folder = std::filesystem::temp_directory_path() /
                        ("teskar-dispatch-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::vector<Figures> results;
    try {
        results.push_back(
            measure("sqlite (WAL)", "sqlite:///" + (folder / "bench.db").string(), rounds));
        if (!postgres.empty()) results.push_back(measure("postgresql", postgres, rounds));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "dispatch_rules_bench: %s\n", error.what());
        std::filesystem::remove_all(folder);
        return EXIT_FAILURE;
    }
    std::filesystem::remove_all(folder);

    std::printf(
        "%d active orders, median of %d rounds; x = refresh against the read (target <= 2)\n",
        kOrders, rounds);
    std::printf("%-14s %12s %14s %8s %16s\n", "backend", "read ms", "refresh ms", "x",
                "scheduled ms");
    for (const Figures& f : results)
        std::printf("%-14s %12.3f %14.3f %8.2f %16.4f\n", f.backend.c_str(), f.read_ms,
                    f.refresh_ms, f.refresh_ms / f.read_ms, f.scheduled_ms);
    if (postgres.empty()) std::printf("(no PostgreSQL address given: SQLite only)\n");
    return EXIT_SUCCESS;
}
