// The end-of-shift preview and PDF of a seven-day window holding 5,000 dispatch orders and
// 1,500 shifts, beside GET /auth/me, through the real route table in process, on SQLite (a
// fresh file) and on PostgreSQL, in one run. Each figure is the median of its rounds.
// Targets: the preview at most 100 ms, on PostgreSQL within 1.5x of SQLite; the PDF under
// 1.5 s.
//
//   end_of_shift_bench [rounds, default 15]
// PostgreSQL runs when TESKAR_TEST_POSTGRES_URL names a server (scripts/lib/test-postgres.sh).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/db/session.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/roster.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"
#include "app/services/end_of_shift/snapshot.hpp"
#include "support/test_app.hpp"

namespace {

using namespace teskar;
using namespace teskar::api;

constexpr int kOrders = 5000;
constexpr int kShifts = 1500;
constexpr double kPreviewTargetMs = 100;
constexpr double kPostgresAtMost = 1.5;  // times the SQLite preview
constexpr double kPdfTargetMs = 1500;

const DateTime kStart = *parse_datetime("2026-03-01T00:00:00Z");
const DateTime kEnd = *parse_datetime("2026-03-08T00:00:00Z");

// Orders spread over the window and every status, priority and level; a tenth carried
// over from the day before. Shifts of eight hours across the window.
void add_records(db::Engine& engine) {
    db::Session session(engine);
    const std::vector<std::string> statuses{"New",      "Acknowledged", "En Route",
                                            "On Scene", "Completed",    "Cancelled"};
    const double window = kEnd.seconds_since(kStart);
    for (int i = 0; i < kOrders; ++i) {
        const DateTime created = i % 10 == 0 ? kStart.plus_seconds(-3600.0 * (1 + i % 20))
                                             : kStart.plus_seconds(window * i / kOrders);
        const std::string status = statuses[i % statuses.size()];
        DispatchOrder order{
            .dispatch_id = "DSP-BENCH-" + std::to_string(100000 + i),
            .created_at = created,
            .priority = std::string(dispatch::kPriorities[i % 4]),
            .site = i % 3 ? "Main Facility" : "North Gate",
            .location_area = "Dock " + std::to_string(i % 12),
            .title = "Alarm at the loading dock, door " + std::to_string(i % 40),
            .assigned_to = "officer" + std::to_string(i % 60),
            .created_by = "dispatcher",
            .status = status,
            .acknowledged_at =
                status == "New" ? std::nullopt : std::optional(created.plus_seconds(90 + i % 300)),
            .completed_at =
                status == "Completed" ? std::optional(created.plus_seconds(3600)) : std::nullopt,
            .cancelled_at =
                status == "Cancelled" ? std::optional(created.plus_seconds(1800)) : std::nullopt,
            .escalation_level = std::string(dispatch::kEscalationLevels[i % 4])};
        session.add(order);
    }
    for (int i = 0; i < kShifts; ++i) {
        const DateTime start = kStart.plus_seconds(window * i / kShifts - 4 * 3600.0);
        Shift shift{.shift_id = "SHF-BENCH-" + std::to_string(100000 + i),
                    .start_at = start,
                    .end_at = start.plus_seconds(8 * 3600.0),
                    .username = "officer" + std::to_string(i % 60),
                    .site = i % 3 ? "Main Facility" : "North Gate",
                    .post_id = "POST-DEMO-MAIN",
                    .post_name = "Main Entrance",
                    .shift_role = "Security Officer",
                    .status = i % 5 ? "Completed" : "Call-Off",
                    .check_in_at = start.plus_seconds(-120)};
        session.add(shift);
    }
    session.commit();
}

double median_ms(int rounds, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

http::Reply checked(const http::Reply& reply, int status) {
    if (reply.status != status) {
        std::fprintf(stderr, "unexpected %d: %.300s\n", reply.status, reply.body.c_str());
        std::exit(1);
    }
    return reply;
}

// Runs the rounds on `backend`; answers the preview's median.
double run(test::Backend backend, int rounds) {
    test::TestApp app(backend);
    app.clock().set(kEnd.plus_seconds(3600));
    app.seed();
    add_records(app.engine());
    const std::string token = app.token_for("manager");
    const Json window{{"shift_start", to_api_text(kStart)}, {"shift_end", to_api_text(kEnd)}};

    const double me =
        median_ms(rounds * 10, [&] { checked(app.call("GET", "/api/v1/auth/me", token), 200); });
    // The rule alone, without the request frame and the answer record.
    const double snapshot = median_ms(rounds, [&] {
        db::Session session(app.engine(), db::TransactionMode::Read);
        end_of_shift::build_snapshot(session, kStart, kEnd);
    });
    // The answer is read once, after the rounds: its parsing is the client's time.
    std::string answer;
    const double preview = median_ms(rounds, [&] {
        answer =
            checked(app.call("POST", "/api/v1/end-of-shift/preview", token, window.dump()), 200)
                .body;
    });
    const std::size_t orders = Json::parse(answer)["order_snapshot"].size();
    const Json report = Json::parse(
        checked(app.call("POST", "/api/v1/end-of-shift", token, window.dump()), 201).body);
    const std::string pdf_path =
        "/api/v1/end-of-shift/" + report["shift_report_id"].get<std::string>() + "/export/pdf";
    std::size_t bytes = 0;
    const double pdf = median_ms(std::max(3, rounds / 3), [&] {
        bytes = checked(app.call("GET", pdf_path, token), 200).body.size();
    });

    const char* name = backend == test::Backend::Sqlite ? "SQLite" : "PostgreSQL";
    std::printf("%s: %zu orders, %zu shifts in the window\n", name, orders,
                report["roster_snapshot"].size());
    std::printf("  GET /auth/me            %8.2f ms\n", me);
    std::printf("  build_snapshot alone    %8.1f ms\n", snapshot);
    std::printf("  POST /end-of-shift/preview %8.1f ms  %6.0fx /auth/me  (<= %.0f ms) %s\n",
                preview, preview / me, kPreviewTargetMs,
                preview <= kPreviewTargetMs ? "ok" : "MISSED");
    std::printf("  GET …/export/pdf        %8.1f ms  %6.0fx /auth/me  (< %.0f ms) %s  %zu KiB\n",
                pdf, pdf / me, kPdfTargetMs, pdf < kPdfTargetMs ? "ok" : "MISSED", bytes / 1024);
    return preview;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    const double sqlite = run(test::Backend::Sqlite, rounds);
    if (test::test_postgres_url().empty()) {
        std::printf("PostgreSQL skipped: TESKAR_TEST_POSTGRES_URL is not set\n");
        return 0;
    }
    const double postgres = run(test::Backend::Postgresql, rounds);
    std::printf("Preview PostgreSQL / SQLite %.2f (<= %.1f) %s\n", postgres / sqlite,
                kPostgresAtMost, postgres <= kPostgresAtMost * sqlite ? "ok" : "MISSED");
}
