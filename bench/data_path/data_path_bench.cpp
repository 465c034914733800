// The service's own data path against the driver alone, on SQLite (WAL) and PostgreSQL:
// a one-row look-up by primary key and a 100-row read, each a read session of its own
// (checkout, BEGIN, the statement, the cells as Values, COMMIT), beside the same
// statement prepared once on a bare driver connection and stepped in the same run; then
// the answer of 100 report rows (ReportOut) written by the record writer (row, JSON,
// record, text) and by the write plan (cells to text), in the same run.
//
//   data_path_bench [postgresql://…] [seconds per figure, default 2]
// Without an address TESKAR_TEST_POSTGRES_URL is used; without either, SQLite only.

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/db/row_json.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "app/models/report.hpp"
#include "app/schemas/reports.hpp"
#include "app/schemas/row_plan.hpp"
#include "app/schemas/writer.hpp"

namespace {

using namespace teskar::api;

// Times reads of a filled table through the service's sessions and through the bare driver, then
// two ways of turning reports into list text. main runs the same sequence for each backend: fill
// creates bench_rows, which both read measurements need, while answer_figures makes its own
// reports table. Every figure comes from micros_per_call and lands in that backend's Figures, from
// which main prints two tables at the end. key_of and skip_of turn the call number into the row or
// page to read, so service and driver follow the same sequence.
constexpr int kRows = 5000;
// The named placeholder must stay last here and in kPage: the driver functions cut the text at the
// first colon and append a placeholder of their own.
const std::string kLookup =
    "SELECT id, name, note, score, created_at FROM bench_rows WHERE id = :id";
const std::string kPage =
    "SELECT id, name, note, score, created_at FROM bench_rows ORDER BY id LIMIT 100 OFFSET :skip";

// Microseconds per call of `step(i)`, run for about `seconds`.
double micros_per_call(double seconds, const std::function<void(long)>& step) {
    using Clock = std::chrono::steady_clock;
    // These calls use numbers 0 to 199, and the timed loop starts again at 0.
    for (long i = 0; i < 200; ++i) step(i);  // warm-up
    const auto start = Clock::now();
    const auto until = start + std::chrono::duration<double>(seconds);
    long calls = 0;
    // The clock is checked once per 100 calls to keep its cost out of the figure. The last batch
    // may run past the limit, which is why the division uses the time really elapsed.
    while (Clock::now() < until)
        for (int i = 0; i < 100; ++i) step(calls++);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
           static_cast<double>(calls);
}

// Drops the table first, so a lasting PostgreSQL database with rows from an earlier run starts
// afresh.
void fill(db::Engine& engine) {
    db::Session session(engine);
    session.execute("DROP TABLE IF EXISTS bench_rows");
    session.execute(
        "CREATE TABLE bench_rows (id INTEGER PRIMARY KEY, name TEXT NOT NULL, note TEXT, "
        "score DOUBLE PRECISION NOT NULL, created_at TEXT NOT NULL)");
    // Ids run from 1 to kRows without gaps, which key_of relies on. Every third row, such as 3 and
    // 6, gets an empty Value as its note.
    for (int i = 1; i <= kRows; ++i)
        session.execute(
            "INSERT INTO bench_rows (id, name, note, score, created_at) "
            "VALUES (:id, :name, :note, :score, :created)",
            {db::Value{std::int64_t{i}}, db::Value{"Officer " + std::to_string(i)},
             i % 3 ? db::Value{std::string("Night patrol at the north gate, checked the fence")}
                   : db::Value{},
             db::Value{i * 0.5}, db::Value{std::string("2026-12-16 08:30:00.000000")}});
    session.commit();
}

// 7919 and 5000 share no factor, so 5000 successive calls reach every id once, in scattered order:
// 0 gives 1, 1 gives 2920, 2 gives 839.
std::int64_t key_of(long i) { return 1 + (i * 7919) % kRows; }
// Offsets go 0, 100 and so on to 4800, then back to 0 at i = 49, so a full page of 100 rows always
// follows.
std::int64_t skip_of(long i) { return (i * 100) % (kRows - 100); }

// Results of one backend, in microseconds per call.
struct Figures {
    std::string backend;
    double lookup = 0, lookup_driver = 0, page = 0, page_driver = 0;
    double answer_json = 0, answer_plan = 0;
};

// Reports with the texts, stamps and lists a real list answers.
// A table of its own: refuses a database that already has reports.
void fill_reports(db::Engine& engine) {
    {
        // The check has a scope of its own, so its session is gone before the table is created.
        db::Session session(engine, db::TransactionMode::Read);
        // main drops the reports table after a successful PostgreSQL run. Throwing here skips that
        // drop, so a table that was there before is kept.
        if (db::existing_tables(session).count("reports"))
            throw std::runtime_error("the database already has a reports table");
    }
    db::create_tables(engine, {&Report::table().info()});
    db::Session session(engine);
    const DateTime start = parse_datetime("2026-12-01 06:00:00").value();
    for (int i = 0; i < kRows; ++i) {
        // The submission time grows with i, so the 100 newest reports are numbers 4900 to 4999.
        // Steps of 37.25 seconds also give stamps with fractions of a second.
        Report report{.report_id = "RPT-20261201-" + std::to_string(10000000 + i),
                      .submitted_at = start.plus_seconds(i * 37.25),
                      .site = "North Gate"};
        report.occurred_at = start.plus_seconds(i * 37.0);
        report.location_area = "Loading dock " + std::to_string(i % 12);
        report.category = "Access control";
        report.subcategory = "Door left open";
        report.risk = 1 + i % 5;
        // The quotation marks and the line break must be escaped in JSON, so both writers have
        // that work to do.
        report.comments =
            "Door found open during the patrol; closed it and informed the \"night\" "
            "supervisor.\nNo damage seen.";
        report.actions_taken = "[2026-12-01 06:10 EST | staff]\nClosed and locked the door.";
        report.submitted_by = "staff";
        report.assigned_to = i % 4 ? "" : "supervisor";
        // Reports 0, 3, 6 and so on get a due date; the others leave the field as it was
        // constructed.
        if (i % 3 == 0) report.due_date = start.plus_seconds(86400.0 + i);
        report.follow_up_required = i % 4 == 0;
        session.add(report);
    }
    session.commit();
}

// The newest 100, as the report list reads them.
db::Query<Report> report_page(db::Session& session) {
    // Ordering by report_id as well settles equal submission times, so both writers answer the
    // same rows in the same order.
    db::Query<Report> query = session.query<Report>();
    query.order_by(&Report::submitted_at, db::Order::Desc)
        .order_by(&Report::report_id, db::Order::Desc)
        .limit(100);
    return query;
}

void answer_figures(db::Engine& engine, double seconds, Figures& figures) {
    fill_reports(engine);
    // Built once, outside the timed calls, so the figure covers using the plan and not setting it
    // up.
    const schemas::RowPlan plan(schemas::ReportOut, Report::table().info());
    // Adding up the output sizes gives the work a visible use, so it cannot be optimised away, and
    // lets the check at the end notice empty answers.
    std::size_t sink = 0;
    figures.answer_json = micros_per_call(seconds, [&](long) {
        db::Session session(engine, db::TransactionMode::Read);
        const Json rows = db::rows_to_json(report_page(session).all());
        // The dump is compact, and the replace handler substitutes invalid UTF-8 instead of
        // throwing.
        sink += schemas::write_list(schemas::ReportOut, rows)
                    .dump(-1, ' ', false, Json::error_handler_t::replace)
                    .size();
        session.commit();
    });
    figures.answer_plan = micros_per_call(seconds, [&](long) {
        db::Session session(engine, db::TransactionMode::Read);
        // Takes rows() where the other path takes all(), and goes to text without building a Json
        // value.
        sink += schemas::rows_text(plan, report_page(session).rows()).size();
        session.commit();
    });
    if (sink == 0) throw std::runtime_error("the answers were empty");
}

void service_figures(db::Engine& engine, double seconds, Figures& figures) {
    std::size_t sink = 0;
    // The session is opened and committed inside the timed call, so its cost belongs to the
    // figure.
    figures.lookup = micros_per_call(seconds, [&](long i) {
        db::Session session(engine, db::TransactionMode::Read);
        sink += session.select(kLookup, {db::Value{key_of(i)}}).rows.size();
        session.commit();
    });
    figures.page = micros_per_call(seconds, [&](long i) {
        db::Session session(engine, db::TransactionMode::Read);
        sink += session.select(kPage, {db::Value{skip_of(i)}}).rows.size();
        session.commit();
    });
    if (sink == 0) throw std::runtime_error("the reads found no rows");
}

// The driver's own cost: prepared once, each column read as its type.
void sqlite_driver_figures(const std::string& path, double seconds, Figures& figures) {
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + path);
    auto prepare = [&](const std::string& sql) {
        // Turns "WHERE id = :id" into "WHERE id = ?", and "OFFSET :skip" into "OFFSET ?".
        const std::string text = sql.substr(0, sql.find(':')) + "?";
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(connection, text.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(connection));
        return statement;
    };
    sqlite3_stmt* lookup = prepare(kLookup);
    sqlite3_stmt* page = prepare(kPage);
    auto run = [&](sqlite3_stmt* statement, std::int64_t value) {
        sqlite3_bind_int64(statement, 1, value);
        std::size_t bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // The id is added as a number. Ids start at 1, so a single row found is enough to make
            // the sum nonzero for the check below.
            bytes += static_cast<std::size_t>(sqlite3_column_int64(statement, 0));
            // The other four columns, score included, are fetched as text and copied into a
            // string. A null note comes back as a null pointer and is skipped.
            for (int c = 1; c < 5; ++c)
                if (const unsigned char* text = sqlite3_column_text(statement, c))
                    bytes += std::string(reinterpret_cast<const char*>(text)).size();
        }
        // A statement that has been stepped must be reset before the next call can bind a new
        // value.
        sqlite3_reset(statement);
        if (bytes == 0) throw std::runtime_error("the driver read found no rows");
    };
    // One transaction spans both measurements, so no single driver read pays for a BEGIN and
    // COMMIT as each service read does.
    sqlite3_exec(connection, "BEGIN", nullptr, nullptr, nullptr);
    figures.lookup_driver = micros_per_call(seconds, [&](long i) { run(lookup, key_of(i)); });
    figures.page_driver = micros_per_call(seconds, [&](long i) { run(page, skip_of(i)); });
    sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr);
    // Statements go before the connection, because sqlite3_close_v2 keeps a connection alive until
    // its last statement is finalized.
    sqlite3_finalize(lookup);
    sqlite3_finalize(page);
    sqlite3_close_v2(connection);
}

