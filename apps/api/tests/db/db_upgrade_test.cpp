/*
 * Builds databases whose tables lack some of the current columns, indexes or tables, runs the
 * schema upgrade on them and checks what the models then read back. On SQLite the tests call
 * ensure_runtime_schema directly, which adds columns and corrects old values. On PostgreSQL that
 * call creates missing tables, while missing columns wait for the teskar-migrate command, run
 * through run_migrate. The older SQLite state comes from kOlderSchema followed by kOlderRows, and
 * the expected values further down are traced from those rows, so the rows and the expectations
 * must change together.
 */
#include <gtest/gtest.h>

#include "app/data_model/report_search_index.hpp"
#include "app/data_model/runtime_schema.hpp"
#include "app/data_model/tables.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/end_of_shift.hpp"
#include "app/models/gps.hpp"
#include "app/models/roster.hpp"
#include "support/db_schema_reader.hpp"
#include "support/db_test_database.hpp"
#include "support/maintenance_command.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {
namespace {

using namespace api;
using db::Session;

// Tables as an older desktop version created them: without the columns added since.
const char* const kOlderSchema[] = {
    R"(DROP TABLE dispatch_orders)",
    R"(CREATE TABLE dispatch_orders (
        dispatch_id VARCHAR(80) NOT NULL, created_at DATETIME NOT NULL, priority VARCHAR(30) NOT NULL,
        site VARCHAR(160) NOT NULL, location_area VARCHAR(255) NOT NULL, title VARCHAR(255) NOT NULL,
        instructions TEXT NOT NULL, assigned_to VARCHAR(80) NOT NULL, created_by VARCHAR(80) NOT NULL,
        status VARCHAR(40) NOT NULL, acknowledged_at DATETIME, en_route_at DATETIME, on_scene_at DATETIME,
        completed_at DATETIME, cancelled_at DATETIME, linked_report_id VARCHAR(80) NOT NULL,
        response_note TEXT NOT NULL, escalation_level VARCHAR(30) NOT NULL, escalation_reason TEXT NOT NULL,
        last_updated DATETIME NOT NULL, PRIMARY KEY (dispatch_id)))",
    R"(DROP TABLE gps_locations)",
    R"(CREATE TABLE gps_locations (
        username VARCHAR(80) NOT NULL, latitude FLOAT, longitude FLOAT, accuracy_meters FLOAT,
        captured_at DATETIME, received_at DATETIME NOT NULL, sharing_enabled BOOLEAN NOT NULL,
        device_state VARCHAR(40) NOT NULL, error_message TEXT NOT NULL, site VARCHAR(160) NOT NULL,
        officer_status VARCHAR(40) NOT NULL, current_dispatch_id VARCHAR(80) NOT NULL, PRIMARY KEY (username)))",
    R"(DROP TABLE posts)",
    R"(CREATE TABLE posts (
        post_id VARCHAR(80) NOT NULL, site VARCHAR(160) NOT NULL, post_name VARCHAR(160) NOT NULL,
        description TEXT NOT NULL, minimum_staff INTEGER NOT NULL, critical_post BOOLEAN NOT NULL,
        default_start VARCHAR(10), default_end VARCHAR(10), active BOOLEAN NOT NULL, PRIMARY KEY (post_id)))",
    R"(DROP TABLE shifts)",
    R"(CREATE TABLE shifts (
        shift_id VARCHAR(80) NOT NULL, start_at DATETIME NOT NULL, end_at DATETIME NOT NULL,
        username VARCHAR(80) NOT NULL, site VARCHAR(160) NOT NULL, post_id VARCHAR(80) NOT NULL,
        post_name VARCHAR(160) NOT NULL, shift_role VARCHAR(120) NOT NULL, status VARCHAR(40) NOT NULL,
        confirmation_at DATETIME, check_in_at DATETIME, check_out_at DATETIME, note TEXT NOT NULL,
        replacement_for VARCHAR(80) NOT NULL, call_off_reason TEXT NOT NULL, last_updated DATETIME NOT NULL,
        PRIMARY KEY (shift_id)))",
    R"(DROP TABLE end_of_shift_reports)",
    R"(CREATE TABLE end_of_shift_reports (
        shift_report_id VARCHAR(80) NOT NULL, shift_start DATETIME NOT NULL, shift_end DATETIME NOT NULL,
        dispatcher VARCHAR(80) NOT NULL, submitted_by VARCHAR(80), site_filter VARCHAR(160) NOT NULL,
        status VARCHAR(40) NOT NULL, narrative TEXT NOT NULL, handoff_notes TEXT NOT NULL,
        staffing_issues TEXT NOT NULL, follow_up_items TEXT NOT NULL, metrics JSON NOT NULL,
        order_snapshot JSON NOT NULL, roster_snapshot JSON NOT NULL, created_at DATETIME NOT NULL,
        PRIMARY KEY (shift_report_id)))",
};

