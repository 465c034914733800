// GET /api/v1/reports?limit=100 and a search over 50,000 reports on the real HTTP server
// in this process, beside GET /health of the same server in one run (wrk), on SQLite and,
// given a server, on a fresh PostgreSQL database.
//
//   reports_bench [--reports N] [--postgres postgresql://user:pw@host:port/db]
//                 [--pool-size N]          (PostgreSQL connections kept open)
//                 [--submitted-at-index]   (adds the index the list's order could use)
//
// Targets: the list at least 2,000 requests/s, the search's median under 50 ms.

#include <unistd.h>

#include <array>
#include <asio.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iomanip>
#include <iostream>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include "app/app_resources.hpp"
#include "app/application.hpp"
#include "app/db/session.hpp"
#include "app/db/statement.hpp"
#include "app/http/server.hpp"
#include "app/models/report.hpp"
#include "app/security/tokens.hpp"
#include "app/services/accounts/sample_data.hpp"
#include "app/settings.hpp"

namespace {

namespace fs = std::filesystem;
using namespace teskar::api;

constexpr const char* kDuration = "5s";
constexpr const char* kConnections = "32";
constexpr const char* kThreads = "4";
constexpr const char* kSearch = "north%20gate";
// Slow answers are measured, not dropped (wrk's own limit is 2 s).
constexpr const char* kTimeout = "30s";
constexpr const char* kUsage =
    "usage: reports_bench [--reports N] [--postgres URL] [--pool-size N] "
    "[--submitted-at-index]\n";

struct Options {
    int reports = 50000;
    std::string postgres;   // a server to create a fresh database on; none: SQLite only
    std::string pool_size;  // PostgreSQL connections kept open; "" keeps the setting's default
    bool submitted_at_index = false;
};

// A database of the bench's own on the server of `url`, dropped again when this ends.
class FreshPostgresDatabase {
  public:
    explicit FreshPostgresDatabase(std::string server_url) : server_url_(std::move(server_url)) {
        std::mt19937_64 random(std::random_device{}());
        name_ = "teskar_bench_" + std::to_string(random() % 1000000000);
        run("CREATE DATABASE " + name_);
    }
    ~FreshPostgresDatabase() {
        try {
            run("DROP DATABASE IF EXISTS " + name_);
        } catch (const std::exception& error) {
            std::cerr << "reports_bench: " << name_ << " left behind: " << error.what() << "\n";
        }
    }
    std::string url() const { return server_url_.substr(0, server_url_.rfind('/') + 1) + name_; }

  private:
    void run(const std::string& command) const {
        db::Engine server(server_url_);
        db::PooledConnection connection = server.connect();
        db::run_command(connection.session(), command);
    }
    std::string server_url_;
    std::string name_;
};

int free_port() {
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

// `count` reports over eight sites, one in eight at the location North Gate, a minute
// apart, with narratives of everyday length.
void add_reports(db::Engine& engine, int count) {
    static const std::array<const char*, 8> sites = {"Harbour", "Depot",    "Airport", "Mall",
                                                     "Campus",  "Hospital", "Station", "Tower"};
    static const std::array<const char*, 4> statuses = {"Open", "Under Review", "Resolved",
                                                        "Closed"};
    db::Session session(engine);
    const DateTime start = utc_now().plus_seconds(-60.0 * count);
    for (int i = 0; i < count; ++i) {
        Report report;
        report.report_id = "RPT-BENCH-" + std::to_string(100000 + i);
        report.submitted_at = start.plus_seconds(60.0 * i);
        report.last_updated = report.submitted_at;
        report.site = sites[i % sites.size()];
        report.location_area = i % 8 == 3 ? "North Gate" : "Lot " + std::to_string(i % 40);
        report.category = i % 3 ? "Patrol" : "Access Control";
        report.comments = "Routine round " + std::to_string(i) +
                          ": checked doors, fences and lighting along the perimeter; two "
                          "visitors signed in at reception and left before the shift ended.";
        report.actions_taken = "Logged and reported to the supervisor.";
        report.people_involved = "Reception desk";
        report.submitted_by = i % 5 ? "dispatcher" : "staff";
        report.status = statuses[i % statuses.size()];
        report.risk = 1 + i % 5;
        session.add(report);
    }
    session.commit();
}

struct WrkResult {
    double requests_per_second = 0;
    double median_ms = 0;
    long long timeouts = 0;  // requests without an answer within kTimeout
};

WrkResult run_wrk(int port, const std::string& path, const std::string& token) {
    std::string command = std::string("wrk --latency -t ") + kThreads + " -c " + kConnections +
                          " -d " + kDuration + " --timeout " + kTimeout;
    if (!token.empty()) command += " -H 'Authorization: Bearer " + token + "'";
    command += " 'http://127.0.0.1:" + std::to_string(port) + path + "' 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer;
        while (std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe))
            output.append(buffer.data(), got);
        ::pclose(pipe);
    }
    if (output.find("Non-2xx") != std::string::npos)
        throw std::runtime_error("wrk saw answers other than 200 on " + path + ":\n" + output);
    std::smatch rate, median;
    if (!std::regex_search(output, rate, std::regex(R"(Requests/sec:\s+([\d.]+))")) ||
        !std::regex_search(output, median, std::regex(R"(50%\s+([\d.]+)(us|ms|s))")))
        throw std::runtime_error("wrk printed no figures:\n" + output);
    const double scale = median[2] == "us" ? 0.001 : median[2] == "ms" ? 1.0 : 1000.0;
    std::smatch timeouts;
    const bool timed_out = std::regex_search(output, timeouts, std::regex(R"(timeout (\d+))"));
    return {std::stod(rate[1]), std::stod(median[1]) * scale,
            timed_out ? std::stoll(timeouts[1]) : 0};
}