void postgres_driver_figures(const std::string& url, double seconds, Figures& figures) {
    PGconn* connection = PQconnectdb(db::parse_database_url(url).connect_string.c_str());
    if (PQstatus(connection) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(connection));
    auto prepare = [&](const char* name, const std::string& sql) {
        // No parameter types are passed to PQprepare, so the cast is what fixes the parameter as a
        // bigint.
        const std::string text = sql.substr(0, sql.find(':')) + "$1::bigint";
        PGresult* result = PQprepare(connection, name, text.c_str(), 1, nullptr);
        const bool prepared = PQresultStatus(result) == PGRES_COMMAND_OK;
        // The status is read before the result is freed; the error text belongs to the connection
        // and is still there afterwards.
        PQclear(result);
        if (!prepared) throw std::runtime_error(PQerrorMessage(connection));
    };
    prepare("lookup", kLookup);
    prepare("page", kPage);
    auto run = [&](const char* name, std::int64_t value) {
        // params only points into this string, so it must live until the call returns. The null
        // format array and the final 0 mean text in both directions.
        const std::string text = std::to_string(value);
        const char* params[] = {text.c_str()};
        PGresult* result = PQexecPrepared(connection, name, 1, params, nullptr, nullptr, 0);
        if (PQresultStatus(result) != PGRES_TUPLES_OK) {
            PQclear(result);
            throw std::runtime_error(PQerrorMessage(connection));
        }
        std::size_t bytes = 0;
        // PQgetvalue gives an empty string for a null, so a null note adds nothing and needs no
        // test.
        for (int r = 0; r < PQntuples(result); ++r)
            for (int c = 0; c < 5; ++c) bytes += std::string(PQgetvalue(result, r, c)).size();
        PQclear(result);
        if (bytes == 0) throw std::runtime_error("the driver read found no rows");
    };
    // No transaction is opened here, so each execution runs in an implicit one on the server.
    figures.lookup_driver = micros_per_call(seconds, [&](long i) { run("lookup", key_of(i)); });
    figures.page_driver = micros_per_call(seconds, [&](long i) { run("page", skip_of(i)); });
    PQfinish(connection);
}

}  // namespace

