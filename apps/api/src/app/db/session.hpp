#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/clock.hpp"
#include "app/db/committed_writes.hpp"
#include "app/db/connection_pool.hpp"
#include "app/db/engine.hpp"
#include "app/db/errors.hpp"
#include "app/db/sql_text.hpp"
#include "app/db/statement.hpp"
#include "app/db/table.hpp"

namespace teskar::api::db {

template <class Row>
class Query;

// Which transactions a session begins.
enum class TransactionMode {
    // SQLite: BEGIN (deferred), so readers run beside the writer under WAL and never
    // take the write lock; PostgreSQL: no transaction, each statement on its own (see
    // begin_statement). Writes are refused.
    Read,
    // SQLite: BEGIN IMMEDIATE, so read-then-write work never loses its snapshot to
    // another writer; PostgreSQL: BEGIN.
    Write,
};

// Thrown by a session that must not wait (Session::without_waiting) where it would: no
// connection idle, or a write to begin. Nothing was written.
class WouldWait : public DatabaseError {
  public:
    using DatabaseError::DatabaseError;
};

// One unit of work on one pooled connection, for one request or one command run,
// used by one thread. The connection is taken at the first statement, which also
// begins the transaction of the session's mode. Nothing is committed unless commit()
// is called; destruction and rollback() discard the rest. Writes (add, update, remove,
// execute) run at once inside the transaction, so later queries of the session see
// them. Work queued with after_commit() runs only after a successful commit.
class Session {
  public:
    // `clock` stamps default-now and stamped date-times; it must outlive the session.
    explicit Session(Engine& engine, TransactionMode mode = TransactionMode::Write,
                     const Clock& clock = system_clock());
    // A read session for a thread that must not block: its connection is one idle in the
    // pool when the first statement runs, and SQLite waits for no lock. It throws
    // WouldWait when no connection is idle or when it is switched to writes; a statement
    // that meets a lock throws DatabaseError at once.
    static Session without_waiting(Engine& engine, const Clock& clock = system_clock());
    Session(Session&& other) noexcept;
    Session& operator=(Session&& other) noexcept;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    Dialect dialect() const { return engine_->dialect(); }
    Engine& engine() const { return *engine_; }
    TransactionMode mode() const { return mode_; }
    // The session clock's current moment.
    DateTime now() const { return clock_->now(); }
    const Clock& clock() const { return *clock_; }

    // Ends the transaction (none open: nothing to do), then runs the after-commit work
    // in the order it was queued. A failed COMMIT throws and drops that work.
    void commit();
    // As commit(), then gives the connection back to the pool; the next statement takes
    // one again. For a wait on another server or a long build, which must hold neither a
    // transaction nor one of the pool's connections meanwhile.
    void commit_and_release();
    // Discards the transaction and the after-commit work queued since the last commit.
    void rollback();
    // Ends the open transaction (committing what it wrote) and makes the next statement
    // begin a transaction of `mode`. Switching from Read to Write is how a reader that
    // found something to change starts writing: it must re-read what it writes from,
    // since the write transaction sees commits made after its reads.
    void switch_mode(TransactionMode mode);

    // `work` runs after the next successful commit, after the work queued before it;
    // a rollback drops it. Broadcasts, e-mails and pushes of a change go here. Work that
    // throws is logged and does not stop the rest.
    void after_commit(std::function<void()> work);
    // Removes and answers the after-commit work queued so far, for a caller that runs
    // it itself once the transaction is committed (run_committed_work).
    std::vector<std::function<void()>> take_after_commit_work();

    // Hand-written SQL with ":name" placeholders, bound in order (each once).
    long long execute(const std::string& sql, const std::vector<Value>& params = {});
    ResultSet select(const std::string& sql, const std::vector<Value>& params = {});
    // The first column of the first row; nothing for no row or NULL.
    template <class T>
    std::optional<T> scalar(const std::string& sql, const std::vector<Value>& params = {});

    // INSERT of every column; unset default-now date-times take the current time and
    // an integer key left at 0 is assigned by the database and written back.
    template <class Row>
    void add(Row& row);
    // add() unless a row with the same key (or unique value) exists, committed or
    // being added by another session, which it then waits for on PostgreSQL; false
    // when a row existed and nothing was added. Lets first-use creation of a row
    // never fail beside another session creating it.
    template <class Row>
    bool add_if_absent(Row& row);
    // UPDATE of every column by the key; stamped date-times take the current time.
    // Throws DatabaseError when no row has the key.
    template <class Row>
    void update(Row& row);
    // UPDATE of the named columns (and the stamped date-times) only, so that changes
    // other requests commit meanwhile to the other columns are kept.
    template <class Row, class... M>
    void update_columns(Row& row, M Row::*... members);
    // DELETE by the key; false when no row had it.
    template <class Row>
    bool remove(const Row& row);
    // The row with this key, if any.
    template <class Row, class Key>
    std::optional<Row> get(const Key& key);
    // The row with this key; without one, switches to writes and adds make() unless
    // another session adds the row first, whose row then wins (add_if_absent). So the
    // first readers of a singleton row never add twins, and readers that find it never
    // take the write lock. The added row is stored at the caller's commit.
    template <class Row, class Key, class Make>
    Row get_or_add(const Key& key, Make make);

    template <class Row>
    Query<Row> query();

