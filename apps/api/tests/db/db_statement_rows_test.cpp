#include <gtest/gtest.h>
#include <soci/soci.h>

#include <optional>
#include <string>
#include <vector>

#include "app/db/errors.hpp"
#include "app/db/statement.hpp"
#include "app/db/statement_cache.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"

// Rows are read through the drivers themselves; each cell must come out as SOCI's own
// row reading gave it before (the same kind and bytes), whatever the database holds.
namespace teskar::test {
namespace {

using api::db::Value;

std::string shown(const Value& cell) {
    if (api::db::is_null_value(cell)) return "null";
    if (const auto* number = std::get_if<std::int64_t>(&cell))
        return "integer " + std::to_string(*number);
    if (const auto* real = std::get_if<double>(&cell)) {
        char text[40];
        std::snprintf(text, sizeof text, "double %.17g", *real);
        return text;
    }
    if (const auto* text = std::get_if<std::string>(&cell))
        return "text '" + *text + "' (" + std::to_string(text->size()) + " bytes)";
    return "another kind";
}

std::vector<std::vector<std::string>> shown(const std::vector<std::vector<Value>>& rows) {
    std::vector<std::vector<std::string>> all;
    for (const auto& row : rows) {
        std::vector<std::string>& cells = all.emplace_back();
        for (const Value& cell : row) cells.push_back(shown(cell));
    }
    return all;
}

// The rows as SOCI's dynamic row reading types them: the reading the service used before.
std::vector<std::vector<Value>> soci_rows(soci::session& connection, const std::string& sql) {
    soci::row row;
    soci::statement statement = (connection.prepare << sql, soci::into(row));
    std::vector<std::vector<Value>> rows;
    for (bool got = statement.execute(true); got; got = statement.fetch()) {
        std::vector<Value>& cells = rows.emplace_back();
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (row.get_indicator(i) == soci::i_null) {
                cells.emplace_back();
                continue;
            }
            switch (row.get_properties(i).get_data_type()) {
                case soci::dt_integer:
                    cells.emplace_back(std::int64_t{row.get<int>(i)});
                    break;
                case soci::dt_long_long:
                    cells.emplace_back(std::int64_t{row.get<long long>(i)});
                    break;
                case soci::dt_double:
                    cells.emplace_back(row.get<double>(i));
                    break;
                default:
                    cells.emplace_back(row.get<std::string>(i));
                    break;
            }
        }
    }
    return rows;
}

class DbStatementRows : public BackendDatabaseTest<Schema::None> {
  protected:
    void SetUp() override {
        BackendDatabaseTest::SetUp();
        if (!database_) return;
        connection_.emplace(database_->engine().connect());
        run(sqlite() ? "CREATE TABLE cells (id INTEGER PRIMARY KEY, name VARCHAR(80), body TEXT, "
                       "amount FLOAT, flag BOOLEAN, at DATETIME, doc JSON)"
                     : "CREATE TABLE cells (id integer PRIMARY KEY, name varchar(80), body text, "
                       "amount double precision, flag boolean, at timestamp without time zone, "
                       "doc json)");
        const std::string insert =
            "INSERT INTO cells (id, name, body, amount, flag, at, doc) VALUES (:id, :name, "
            ":body, :amount, :flag, :at, :doc)";
        api::db::run_command(
            statements(), insert,
            {Value{std::int64_t{1}}, Value{std::string("north gate")},
             Value{std::string(5000, 'y') + "\u00e9 \" \\ \n 😀"}, Value{1.5}, Value{true},
             Value{api::parse_datetime("2026-03-01 12:00:00.5").value()},
             Value{api::Json::array({"a@example.com"})}});
        api::db::run_command(
            statements(), insert,
            {Value{std::int64_t{2}}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}});
        api::db::run_command(
            statements(), insert,
            {Value{std::int64_t{3}}, Value{std::string("")}, Value{std::string("Grüße")},
             Value{-0.1}, Value{false}, Value{api::parse_datetime("0001-01-01 00:00:00").value()},
             Value{api::Json::object()}});
        if (!sqlite()) return;
        // What SQLite keeps when another program wrote the rows: numbers in text columns,
        // text in number columns, a blob, bad UTF-8 and a NUL inside a text.
        run("INSERT INTO cells VALUES (4, 42, 2.5, 'not a number', 'yes', '2026-03-01T10:00:00Z', "
            "5)");
        run("INSERT INTO cells VALUES (5, CAST(X'41FF42C3' AS TEXT), X'00FF10', '7.25', 2, "
            "'2026-03-01 09:15', '[ 1 , 2 ]')");
        run("INSERT INTO cells VALUES (6, CAST(X'410042' AS TEXT), 17, 3, 1.5, 20260301, "
            "CAST(X'E282' AS TEXT))");
    }