int main(int argc, char** argv) {
    std::string postgres = argc > 1 ? argv[1] : "";
    // An empty first argument also falls back to the variable, which lets a caller set only the
    // seconds.
    if (postgres.empty() && std::getenv("TESKAR_TEST_POSTGRES_URL"))
        postgres = std::getenv("TESKAR_TEST_POSTGRES_URL");
    const double seconds = argc > 2 ? std::atof(argv[2]) : 2.0;

    const auto folder = std::filesystem::temp_directory_path() /
                        ("teskar-data-path-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::vector<Figures> results;
    try {
        const std::string path = (folder / "bench.db").string();
        db::Engine sqlite("sqlite:///" + path);
        fill(sqlite);
        // This reference points into results and may dangle once the PostgreSQL entry is added, so
        // all its uses must stay above that.
        Figures& lite = results.emplace_back(Figures{"sqlite (WAL)"});
        service_figures(sqlite, seconds, lite);
        sqlite_driver_figures(path, seconds, lite);
        answer_figures(sqlite, seconds, lite);
        if (!postgres.empty()) {
            db::Engine engine(postgres);
            fill(engine);
            Figures& pg = results.emplace_back(Figures{"postgresql"});
            service_figures(engine, seconds, pg);
            postgres_driver_figures(postgres, seconds, pg);
            answer_figures(engine, seconds, pg);
            db::Session session(engine);
            // Reached only after fill_reports has found no earlier reports table, so both tables
            // dropped here were made by this run.
            session.execute("DROP TABLE bench_rows");
            session.execute("DROP TABLE reports");
            session.commit();
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "data_path_bench: %s\n", error.what());
        // The engines are locals of the try block and are already destroyed here, so the SQLite
        // file is no longer in use by them.
        std::filesystem::remove_all(folder);
        return EXIT_FAILURE;
    }
    std::filesystem::remove_all(folder);

    std::printf("µs per read session (%d rows, %.1f s per figure); x = against the driver alone\n",
                kRows, seconds);
    std::printf("%-14s %12s %12s %6s %12s %12s %6s\n", "backend", "1-row", "driver", "x", "100-row",
                "driver", "x");
    // The x columns divide service time by driver time: 30 µs against 10 µs prints 3.0.
    for (const Figures& f : results)
        std::printf("%-14s %12.1f %12.1f %6.1f %12.1f %12.1f %6.1f\n", f.backend.c_str(), f.lookup,
                    f.lookup_driver, f.lookup / f.lookup_driver, f.page, f.page_driver,
                    f.page / f.page_driver);
    std::printf("\nµs per read session answering 100 reports (ReportOut list)\n");
    std::printf("%-14s %14s %14s %8s\n", "backend", "record writer", "write plan", "factor");
    // A factor above 1 means the write plan is faster: 900 µs against 300 µs prints 3.00.
    for (const Figures& f : results)
        std::printf("%-14s %14.1f %14.1f %8.2f\n", f.backend.c_str(), f.answer_json, f.answer_plan,
                    f.answer_json / f.answer_plan);
    if (postgres.empty()) std::printf("(no PostgreSQL address given: SQLite only)\n");
    return EXIT_SUCCESS;
}
