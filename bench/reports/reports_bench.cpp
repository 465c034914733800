// GET /api/v1/reports?limit=100 and a search over 50,000 reports on the real HTTP server
// in this process, beside GET /health of the same server in one run (wrk), on SQLite and,
// given a server, on a fresh PostgreSQL database.
//
//   reports_bench [--reports N] [--postgres postgresql://user:pw@host:port/db]
//                 [--pool-size N]          (PostgreSQL connections kept open)
//                 [--seconds N]            (each wrk run, default 5)
//                 [--list-only]            (only /health and the list, e.g. under perf)
//
// Also: the search alone on one connection, a rare search, report create cost, and the
// answers' digests to compare runs.
//
// Targets: the list at least 2,000 requests/s, the search's median under 50 ms.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_resources.hpp"
#include "app/application.hpp"
#include "app/config/settings.hpp"
#include "app/db/session.hpp"
#include "app/db/statement.hpp"
#include "app/http/server.hpp"
#include "app/json.hpp"
#include "app/models/report.hpp"
#include "app/security/tokens.hpp"
#include "app/services/accounts/sample_data.hpp"

namespace {

namespace fs = std::filesystem;
using namespace teskar::api;

constexpr int kConnections = 32;
constexpr int kThreads = 4;
constexpr const char* kSearch = "north%20gate";
// Searches whose answers are compared between runs: the bench's own, a rare one, one
// without a match, and ones too short or too wild for an index.
constexpr std::array<const char*, 7> kComparedSearches = {
    "north%20gate", "ROUND%204999", "zebra", "49", "_", "%25north%25", "n_rth%20g"};
// Slow answers are measured, not dropped (wrk's own limit is 2 s).
constexpr const char* kTimeout = "30s";
constexpr const char* kUsage =
    "usage: reports_bench [--reports N] [--postgres URL] [--pool-size N] "
    "[--seconds N] [--list-only]\n";

struct Options {
    int reports = 50000;
    std::string postgres;   // a server to create a fresh database on; none: SQLite only
    std::string pool_size;  // PostgreSQL connections kept open; "" keeps the setting's default
    int seconds = 5;        // of each wrk run
    bool list_only = false;
};

// wrk's run length, from --seconds.
std::string wrk_duration = "5s";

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

// Reports numbered from `first`, over eight sites, one in eight at the location North
// Gate, a minute apart from a fixed start (so that answers compare between runs), with
// narratives of everyday length.
Report bench_report(int i) {
    static const std::array<const char*, 8> sites = {"Harbour", "Depot",    "Airport", "Mall",
                                                     "Campus",  "Hospital", "Station", "Tower"};
    static const std::array<const char*, 4> statuses = {"Open", "Under Review", "Resolved",
                                                        "Closed"};
    Report report;
    report.report_id = "RPT-BENCH-" + std::to_string(100000 + i);
    report.submitted_at = parse_datetime("2025-06-01 00:00:00")->plus_seconds(60.0 * i);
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
    return report;
}

double elapsed_ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

// `count` reports in one transaction; answers the milliseconds it took.
double add_reports(db::Engine& engine, int count) {
    const auto start = std::chrono::steady_clock::now();
    db::Session session(engine);
    for (int i = 0; i < count; ++i) {
        Report report = bench_report(i);
        session.add(report);
    }
    session.commit();
    return elapsed_ms(start);
}

// Median milliseconds of `count` more reports, each created and committed on its own as
// the create route does.
double median_create_ms(db::Engine& engine, int first, int count) {
    std::vector<double> times;
    for (int i = first; i < first + count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        db::Session session(engine);
        Report report = bench_report(i);
        session.add(report);
        session.commit();
        times.push_back(elapsed_ms(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct WrkResult {
    double requests_per_second = 0;
    double median_ms = 0;
    long long timeouts = 0;  // requests without an answer within kTimeout
    // CPU time of this process (the server) per answered request: steadier than the rate
    // on a shared machine, since other programs' load does not count in it.
    double cpu_us_per_request = 0;
};

double process_cpu_us() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](const timeval& t) { return t.tv_sec * 1e6 + t.tv_usec; };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

std::string command_output(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer;
        while (std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe))
            output.append(buffer.data(), got);
        ::pclose(pipe);
    }
    return output;
}

// wrk on `path` with `connections` open (one thread each, at most kThreads).
WrkResult run_wrk(int port, const std::string& path, const std::string& token,
                  int connections = kConnections) {
    const int threads = std::min(connections, kThreads);
    std::string command = "wrk --latency -t " + std::to_string(threads) + " -c " +
                          std::to_string(connections) + " -d " + wrk_duration + " --timeout " +
                          kTimeout;
    if (!token.empty()) command += " -H 'Authorization: Bearer " + token + "'";
    command += " 'http://127.0.0.1:" + std::to_string(port) + path + "' 2>&1";
    const double cpu_before = process_cpu_us();
    const std::string output = command_output(command);
    const double cpu_used = process_cpu_us() - cpu_before;
    if (output.find("Non-2xx") != std::string::npos)
        throw std::runtime_error("wrk saw answers other than 200 on " + path + ":\n" + output);
    std::smatch rate, median;
    if (!std::regex_search(output, rate, std::regex(R"(Requests/sec:\s+([\d.]+))")) ||
        !std::regex_search(output, median, std::regex(R"(50%\s+([\d.]+)(us|ms|s))")))
        throw std::runtime_error("wrk printed no figures:\n" + output);
    const double scale = median[2] == "us" ? 0.001 : median[2] == "ms" ? 1.0 : 1000.0;
    std::smatch timeouts;
    const bool timed_out = std::regex_search(output, timeouts, std::regex(R"(timeout (\d+))"));
    std::smatch answered;
    const double requests = std::regex_search(output, answered, std::regex(R"((\d+) requests in)"))
                                ? std::stod(answered[1])
                                : 0;
    return {std::stod(rate[1]), std::stod(median[1]) * scale,
            timed_out ? std::stoll(timeouts[1]) : 0, requests > 0 ? cpu_used / requests : 0};
}

std::string timeouts(const WrkResult& result) {
    return result.timeouts ? ", " + std::to_string(result.timeouts) + " timed out" : "";
}

// The answer's report count and a digest of its body, to compare runs.
std::string answer_digest(int port, const std::string& path, const std::string& token) {
    const std::string body =
        command_output("curl -sf -H 'Authorization: Bearer " + token +
                       "' 'http://127.0.0.1:" + std::to_string(port) + path + "'");
    std::ostringstream text;
    text << Json::parse(body).size() << " reports, digest " << std::hex
         << std::hash<std::string>{}(body);
    return text.str();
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
    const double bulk_ms = add_reports(resources.context().engine, run.reports);
    const double create_ms = median_create_ms(resources.context().engine, run.reports, 200);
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
    std::vector<std::string> digests{"list: " +
                                     answer_digest(port, "/api/v1/reports?limit=100", token)};
    if (run.list_only) {
        control.stop();
        server.join();
        std::cout << std::fixed << name << " (" << run.reports << " reports)\n"
                  << "  GET /health                   " << std::setw(8) << std::setprecision(0)
                  << health.requests_per_second << " req/s\n"
                  << "  GET /reports?limit=100        " << std::setw(8) << list.requests_per_second
                  << " req/s = " << std::setprecision(3)
                  << list.requests_per_second / health.requests_per_second << " x /health"
                  << timeouts(list) << "\n  server CPU per request        /health "
                  << std::setprecision(1) << health.cpu_us_per_request << " us, list "
                  << list.cpu_us_per_request << " us = " << std::setprecision(3)
                  << health.cpu_us_per_request / list.cpu_us_per_request << " of the list"
                  << "\n  answer: " << digests.front() << "\n";
        return;
    }
    const WrkResult search = run_wrk(port, std::string("/api/v1/reports?search=") + kSearch, token);
    const WrkResult search_alone =
        run_wrk(port, std::string("/api/v1/reports?search=") + kSearch, token, 1);
    const WrkResult rare_alone = run_wrk(port, "/api/v1/reports?search=round%204999", token, 1);
    for (const char* text : kComparedSearches)
        digests.push_back(
            std::string(text) + ": " +
            answer_digest(port, std::string("/api/v1/reports?search=") + text, token));
    control.stop();
    server.join();

    std::cout << std::fixed << std::setprecision(0) << name << " (" << run.reports << " reports"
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
              << timeouts(search) << "\n  same, one connection           median "
              << search_alone.median_ms << " ms\n  ?search=round 4999, one connection median "
              << rare_alone.median_ms << " ms\n  " << run.reports << " reports in one transaction "
              << bulk_ms << " ms; one report per commit, median of 200: " << create_ms
              << " ms\n  answers:\n";
    for (const std::string& digest : digests) std::cout << "    " << digest << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    Options run;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--list-only") {
            run.list_only = true;
        } else if (i + 1 < argc && option == "--seconds") {
            run.seconds = std::atoi(argv[++i]);
            wrk_duration = std::to_string(run.seconds) + "s";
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