    bool sqlite() const { return GetParam() == Backend::Sqlite; }
    api::db::StatementCache& statements() { return connection_->statements(); }
    void run(const std::string& sql) { api::db::run_command(statements(), sql); }

    std::optional<api::db::PooledConnection> connection_;
};

TEST_P(DbStatementRows, EveryCellReadsAsSocisRowReadingGaveIt) {
    const std::vector<std::string> selects = {
        "SELECT id, name, body, amount, flag, doc FROM cells ORDER BY id",
        "SELECT CAST(at AS TEXT), CAST(doc AS TEXT) FROM cells ORDER BY id",
        // Expressions and aggregates: text on SQLite (no declared type), typed on PostgreSQL;
        // the first row's values are NULL here.
        "SELECT CAST(at AS TEXT), id * 2, amount / 2, name || '' FROM cells ORDER BY id = 2 "
        "DESC, id",
        "SELECT COUNT(*), MAX(amount), MIN(id), SUM(id) FROM cells",
        "SELECT id FROM cells WHERE id > 100",
    };
    for (const std::string& sql : selects) {
        const auto expected = shown(soci_rows(statements().connection(), sql));
        ASSERT_FALSE(expected.empty() && sql.find("100") == std::string::npos) << sql;
        EXPECT_EQ(shown(api::db::run_query(statements(), sql).rows), expected) << sql;
        // Once more on the kept statement, and once prepared for one run.
        EXPECT_EQ(shown(api::db::run_query(statements(), sql).rows), expected) << sql;
        EXPECT_EQ(shown(api::db::run_query(statements().connection(), sql).rows), expected) << sql;
    }
}