// The inserts name no columns, so their values must follow the column order of kOlderSchema
// exactly. The rows differ on purpose: POST-1 has an empty start and a NULL end while POST-2 has
// both times, three shifts spell the same status three ways, and EOS-1 has an empty submitter
// while EOS-2 has one.
const char* const kOlderRows[] = {
    R"(INSERT INTO dispatch_orders VALUES ('DSP-1', '2024-05-01 08:00:00', 'Urgent', 'North', '', 'Gate alarm',
        '', 'bob', 'alice', 'New', NULL, NULL, NULL, NULL, NULL, '', '', 'None', '', '2024-05-01 08:00:00'))",
    R"(INSERT INTO gps_locations VALUES ('bob', 1.5, 2.5, NULL, NULL, '2024-05-01 08:00:00', 1, 'Sharing', '',
        'North', 'Available', ''))",
    R"(INSERT INTO posts VALUES ('POST-1', 'North', 'Gate', '', 1, 0, '', NULL, 1))",
    R"(INSERT INTO posts VALUES ('POST-2', 'North', 'Lobby', '', 2, 1, '07:00', '19:00', 1))",
    R"(INSERT INTO shifts VALUES ('SHF-1', '2024-05-01 08:00:00', '2024-05-01 16:00:00', 'bob', 'North', '', '', '',
        'Called Off', NULL, NULL, NULL, '', '', '', '2024-04-30 10:00:00.250000'))",
    R"(INSERT INTO shifts VALUES ('SHF-2', '2024-05-02 08:00:00', '2024-05-02 16:00:00', 'bob', 'North', '', '', '',
        'Call Off', NULL, NULL, NULL, '', '', '', '2024-04-30 11:00:00'))",
    R"(INSERT INTO shifts VALUES ('SHF-3', '2024-05-03 08:00:00', '2024-05-03 16:00:00', 'bob', 'North', '', '', '',
        'Call-Off', NULL, NULL, NULL, '', '', '', '2024-04-30 12:00:00'))",
    R"(INSERT INTO shifts VALUES ('SHF-4', '2024-05-04 08:00:00', '2024-05-04 16:00:00', 'bob', 'North', '', '', '',
        'Scheduled', NULL, NULL, NULL, '', '', '', '2024-04-30 13:00:00'))",
    R"(INSERT INTO end_of_shift_reports VALUES ('EOS-1', '2024-05-01 06:00:00', '2024-05-01 14:00:00', 'dana', '',
        '', 'Submitted', '', '', '', '', '{}', '[]', '[]', '2024-05-01 14:05:00'))",
    R"(INSERT INTO end_of_shift_reports VALUES ('EOS-2', '2024-05-02 06:00:00', '2024-05-02 14:00:00', 'dana',
        'erin', '', 'Submitted', '', '', '', '', '{}', '[]', '[]', '2024-05-02 14:05:00'))",
};

// The current schema is created first, then kOlderSchema drops five of its tables and creates them
// again in their older form, so the remaining tables are already current. The rows must come after
// that, because they fit only the older column lists.
void build_older_file(TestDatabase& database) {
    data_model::create_missing_tables(database.engine());
    Session s(database.engine());
    for (const char* statement : kOlderSchema) s.execute(statement);
    for (const char* statement : kOlderRows) s.execute(statement);
    s.commit();
}