std::string timeouts(const WrkResult& result) {
    return result.timeouts ? ", " + std::to_string(result.timeouts) + " timed out" : "";
}

// The index the list's order could use; the data model declares none.
void add_submitted_at_index(db::Engine& engine) {
    db::Session session(engine);
    session.execute("CREATE INDEX ix_bench_reports_submitted_at ON reports (submitted_at)");
    session.commit();
}

void bench(const std::string& name, const std::string& database_url, const fs::path& work,
           const Options& run) {
    SettingSource source = {{"database_url", database_url},
                            {"jwt_secret", "reports-bench-signing-key-0123456789"},
                            {"report_storage_dir", (work / "storage").string()},
                            {"backup_storage_dir", (work / "backups").string()}};
    if (!run.pool_size.empty()) source["database_pool_size"] = run.pool_size;
    const Settings settings = build_settings({source});
    AppResources resources(settings);
    const Application application(resources.context());
    application.run_startup_hook();
    seed_sample_data(resources.context().engine, [] { return std::string("bench-password"); });
    add_reports(resources.context().engine, run.reports);
    if (run.submitted_at_index) add_submitted_at_index(resources.context().engine);
    const std::string token = resources.context().tokens.create("admin", "super-admin", utc_now());

    const int port = free_port();
    http::ServerOptions options;
    options.port = static_cast<std::uint16_t>(port);
    options.trusted_hosts = {"127.0.0.1"};
    http::ServerControl control;
    std::promise<void> listening;
    auto ready = listening.get_future();
    std::thread server([&] {
        http::serve(
            application.routes(), resources.context(), options, [&] { listening.set_value(); },
            &control);
    });
    ready.wait();

    const WrkResult health = run_wrk(port, "/health", "");
    const WrkResult list = run_wrk(port, "/api/v1/reports?limit=100", token);
    const WrkResult search = run_wrk(port, std::string("/api/v1/reports?search=") + kSearch, token);
    control.stop();
    server.join();

    std::cout << std::fixed << std::setprecision(0) << name << " (" << run.reports << " reports"
              << (run.submitted_at_index ? ", index on submitted_at" : "")
              << (run.pool_size.empty() ? "" : ", pool size " + run.pool_size) << ")\n"
              << "  GET /health                   " << std::setw(8) << health.requests_per_second
              << " req/s\n"
              << "  GET /reports?limit=100        " << std::setw(8) << list.requests_per_second
              << " req/s = " << std::setprecision(2)
              << list.requests_per_second / health.requests_per_second << " x /health"
              << (list.requests_per_second >= 2000 && !list.timeouts
                      ? "  ok"
                      : "  BELOW TARGET (>= 2000 req/s)")
              << timeouts(list) << "\n  GET /reports?search=north gate " << std::setprecision(0)
              << std::setw(8) << search.requests_per_second << " req/s, median "
              << std::setprecision(2) << search.median_ms << " ms"
              << (search.median_ms < 50 && search.requests_per_second > 0 && !search.timeouts
                      ? "  ok"
                      : "  ABOVE TARGET (< 50 ms)")
              << timeouts(search) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    Options run;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--submitted-at-index") {
            run.submitted_at_index = true;
        } else if (i + 1 < argc && option == "--postgres") {
            run.postgres = argv[++i];
        } else if (i + 1 < argc && option == "--reports") {
            run.reports = std::atoi(argv[++i]);
        } else if (i + 1 < argc && option == "--pool-size") {
            run.pool_size = argv[++i];
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    try {
        const fs::path work =
            fs::temp_directory_path() / ("reports-bench-" + std::to_string(::getpid()));
        fs::create_directories(work);
        bench("SQLite", "sqlite:///" + (work / "teskar.db").string(), work / "sqlite", run);
        if (!run.postgres.empty()) {
            const FreshPostgresDatabase database(run.postgres);
            bench("PostgreSQL", database.url(), work / "postgresql", run);
        }
        fs::remove_all(work);
        return EXIT_SUCCESS;
    } catch (const std::exception& error) {
        std::cerr << "reports_bench: " << error.what() << "\n";
        return EXIT_FAILURE;
    }
}