TEST_P(DbStatementRows, ParametersOfEveryKindSelectTheirRows) {
    const std::string sql =
        "SELECT id FROM cells WHERE id = :id OR name = :name OR amount = :amount OR flag = :flag "
        "OR body = :body ORDER BY id";
    struct Case {
        std::vector<Value> params;
        std::vector<std::int64_t> ids;
    };
    const std::vector<Case> cases = {
        {{Value{std::int64_t{2}}, Value{}, Value{}, Value{}, Value{}}, {2}},
        {{Value{}, Value{std::string("north gate")}, Value{}, Value{}, Value{}}, {1}},
        {{Value{}, Value{}, Value{-0.1}, Value{}, Value{}}, {3}},
        {{Value{}, Value{}, Value{}, Value{false}, Value{std::string("Grüße")}}, {3}},
        {{Value{}, Value{}, Value{}, Value{}, Value{}}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::int64_t> ids;
        for (const auto& row : api::db::run_query(statements(), sql, c.params).rows)
            ids.push_back(std::get<std::int64_t>(row.at(0)));
        EXPECT_EQ(ids, c.ids) << shown(c.params.front()) << ", " << shown(c.params[1]);
    }
    EXPECT_EQ(api::db::run_command(statements(), "UPDATE cells SET name = :name WHERE id <= :id",
                                   {Value{std::string("south")}, Value{std::int64_t{2}}}),
              2);
}

TEST_P(DbStatementRows, ADateTimeColumnReadsAsItsStoredText) {
    const auto rows = api::db::run_query(statements(), "SELECT at FROM cells WHERE id = 1").rows;
    ASSERT_EQ(rows.size(), 1u);
    // SOCI's reading dropped the fraction here ("2026-03-01 12:00:00").
    EXPECT_EQ(shown(rows[0][0]), shown(Value{std::string(sqlite() ? "2026-03-01 12:00:00.500000"
                                                                  : "2026-03-01 12:00:00.5")}));
    EXPECT_EQ(api::db::read_datetime(rows[0][0], "at"),
              api::parse_datetime("2026-03-01 12:00:00.5").value());
}

TEST_P(DbStatementRows, DriverErrorsKeepTheirKind) {
    EXPECT_THROW(
        api::db::run_command(statements(), "INSERT INTO cells (id, name) VALUES (:id, :name)",
                             {Value{std::int64_t{1}}, Value{std::string("again")}}),
        api::db::IntegrityError);
    EXPECT_THROW(api::db::run_query(statements(), "SELECT nothing FROM cells"),
                 api::db::DatabaseError);
    // The kept statement still runs after the failures.
    EXPECT_EQ(api::db::run_query(statements(), "SELECT id FROM cells WHERE id = :id",
                                 {Value{std::int64_t{3}}})
                  .rows.size(),
              1u);
}

// A result as compared here: its column names, then its rows as shown.
std::vector<std::vector<std::string>> shown(const api::db::ResultSet& result) {
    std::vector<std::vector<std::string>> all = shown(result.rows);
    all.insert(all.begin(), result.columns);
    return all;
}

// The number a COUNT(*) read (text on SQLite, as an expression is).
std::int64_t counted(const api::db::ResultSet& result) {
    return api::db::read_integer(result.rows.at(0).at(0), "count");
}

// Queries read together answer what each answers alone, in their order, whatever the
// group: one alone, one statement twice with other values, no rows, many rows.
TEST_P(DbStatementRows, QueriesReadTogetherAnswerAsEachAlone) {
    using api::db::QueryRun;
    const QueryRun by_id{"SELECT id, name, body, amount, flag, doc FROM cells WHERE id = :id",
                         {Value{std::int64_t{1}}}};
    const QueryRun by_other_id{by_id.sql, {Value{std::int64_t{3}}}};
    const QueryRun none{"SELECT id FROM cells WHERE id > :id", {Value{std::int64_t{100}}}};
    const QueryRun all{"SELECT CAST(at AS TEXT), id * 2, name FROM cells ORDER BY id", {}};
    const QueryRun count{"SELECT COUNT(*), MAX(amount) FROM cells", {}};
    const std::vector<std::vector<QueryRun>> groups = {
        {by_id}, {by_id, by_other_id}, {none, all, count}, {all, by_id, none, by_other_id, count}};
    for (const auto& group : groups) {
        std::vector<std::vector<std::vector<std::string>>> alone;
        for (const QueryRun& query : group)
            alone.push_back(shown(api::db::run_query(statements(), query.sql, query.params)));
        std::vector<std::vector<std::vector<std::string>>> together;
        for (const api::db::ResultSet& result : api::db::run_queries(statements(), group))
            together.push_back(shown(result));
        EXPECT_EQ(together, alone) << group.size() << " queries";
    }
}

// A query that fails while it runs, among others: the error names it, and the connection
// serves the next reads, alone and together (PostgreSQL: it has left its pipeline).
TEST_P(DbStatementRows, AQueryFailingAmongOthersLeavesTheConnectionReady) {
    using api::db::QueryRun;
    const QueryRun count{"SELECT COUNT(*) FROM cells", {}};
    // Fails at its run, not when prepared: an integer overflow, a division by zero.
    const QueryRun failing{sqlite() ? "SELECT abs(-9223372036854775808 + id - id) FROM cells"
                                    : "SELECT 1 / (id - id) FROM cells",
                           {}};
    for (const auto& group :
         {std::vector<QueryRun>{failing, count}, std::vector<QueryRun>{count, failing},
          std::vector<QueryRun>{count, failing, count}}) {
        try {
            api::db::run_queries(statements(), group);
            ADD_FAILURE() << "no error";
        } catch (const api::db::DatabaseError& error) {
            EXPECT_NE(std::string(error.what()).find("[SQL: " + failing.sql + "]"),
                      std::string::npos)
                << error.what();
        }
        EXPECT_EQ(counted(api::db::run_query(statements(), count.sql)), sqlite() ? 6 : 3);
        const auto again = api::db::run_queries(statements(), {count, count});
        ASSERT_EQ(again.size(), 2u);
        EXPECT_EQ(counted(again[1]), sqlite() ? 6 : 3);
    }
}

// Inside a transaction the queries see its writes, and reading them ends nothing: the
// rollback after them takes the writes back.
TEST_P(DbStatementRows, QueriesReadTogetherInATransactionLeaveItOpen) {
    const api::db::QueryRun count{"SELECT COUNT(*) FROM cells WHERE id >= :id",
                                  {Value{std::int64_t{10}}}};
    run("BEGIN");
    run("INSERT INTO cells (id) VALUES (10)");
    const auto read = api::db::run_queries(statements(), {count, count});
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(counted(read[1]), 1);
    run("ROLLBACK");
    EXPECT_EQ(counted(api::db::run_query(statements(), count.sql, count.params)), 0);
}

TESKAR_ON_BOTH_BACKENDS(Backends, DbStatementRows);

}  // namespace
}  // namespace teskar::test