TEST(DbUpgradeSqlite, AnOlderFileIsBroughtToTheCurrentColumns) {
    TestDatabase database(Backend::Sqlite);
    build_older_file(database);
    // The older posts table holds no time that a created_at could be taken from. Reading the clock
    // on both sides of the upgrade gives the range in which the filled value must lie.
    const DateTime before = utc_now();
    data_model::ensure_runtime_schema(database.engine());
    const DateTime after = utc_now();

    Session s(database.engine());
    for (const auto* table : {&DispatchOrder::table().info(), &GPSLocation::table().info(),
                              &EndOfShift::table().info()}) {
        // The listed columns come at the end, in their listed order, so the whole
        // declaration reads again.
        const auto columns = db::existing_columns(s, table->name);
        // Both name lists are sorted because added columns stand last in the stored table,
        // wherever the model declares them. A missing, extra or repeated column still makes the
        // lists differ.
        std::vector<std::string> declared;
        for (const auto& column : table->columns) declared.push_back(column.name);
        std::sort(declared.begin(), declared.end());
        auto stored = columns;
        std::sort(stored.begin(), stored.end());
        EXPECT_EQ(stored, declared) << table->name;
    }
    // The sorted comparison above cannot see order, so the last stored column is checked by
    // itself.
    EXPECT_EQ(db::existing_columns(s, "dispatch_orders").back(), "escalation_acknowledgement_note");

    // The older table had none of the declared indexes; the lists read them again.
    std::vector<std::string> declared_indexes;
    for (const auto& column : DispatchOrder::table().info().columns)
        if (column.index) declared_indexes.push_back(column.name);
    std::vector<std::string> stored_indexes;
    // SQLite backs a VARCHAR primary key such as dispatch_id with a unique index of its own, so
    // unique indexes are left out and the plain ones are compared with the columns flagged for an
    // index. Repeats are kept, so a second plain index on one column would fail the comparison.
    for (const StoredIndex& index : test::stored_indexes(s, "dispatch_orders"))
        if (!index.unique) stored_indexes.push_back(index.column);
    std::sort(declared_indexes.begin(), declared_indexes.end());
    std::sort(stored_indexes.begin(), stored_indexes.end());
    EXPECT_EQ(stored_indexes, declared_indexes);
    // Two empty lists would also compare equal, so this makes sure there was something to compare.
    EXPECT_FALSE(declared_indexes.empty());

    const auto order = s.get<DispatchOrder>("DSP-1");
    ASSERT_TRUE(order);
    // DSP-1 was stored with assigned_to 'bob' and created_by 'alice' and had no updated_by column.
    // Reading 'alice' shows that the new column is filled from the creator, not from the assignee.
    EXPECT_EQ(order->updated_by, "alice");
    EXPECT_EQ(order->email_recipients, Json::array());
    EXPECT_FALSE(order->escalated_at);

    EXPECT_EQ(s.get<GPSLocation>("bob")->source, "Browser");

    // 'Called Off' and 'Call Off' are rewritten to 'Call-Off'. SHF-3 already has that spelling and
    // SHF-4 has an unrelated status, so both must come through unchanged.
    const struct {
        const char* shift;
        const char* status;
    } statuses[] = {{"SHF-1", "Call-Off"},
                    {"SHF-2", "Call-Off"},
                    {"SHF-3", "Call-Off"},
                    {"SHF-4", "Scheduled"}};
    for (const auto& expected : statuses) {
        const auto shift = s.get<Shift>(expected.shift);
        ASSERT_TRUE(shift) << expected.shift;
        EXPECT_EQ(shift->status, expected.status) << expected.shift;
        // The older shifts table has no created_at, so it is filled from last_updated. SHF-1 was
        // stored with 10:00:00.250000, which makes the comparison cover a fraction of a second
        // too.
        EXPECT_EQ(shift->created_at, shift->last_updated) << expected.shift;
        // The older shifts table has no created_by to copy, so updated_by stays empty here, unlike
        // on the dispatch order.
        EXPECT_EQ(shift->updated_by, "");
    }

    const auto gate = s.get<Post>("POST-1");
    ASSERT_TRUE(gate);
    // An empty text and a NULL both count as a missing time: POST-1 had '' for its start and NULL
    // for its end. POST-2 below keeps its own 07:00 and 19:00.
    EXPECT_EQ(gate->default_start, "08:00");
    EXPECT_EQ(gate->default_end, "16:00");
    EXPECT_GE(gate->created_at, before);
    EXPECT_LE(gate->created_at, after);
    // Both times must be the same value, so two separate clock readings for one post could fail
    // here.
    EXPECT_EQ(gate->updated_at, gate->created_at);
    const auto lobby = s.get<Post>("POST-2");
    EXPECT_EQ(lobby->default_start, "07:00");
    EXPECT_EQ(lobby->default_end, "19:00");

    const auto empty_submitter = s.get<EndOfShift>("EOS-1");
    ASSERT_TRUE(empty_submitter);
    // An empty submitter is replaced by the dispatcher, 'dana'. EOS-2 has the same dispatcher but
    // names 'erin', who must be kept.
    EXPECT_EQ(empty_submitter->submitted_by, "dana");
    EXPECT_EQ(empty_submitter->email_status, "Not sent");
    EXPECT_EQ(empty_submitter->last_updated, empty_submitter->created_at);
    EXPECT_EQ(s.get<EndOfShift>("EOS-2")->submitted_by, "erin");
}

TEST(DbUpgradeSqlite, ASecondRunChangesNothing) {
    TestDatabase database(Backend::Sqlite);
    build_older_file(database);
    data_model::ensure_runtime_schema(database.engine());
    // The dump is taken inside a lambda so that its session is closed before the upgrade runs a
    // second time.
    const std::string first = [&] {
        Session s(database.engine());
        return sqlite_dump(s);
    }();
    data_model::ensure_runtime_schema(database.engine());
    Session s(database.engine());
    EXPECT_EQ(sqlite_dump(s), first);
    // Two dumps without rows would also be equal; finding this status shows that the dump includes
    // the stored shifts.
    EXPECT_NE(first.find("'Call-Off'"), std::string::npos);
}

