// Commits per second of a one-row insert shaped like a GPS position (gps_history), on
// SQLite in WAL mode and on PostgreSQL, from 1 and from 8 threads, each a session
// with one insert and one commit. Figures are also shown against SQLite from one
// thread, measured in the same run.
//
//   db_bench [postgresql://…] [seconds per run, default 3]
// Without an address TESKAR_TEST_POSTGRES_URL is used; without either, SQLite only.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/data_model/tables.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "app/models/gps.hpp"

namespace {

using namespace teskar::api;

// Counts how many sessions of one insert and one commit finish in a set time, with one thread and
// then with eight. main calls measure for each backend; measure opens an engine, makes sure the
// tables exist, runs commits_per_second twice and empties the table. The workers share the engine,
// an atomic counter and a stop flag, and the calling thread sleeps, raises the flag and joins them
// before it reads the count. SQLite has to be measured first, because its one-thread rate is the
// base of every ratio.
double commits_per_second(db::Engine& engine, int threads, double seconds) {
    std::atomic<long> commits{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    // The thread number is captured by value because the loop goes on changing it. The rest is
    // captured by reference, which holds because all workers are joined before this function
    // returns.
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            // The flag is tested only between rounds, so a worker always finishes the insert it
            // has begun.
            while (!stop) {
                db::Session session(engine);
                GPSHistory point{.username = "officer" + std::to_string(t),
                                 .latitude = 40.7128,
                                 .longitude = -74.006,
                                 .accuracy_meters = 8.5,
                                 .site = "North Gate"};
                session.add(point);
                session.commit();
                // Counted after commit returns, so an insert still under way adds nothing.
                ++commits;
            }
        });
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& worker : workers) worker.join();
    // Taken after the joins, because commits that finish during them are counted too: 9030 commits
    // in 3.01 s give 3000 per second.
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return static_cast<double>(commits) / elapsed;
}

struct Figures {
    std::string backend;
    double one = 0;
    double eight = 0;
};

Figures measure(const std::string& name, const std::string& url, double seconds) {
    db::PoolOptions options = db::default_pool_options(db::parse_database_url(url).dialect);
    // Eight pooled connections let each of the eight threads hold one of its own.
    options.pool_size = 8;
    db::Engine engine(url, options);
    data_model::create_missing_tables(engine);
    Figures figures{name};
    figures.one = commits_per_second(engine, 1, seconds);
    figures.eight = commits_per_second(engine, 8, seconds);
    db::Session session(engine);
    // There is no WHERE, so this empties the whole table, including rows from before the run.
    session.execute("DELETE FROM gps_history");
    session.commit();
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    std::string postgres = argc > 1 ? argv[1] : "";
    if (postgres.empty() && std::getenv("TESKAR_TEST_POSTGRES_URL"))
        postgres = std::getenv("TESKAR_TEST_POSTGRES_URL");
    const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;

    const auto folder =
        std::filesystem::temp_directory_path() / ("teskar-db-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::vector<Figures> results;
    try {
        results.push_back(
            measure("sqlite (WAL)", "sqlite:///" + (folder / "bench.db").string(), seconds));
        if (!postgres.empty()) results.push_back(measure("postgresql", postgres, seconds));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "db_bench: %s\n", error.what());
        std::filesystem::remove_all(folder);
        return EXIT_FAILURE;
    }
    std::filesystem::remove_all(folder);

    // The first entry is SQLite, and a failed measurement has already returned, so the list is not
    // empty here.
    const double baseline = results.front().one;
    std::printf(
        "commits/s of a one-row gps_history insert, %.1f s per run; x = against sqlite, 1 thread\n",
        seconds);
    std::printf("%-14s %12s %8s %12s %8s\n", "backend", "1 thread", "x", "8 threads", "x");
    // With a baseline of 2000, a rate of 9000 prints as 4.50.
    for (const Figures& f : results)
        std::printf("%-14s %12.0f %8.2f %12.0f %8.2f\n", f.backend.c_str(), f.one, f.one / baseline,
                    f.eight, f.eight / baseline);
    if (postgres.empty()) std::printf("(no PostgreSQL address given: SQLite only)\n");
    return EXIT_SUCCESS;
}
