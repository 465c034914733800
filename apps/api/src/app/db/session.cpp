/*
 * Runs a session's statements on one lazily taken connection and tracks what must happen when a
 * transaction ends. Statements go through connection_in_transaction, which takes the connection
 * and begins the transaction when needed; COMMIT and ROLLBACK go through end_transaction, which
 * needs connection_ whenever in_transaction_ is set. Writes are noted in written_ before they run,
 * then counted at COMMIT or forgotten at ROLLBACK.
 */
#include "app/db/session.hpp"

#include <stdexcept>
#include <string_view>
#include <utility>

#include "app/db/errors.hpp"
#include "app/logging.hpp"

namespace teskar::api::db {
namespace {

// The BEGIN of a transaction of `mode`; nothing where the statements run without one.
// PostgreSQL reads run each statement on its own: under READ COMMITTED every statement
// of a transaction takes a snapshot of its own anyway, and this spares the BEGIN and
// COMMIT round trips (writes are refused by the session all the same). SQLite reads
// share one snapshot, which costs no round trip.
const char* begin_statement(Dialect dialect, TransactionMode mode) {
    if (dialect == Dialect::Sqlite)
        return mode == TransactionMode::Write ? "BEGIN IMMEDIATE" : "BEGIN";
    return mode == TransactionMode::Write ? "BEGIN" : nullptr;
}

}  // namespace

Session::Session(Engine& engine, TransactionMode mode, const Clock& clock)
    : engine_(&engine), mode_(mode), clock_(&clock) {}

Session Session::without_waiting(Engine& engine, const Clock& clock) {
    Session session(engine, TransactionMode::Read, clock);
    session.waits_ = false;
    return session;
}

// `other` is left with no connection and no open transaction, so its destructor has nothing to
// roll back. The reset is needed because moving from an optional leaves it engaged, holding a
// moved-from connection.
Session::Session(Session&& other) noexcept
    : engine_(other.engine_),
      mode_(other.mode_),
      clock_(other.clock_),
      waits_(other.waits_),
      connection_(std::move(other.connection_)),
      in_transaction_(std::exchange(other.in_transaction_, false)),
      written_(std::exchange(other.written_, {})),
      after_commit_(std::move(other.after_commit_)) {
    other.connection_.reset();
    other.after_commit_.clear();
}

Session& Session::operator=(Session&& other) noexcept {
    if (this != &other) {
        rollback();
        engine_ = other.engine_;
        mode_ = other.mode_;
        clock_ = other.clock_;
        waits_ = other.waits_;
        connection_ = std::move(other.connection_);
        other.connection_.reset();
        in_transaction_ = std::exchange(other.in_transaction_, false);
        written_ = std::exchange(other.written_, {});
        after_commit_ = std::move(other.after_commit_);
        other.after_commit_.clear();
    }
    return *this;
}

Session::~Session() { rollback(); }

StatementCache& Session::connection_in_transaction() {
    if (!connection_) connection_ = take_connection();
    StatementCache& statements = connection_->statements();
    if (!in_transaction_) {
        const char* begin = begin_statement(dialect(), mode_);
        // No BEGIN for a PostgreSQL read: in_transaction_ stays false, so a later commit() or
        // rollback() sends nothing.
        if (!begin) return statements;
        run_command(statements, begin);
        in_transaction_ = true;
    }
    return statements;
}

PooledConnection Session::take_connection() {
    if (waits_) return engine_->connect();
    std::optional<PooledConnection> idle = engine_->connect_without_waiting();
    if (!idle) throw WouldWait("No database connection is idle");
    return std::move(*idle);
}

void Session::require_writable() const {
    if (mode_ == TransactionMode::Read)
        throw std::logic_error("A write in a read-only session: switch_mode(Write) first");
}

void Session::end_transaction(const char* sql) {
    if (!in_transaction_) return;
    // Marked ended first: a COMMIT that fails leaves nothing to roll back on SQLite,
    // and PostgreSQL ends the transaction by itself.
    in_transaction_ = false;
    const bool committing = std::string_view(sql) == "COMMIT";
    try {
        run_command(connection_->statements(), sql);
    } catch (...) {
        // A COMMIT that reports failure may still have taken effect, for example when the
        // connection drops before the answer arrives, so its tables are counted as written all the
        // same.
        if (committing) written_.count_committed();
        written_.forget();
        // Discarded before release, so that the pool does not hand this connection to another
        // session.
        connection_->discard();
        connection_.reset();
        throw;
    }
    if (committing) written_.count_committed();
    written_.forget();
}

void Session::commit() {
    try {
        end_transaction("COMMIT");
    } catch (...) {
        after_commit_.clear();
        throw;
    }
    // The queue is emptied before the work runs: a step that calls after_commit() queues for the
    // next commit and does not change the list being walked.
    run_committed_work(std::exchange(after_commit_, {}));
}

void Session::commit_and_release() {
    commit();
    connection_.reset();
}

void run_committed_work(std::vector<std::function<void()>> work) {
    for (auto& step : work) {
        try {
            step();
        } catch (const std::exception& error) {
            get_logger("teskar.db")->error("Work after a commit failed: {}", error.what());
        }
    }
}

// A std::exception stops here because the destructor and the noexcept move assignment call this,
// and one leaving either would terminate the program.
void Session::rollback() {
    after_commit_.clear();
    try {
        end_transaction("ROLLBACK");
    } catch (const std::exception&) {
        // The connection was closed: it is in an unknown state.
    }
}

void Session::switch_mode(TransactionMode mode) {
    if (mode == mode_) return;
    if (!waits_) throw WouldWait("A write may wait for the write lock");
    // Unlike commit(), this leaves the after-commit work queued until the next commit(), and mode_
    // keeps its old value if the COMMIT throws.
    if (in_transaction_) end_transaction("COMMIT");
    mode_ = mode;
}

void Session::after_commit(std::function<void()> work) { after_commit_.push_back(std::move(work)); }

std::vector<std::function<void()>> Session::take_after_commit_work() {
    return std::exchange(after_commit_, {});
}

long long Session::execute(const std::string& sql, const std::vector<Value>& params) {
    require_writable();
    // Noted before it runs, so a statement that fails still counts if the transaction is later
    // committed.
    written_.note_any();
    return run_command(connection_in_transaction(), sql, params);
}

ResultSet Session::select(const std::string& sql, const std::vector<Value>& params) {
    // No check for writes here: insert() sends an INSERT whose key the database assigns through
    // this path, after calling require_writable() and noting the table itself.
    return run_query(connection_in_transaction(), sql, params);
}

ResultSet Session::select(const SqlFragment& statement) {
    return select(numbered_placeholders(statement.text), statement.params);
}

std::vector<ResultSet> Session::select_together(const std::vector<SqlFragment>& statements) {
    std::vector<QueryRun> queries;
    queries.reserve(statements.size());
    for (const SqlFragment& statement : statements)
        queries.push_back({numbered_placeholders(statement.text), statement.params});
    // One call for the whole batch, so the reads share one connection and, where one is open, one
    // transaction.
    return run_queries(connection_in_transaction(), queries);
}

long long Session::execute(const SqlFragment& statement) {
    return execute(numbered_placeholders(statement.text), statement.params);
}

long long Session::execute_on(const TableInfo& table, const SqlFragment& statement) {
    require_writable();
    written_.note(table.name);
    return run_command(connection_in_transaction(), numbered_placeholders(statement.text),
                       statement.params);
}

}  // namespace teskar::api::db