TEST(DbUpgradeSqlite, AFreshFileGetsEveryTableAndNoCorrections) {
    TestDatabase database(Backend::Sqlite);
    data_model::ensure_runtime_schema(database.engine());
    Session s(database.engine());
    // The 24 tables of the data model and, on SQLite, the report search index's.
    EXPECT_EQ(db::existing_tables(s).size(),
              24u + data_model::report_search_tables(s.dialect()).size());
    // WAL mode is stored in the database file, while foreign_keys and busy_timeout belong to each
    // connection, so the next two checks read what this session's connection was given. The
    // timeout is in milliseconds, and a missing value counts as 0 and fails.
    EXPECT_EQ(s.scalar<std::string>("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(s.scalar<std::int64_t>("PRAGMA foreign_keys"), 0);
    EXPECT_GE(s.scalar<std::int64_t>("PRAGMA busy_timeout").value_or(0), 5000);
}

// Runs teskar-migrate in an empty folder with DATABASE_URL set; its status and output.
CommandResult run_migrate(const std::string& url) {
    TempDir folder;
    return run_maintenance_command("teskar-migrate", {{"DATABASE_URL", url}}, folder.path());
}

TEST(DbUpgradePostgresql, AMissingColumnStaysMissingUntilTheMigrationRuns) {
    TESKAR_REQUIRE_BACKEND(Backend::Postgresql);
    TestDatabase database(Backend::Postgresql);
    data_model::create_missing_tables(database.engine());
    {
        Session s(database.engine());
        s.execute("ALTER TABLE posts DROP COLUMN created_at");
        s.execute("ALTER TABLE shifts DROP COLUMN updated_by");
        s.execute("DROP TABLE audit_events");
        // The row goes in after created_at is dropped and leaves gaps for the migration to fill:
        // both default times and updated_by are empty, while created_by is 'alice'.
        s.execute(
            "INSERT INTO posts (post_id, site, post_name, description, minimum_staff, "
            "critical_post, "
            "default_start, default_end, active, created_by, updated_at, updated_by) VALUES "
            "('POST-1', 'North', 'Gate', '', 1, false, '', '', true, 'alice', '2024-05-01 "
            "08:00:00', '')");
        // PostgreSQL holds the locks of ALTER TABLE and DROP TABLE until the transaction ends, so
        // the calls below, on other connections, need this commit before they can use the tables.
        s.commit();
    }
    auto has_column = [&](const std::string& table, const std::string& column) {
        Session s(database.engine());
        const auto columns = db::existing_columns(s, table);
        return std::find(columns.begin(), columns.end(), column) != columns.end();
    };

    data_model::ensure_runtime_schema(database.engine());
    EXPECT_FALSE(has_column("posts", "created_at"));
    EXPECT_FALSE(has_column("shifts", "updated_by"));
    EXPECT_TRUE(has_column("audit_events", "id"));  // missing tables are still created

    const auto [status, output] = run_migrate(database.url());
    ASSERT_EQ(status, 0) << output;
    // The whole output must parse as one JSON document, so any extra line printed by the command
    // would fail the test.
    const Json summary = Json::parse(output);
    EXPECT_EQ(summary["dialect"], "postgresql");
    // Arrays compare in order, so posts must be reported before shifts, each entry as
    // table.column.
    EXPECT_EQ(summary["added_columns"], Json::parse(R"(["posts.created_at","shifts.updated_by"])"));
    EXPECT_TRUE(has_column("posts", "created_at"));
    EXPECT_TRUE(has_column("shifts", "updated_by"));

    Session s(database.engine());
    const auto post = s.get<Post>("POST-1");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->default_start, "08:00");
    EXPECT_EQ(post->updated_by, "alice");
    // Nothing in the row gives a creation time, so the check asks only for something later than a
    // default DateTime.
    EXPECT_GT(post->created_at, DateTime{});

    const auto [again, second_output] = run_migrate(database.url());
    ASSERT_EQ(again, 0) << second_output;
    // A second run succeeds and still reports the key, with an empty array.
    EXPECT_EQ(Json::parse(second_output)["added_columns"], Json::array());
}

TEST(DbUpgradeMigrate, ABadAddressFailsWithAReason) {
    const auto [status, output] = run_migrate("mysql://user:pw@localhost/db");
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find("DATABASE_URL"), std::string::npos) << output;
    // The message has to name the setting without repeating the password from the address; the @
    // that follows it there is part of the searched text.
    EXPECT_EQ(output.find("pw@"), std::string::npos) << output;
}

}  // namespace
}  // namespace teskar::test