    // A statement built from declarations ("?" markers).
    ResultSet select(const SqlFragment& statement);
    // Reads run together, answered in order: in one round trip on PostgreSQL (sent
    // before any answer is read), one after another on SQLite. A failed one throws as
    // select() does.
    std::vector<ResultSet> select_together(const std::vector<SqlFragment>& statements);
    long long execute(const SqlFragment& statement);
    // A write of `table`'s rows built from its declaration: counted for that table
    // alone (committed_writes), where hand-written SQL counts for every table.
    long long execute_on(const TableInfo& table, const SqlFragment& statement);

    // Table rows from cells selected in declaration order.
    template <class Row>
    static Row row_from_cells(const std::vector<Value>& cells);

  private:
    template <class Row>
    bool insert(Row& row, bool unless_present);
    template <class Row>
    void update_by_key(Row& row, const std::vector<std::size_t>& columns);
    StatementCache& connection_in_transaction();
    // From the engine: waiting for one if this session waits, else one idle now.
    PooledConnection take_connection();
    // Throws std::logic_error in a read session: a write there is a programming error.
    void require_writable() const;
    void end_transaction(const char* sql);

    Engine* engine_;
    TransactionMode mode_;
    const Clock* clock_;
    bool waits_ = true;
    std::optional<PooledConnection> connection_;
    bool in_transaction_ = false;
    WrittenTables written_;
    std::vector<std::function<void()>> after_commit_;
};

// Runs `work` in order; a step that throws is logged and does not stop the rest.
void run_committed_work(std::vector<std::function<void()>> work);

template <class T>
std::optional<T> Session::scalar(const std::string& sql, const std::vector<Value>& params) {
    const ResultSet result = select(sql, params);
    if (result.rows.empty() || result.rows.front().empty()) return std::nullopt;
    return from_value<std::optional<T>>(result.rows.front().front(), "scalar result");
}

template <class Row>
Row Session::row_from_cells(const std::vector<Value>& cells) {
    const auto& table = Row::table();
    Row row{};
    for (std::size_t i = 0; i < table.columns().size(); ++i) table.access(i).set(row, cells.at(i));
    return row;
}

template <class Row>
void Session::add(Row& row) {
    insert(row, false);
}

template <class Row>
bool Session::add_if_absent(Row& row) {
    return insert(row, true);
}

template <class Row>
bool Session::insert(Row& row, bool unless_present) {
    require_writable();
    const auto& table = Row::table();
    const DateTime now = this->now();
    SqlFragment statement;
    std::vector<std::size_t> columns;
    std::optional<std::size_t> assigned;
    for (std::size_t i = 0; i < table.columns().size(); ++i) {
        const ColumnInfo& column = table.columns()[i];
        if (column.default_now) table.access(i).stamp(row, now, true);
        Value value = table.access(i).get(row);
        if (column.autoincrement && read_integer(value, column.name) == 0) {
            assigned = i;
            continue;
        }
        columns.push_back(i);
        statement.params.push_back(std::move(value));
    }
    statement.text = insert_sql(table.info(), columns, assigned, unless_present);
    if (!assigned) return execute_on(table.info(), statement) > 0;
    written_.note(table.name());
    const ResultSet result = select(statement);
    if (result.rows.empty()) return false;  // only when unless_present
    table.access(*assigned).set(row, result.rows.at(0).at(0));
    return true;
}

template <class Row>
void Session::update(Row& row) {
    std::vector<std::size_t> columns;
    for (std::size_t i = 0; i < Row::table().columns().size(); ++i)
        if (!Row::table().columns()[i].primary_key) columns.push_back(i);
    update_by_key(row, columns);
}

template <class Row, class... M>
void Session::update_columns(Row& row, M Row::*... members) {
    const auto& table = Row::table();
    std::vector<std::size_t> columns{table.index_of(members)...};
    for (std::size_t i = 0; i < table.columns().size(); ++i)
        if (table.columns()[i].stamped &&
            std::find(columns.begin(), columns.end(), i) == columns.end())
            columns.push_back(i);
    update_by_key(row, columns);
}

template <class Row>
void Session::update_by_key(Row& row, const std::vector<std::size_t>& columns) {
    const auto& table = Row::table();
    const DateTime now = this->now();
    SqlFragment statement{update_by_key_sql(table.info(), columns), {}};
    for (const std::size_t i : columns) {
        if (table.columns()[i].stamped) table.access(i).stamp(row, now, false);
        statement.params.push_back(table.access(i).get(row));
    }
    statement.params.push_back(table.access(table.key_index()).get(row));
    if (execute_on(table.info(), statement) == 0)
        throw DatabaseError("No row of " + table.name() + " has that key to update");
}

template <class Row>
bool Session::remove(const Row& row) {
    const auto& table = Row::table();
    return execute_on(table.info(), SqlFragment{delete_by_key_sql(table.info()),
                                                {table.access(table.key_index()).get(row)}}) > 0;
}

template <class Row, class Key>
std::optional<Row> Session::get(const Key& key) {
    const auto& table = Row::table();
    SelectParts parts;
    parts.conditions.push_back(
        {quote_identifier(table.info().primary_key().name) + " = ?", {to_value(key)}});
    const ResultSet result = select(select_rows_sql(table.info(), dialect(), parts));
    if (result.rows.empty()) return std::nullopt;
    return row_from_cells<Row>(result.rows.front());
}

template <class Row, class Key, class Make>
Row Session::get_or_add(const Key& key, Make make) {
    if (auto row = get<Row>(key)) return *row;
    switch_mode(TransactionMode::Write);
    Row row = make();
    if (add_if_absent(row)) return row;
    if (auto theirs = get<Row>(key)) return *theirs;
    throw DatabaseError("The row of " + Row::table().name() + " could be neither added nor read");
}

}  // namespace teskar::api::db

#include "app/db/query.hpp"
