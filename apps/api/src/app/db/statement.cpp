#include "app/db/statement.hpp"

#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <cctype>
#include <ctime>
#include <deque>

#include "app/db/errors.hpp"
#include "app/db/statement_cache.hpp"

namespace teskar::api::db {
namespace {

// Storage for the bound values: the statement keeps references until it runs.
class Bindings {
  public:
    void bind(soci::statement& statement, const Value& value) {
        soci::indicator& indicator = indicators_.emplace_back(soci::i_ok);
        std::visit(
            [&](const auto& item) {
                using T = std::decay_t<decltype(item)>;
                if constexpr (std::is_same_v<T, std::monostate>) {
                    indicator = soci::i_null;
                    statement.exchange(soci::use(texts_.emplace_back(), indicator));
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    statement.exchange(soci::use(integers_.emplace_back(item), indicator));
                } else if constexpr (std::is_same_v<T, bool>) {
                    statement.exchange(soci::use(integers_.emplace_back(item ? 1 : 0), indicator));
                } else if constexpr (std::is_same_v<T, double>) {
                    statement.exchange(soci::use(doubles_.emplace_back(item), indicator));
                } else if constexpr (std::is_same_v<T, std::string>) {
                    statement.exchange(soci::use(texts_.emplace_back(item), indicator));
                } else if constexpr (std::is_same_v<T, DateTime>) {
                    statement.exchange(
                        soci::use(texts_.emplace_back(to_storage_text(item)), indicator));
                } else {
                    statement.exchange(soci::use(texts_.emplace_back(item.dump()), indicator));
                }
            },
            value);
    }

  private:
    std::deque<long long> integers_;
    std::deque<double> doubles_;
    std::deque<std::string> texts_;
    std::deque<soci::indicator> indicators_;
};

std::string tm_text(const std::tm& value) {
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &value);
    return buffer;
}

// The driver's cell as one of null, integer, double, text.
Value cell_at(const soci::row& row, std::size_t index) {
    if (row.get_indicator(index) == soci::i_null) return Value{};
    switch (row.get_properties(index).get_data_type()) {
        case soci::dt_string:
        case soci::dt_xml:
        case soci::dt_blob:
            return Value{row.get<std::string>(index)};
        case soci::dt_integer:
            return Value{static_cast<std::int64_t>(row.get<int>(index))};
        case soci::dt_long_long:
            return Value{static_cast<std::int64_t>(row.get<long long>(index))};
        case soci::dt_unsigned_long_long:
            return Value{static_cast<std::int64_t>(row.get<unsigned long long>(index))};
        case soci::dt_double:
            return Value{row.get<double>(index)};
        case soci::dt_date:
            return Value{tm_text(row.get<std::tm>(index))};
    }
    throw DatabaseError("Unsupported column type in result column " + std::to_string(index));
}

// Ends one run of a statement that may run again: the bindings made for this run go
// (they point into storage of the run), and an SQLite statement is reset so that it
// holds no snapshot or lock while it waits for the next run.
class RunEnd {
  public:
    RunEnd(soci::session& connection, soci::statement& statement)
        : statement_(statement), sqlite_(connection.get_backend_name() == "sqlite3") {}
    RunEnd(const RunEnd&) = delete;
    RunEnd& operator=(const RunEnd&) = delete;
    ~RunEnd() {
        statement_.bind_clean_up();
        if (!sqlite_) return;
        // The backend's type is not exported for dynamic_cast; the session names it.
        auto* backend = static_cast<soci::sqlite3_statement_backend*>(statement_.get_backend());
        if (backend && backend->stmt_) {
            sqlite_api::sqlite3_reset(backend->stmt_);
            sqlite_api::sqlite3_clear_bindings(backend->stmt_);
        }
    }

  private:
    soci::statement& statement_;
    bool sqlite_;
};

ResultSet query_prepared(soci::session& connection, soci::statement& statement,
                         const std::vector<Value>& params) {
    soci::row row;
    Bindings bindings;
    RunEnd end(connection, statement);
    statement.exchange(soci::into(row));
    for (const Value& param : params) bindings.bind(statement, param);
    statement.define_and_bind();
    ResultSet result;
    for (bool got = statement.execute(true); got; got = statement.fetch()) {
        if (result.columns.empty())
            for (std::size_t i = 0; i < row.size(); ++i)
                result.columns.push_back(row.get_properties(i).get_name());
        std::vector<Value>& cells = result.rows.emplace_back();
        cells.reserve(row.size());
        for (std::size_t i = 0; i < row.size(); ++i) cells.push_back(cell_at(row, i));
    }
    return result;
}

long long command_prepared(soci::session& connection, soci::statement& statement,
                           const std::vector<Value>& params) {
    Bindings bindings;
    RunEnd end(connection, statement);
    for (const Value& param : params) bindings.bind(statement, param);
    statement.define_and_bind();
    statement.execute(true);
    return statement.get_affected_rows();
}

bool is_schema_change(const std::string& sql) {
    std::size_t start = 0;
    while (start < sql.size() && std::isspace(static_cast<unsigned char>(sql[start]))) ++start;
    std::string word;
    for (std::size_t i = start; i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i]));
         ++i)
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i])));
    return word == "CREATE" || word == "ALTER" || word == "DROP";
}

// `run` on a statement prepared for this run only.
template <class Run>
auto run_once(soci::session& connection, const std::string& sql, Run run) {
    try {
        soci::statement statement(connection);
        statement.alloc();
        statement.prepare(sql);
        return run(connection, statement);
    } catch (...) {
        rethrow_as_database_error(sql);
    }
}

// `run` on the kept statement; DDL runs once and makes every kept statement stale.
template <class Run>
auto run_kept(StatementCache& statements, const std::string& sql, Run run) {
    if (is_schema_change(sql)) {
        auto result = run_once(statements.connection(), sql, run);
        note_schema_change();
        return result;
    }
    try {
        return run(statements.connection(), statements.prepared(sql));
    } catch (...) {
        rethrow_as_database_error(sql);
    }
}

}  // namespace

ResultSet run_query(soci::session& connection, const std::string& sql,
                    const std::vector<Value>& params) {
    return run_once(connection, sql, [&](soci::session& connection, soci::statement& statement) {
        return query_prepared(connection, statement, params);
    });
}

long long run_command(soci::session& connection, const std::string& sql,
                      const std::vector<Value>& params) {
    return run_once(connection, sql, [&](soci::session& connection, soci::statement& statement) {
        return command_prepared(connection, statement, params);
    });
}

ResultSet run_query(StatementCache& statements, const std::string& sql,
                    const std::vector<Value>& params) {
    return run_kept(statements, sql, [&](soci::session& connection, soci::statement& statement) {
        return query_prepared(connection, statement, params);
    });
}

long long run_command(StatementCache& statements, const std::string& sql,
                      const std::vector<Value>& params) {
    return run_kept(statements, sql, [&](soci::session& connection, soci::statement& statement) {
        return command_prepared(connection, statement, params);
    });
}

}  // namespace teskar::api::db
