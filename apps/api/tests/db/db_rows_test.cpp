/*
 * Writes model rows through a session into a real database and checks what comes back: defaults,
 * exact values, stored datetime text, stamped columns, query results, JSON and the raw cells of
 * the driver. The fixture supplies a database with all tables, and its helpers open sessions on it
 * or commit a user in a session of their own. Tests read rows back by key or by query, and go
 * around the models with plain SQL where the stored form itself matters. The parameterized tests
 * run on both backends, while the one for older datetime texts is for SQLite alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/db/row_json.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_all_models.hpp"
#include "support/db_test_database.hpp"

namespace teskar::test {
namespace {

using namespace api;
using db::Session;

// Dereferences the parse result unchecked, so it is meant for literals known to parse. The form
// with T and Z and the form with a space name the same UTC time, and tests compare one with the
// other.
DateTime at(const char* text) { return *parse_datetime(text); }

class DbRows : public BackendDatabaseTest<Schema::AllTables> {
  protected:
    Session session() { return Session(database_->engine()); }

    // Commits in its own session, so sessions opened later see the row. The returned user carries
    // the id and created_at that the insert wrote back, which callers compare with the stored row.
    User add_user(const std::string& name, const std::string& role, bool active = true) {
        Session s = session();
        User user{.username = name, .password_hash = "hash", .role = role, .active = active};
        s.add(user);
        s.commit();
        return user;
    }
};

TEST_P(DbRows, AUserWithOnlyItsRequiredValuesReadsBackWithTheDefaults) {
    // The two clock readings bracket both inserts, so the generated created_at can be checked by
    // range without knowing its exact value.
    const DateTime before = utc_now();
    User first = add_user("alice", "admin");
    User second = add_user("bob", "staff");
    const DateTime after = utc_now();
    EXPECT_GT(first.id, 0);
    EXPECT_GT(second.id, first.id);

    Session s = session();
    const auto stored = s.get<User>(first.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->username, "alice");
    EXPECT_EQ(stored->email, "");
    EXPECT_TRUE(stored->active);
    EXPECT_FALSE(stored->must_reset_password);
    EXPECT_FALSE(stored->receive_eos_email);
    EXPECT_GE(stored->created_at, before);
    EXPECT_LE(stored->created_at, after);
    EXPECT_EQ(stored->created_at, first.created_at);  // to the microsecond
    // A key that no row has gives an empty result and does not throw.
    EXPECT_FALSE(s.get<User>(9999));
}

// Only required values are set, so whatever else is read back comes from the defaults. JSON
// columns must come back as an empty array or object and not as null, and optional values must
// stay empty.
TEST_P(DbRows, RowsInsertedWithOnlyTheirKeysTakeTheOperationalDefaults) {
    Session s = session();
    DispatchOrder order{.dispatch_id = "DSP-1",
                        .site = "North",
                        .title = "Check gate",
                        .assigned_to = "bob",
                        .created_by = "alice"};
    EndOfShift summary{.shift_report_id = "EOS-1",
                       .shift_start = at("2025-03-01T06:00:00Z"),
                       .shift_end = at("2025-03-01T14:00:00Z"),
                       .dispatcher = "alice"};
    GPSLocation location{.username = "bob"};
    s.add(order);
    s.add(summary);
    s.add(location);
    s.commit();

    const auto stored_order = s.get<DispatchOrder>("DSP-1");
    ASSERT_TRUE(stored_order);
    EXPECT_EQ(stored_order->escalation_level, "None");
    EXPECT_EQ(stored_order->status, "New");
    EXPECT_EQ(stored_order->email_recipients, Json::array());
    EXPECT_FALSE(stored_order->acknowledged_at);

    const auto stored_summary = s.get<EndOfShift>(std::string("EOS-1"));
    ASSERT_TRUE(stored_summary);
    EXPECT_EQ(stored_summary->status, "Submitted");
    EXPECT_EQ(stored_summary->email_status, "Not sent");
    EXPECT_EQ(stored_summary->order_snapshot, Json::array());
    EXPECT_EQ(stored_summary->roster_snapshot, Json::array());
    EXPECT_EQ(stored_summary->metrics, Json::object());
    // The value was given with T and Z and is compared with the form without a zone, so a shift by
    // the local or server time zone would show here.
    EXPECT_EQ(stored_summary->shift_start, at("2025-03-01 06:00:00"));

    const auto stored_location = s.get<GPSLocation>("bob");
    ASSERT_TRUE(stored_location);
    // An unknown position stays empty. A default of 0 would be a real place on the map.
    EXPECT_FALSE(stored_location->latitude);
    EXPECT_FALSE(stored_location->longitude);
    EXPECT_EQ(stored_location->device_state, "Waiting");
}

// The values sit where conversions tend to lose something: the first and last microsecond of a
// second, quotes, a line break, non-ASCII text, and null and nested values inside JSON.
TEST_P(DbRows, EveryValueTypeSurvivesTheRoundTrip) {
    Session s = session();
    const Json metrics =
        Json::parse(R"({"orders":3,"by_site":{"Nörth":[1,2.5,null,true]},"note":"ü \"q\""})");
    EndOfShift summary{.shift_report_id = "EOS-RT",
                       .shift_start = at("2025-03-01 06:00:00.000001"),
                       .shift_end = at("2025-12-31 23:59:59.999999"),
                       .dispatcher = "alice",
                       .narrative = "Line one\nLine 'two' — ünïcode",
                       .metrics = metrics,
                       .reviewed_at = at("2025-03-01 14:00:00")};
    s.add(summary);
    // The longitude is the double next to -180, so writing it with 16 significant digits would
    // round it to -180. The accuracy of 1e-300 would become 0 in single precision.
    GPSHistory point{.username = "bob",
                     .latitude = 0.1,
                     .longitude = -179.99999999999997,
                     .accuracy_meters = 1e-300,
                     .heading_degrees = 359.123456789012};
    s.add(point);
    s.commit();

    const auto stored = s.get<EndOfShift>("EOS-RT");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->shift_start, summary.shift_start);
    EXPECT_EQ(stored->shift_end, summary.shift_end);
    EXPECT_EQ(stored->reviewed_at, summary.reviewed_at);
    EXPECT_EQ(stored->narrative, summary.narrative);
    EXPECT_EQ(stored->metrics, metrics);

    // The id was assigned by the database and written back into point by add, which is why the row
    // can be fetched by it.
    const auto position = s.get<GPSHistory>(point.id);
    ASSERT_TRUE(position);
    // Exact comparison is intended here: a tolerance would hide lost digits.
    EXPECT_EQ(position->latitude, 0.1);
    EXPECT_EQ(position->longitude, -179.99999999999997);
    EXPECT_EQ(position->accuracy_meters, 1e-300);
    EXPECT_EQ(position->heading_degrees, 359.123456789012);
    EXPECT_FALSE(position->speed_mps);
    EXPECT_FALSE(position->captured_at);
}

TEST_P(DbRows, DateTimesAreStoredAsNaiveUtcWithSixFractionDigits) {
    Session s = session();
    Shift shift{.shift_id = "SHF-1",
                .start_at = at("2025-03-01T14:05:09Z"),
                .end_at = at("2025-03-01T22:00:00.123456Z"),
                .username = "bob",
                .site = "North"};
    s.add(shift);
    s.commit();
    // The cast makes the database itself return text, so the check sees the stored form and not a
    // value that went through the model's datetime reader.
    const auto raw = s.select("SELECT CAST(start_at AS TEXT), CAST(end_at AS TEXT) FROM shifts");
    // SQLite returns the text as it was written, with all six digits. PostgreSQL formats its own
    // timestamp and drops a fraction of zero, so 14:05:09 comes back without one there.
    if (GetParam() == Backend::Sqlite) {
        EXPECT_EQ(db::read_text(raw.rows.at(0).at(0), "start"), "2025-03-01 14:05:09.000000");
        EXPECT_EQ(db::read_text(raw.rows.at(0).at(1), "end"), "2025-03-01 22:00:00.123456");
    } else {
        EXPECT_EQ(db::read_text(raw.rows.at(0).at(0), "start"), "2025-03-01 14:05:09");
        EXPECT_EQ(db::read_text(raw.rows.at(0).at(1), "end"), "2025-03-01 22:00:00.123456");
    }
    EXPECT_EQ(s.get<Shift>("SHF-1")->start_at, at("2025-03-01 14:05:09"));
}

// SQLite holds these datetimes as text, so a file can contain several spellings of the same time.
// Each of them must read as the same UTC value as the current form.
TEST(DbRowsSqlite, OlderStoredDateTimeFormsAreRead) {
    TestDatabase database(Backend::Sqlite, Schema::AllTables);
    const std::vector<std::pair<const char*, const char*>> forms{
        {"2025-03-01 14:05:09", "2025-03-01 14:05:09.000000"},
        {"2025-03-01T14:05:09", "2025-03-01 14:05:09.000000"},
        {"2025-03-01T14:05:09Z", "2025-03-01 14:05:09.000000"},
        {"2025-03-01T14:05:09.5Z", "2025-03-01 14:05:09.500000"},
        {"2025-03-01 14:05:09.123456", "2025-03-01 14:05:09.123456"},
    };
    Session s(database.engine());
    int n = 0;
    for (const auto& [stored, meant] : forms) {
        // The counter is raised before use, giving SHF-1 to SHF-5, so each form gets a row with
        // its own key.
        const std::string key = "SHF-" + std::to_string(++n);
        // Inserted by hand because add would write the current form. The values carry no names and
        // follow the order of the placeholders: the key, then the same text for start_at, end_at,
        // created_at and last_updated.
        s.execute(
            "INSERT INTO shifts (shift_id, start_at, end_at, username, site, post_id, post_name, "
            "shift_role, status, note, replacement_for, call_off_reason, created_at, created_by, "
            "last_updated, updated_by) VALUES (:id, :start, :start2, 'bob', 'North', '', '', '', "
            "'Scheduled', '', '', '', :c, '', :u, '')",
            {db::Value{key}, db::Value{std::string(stored)}, db::Value{std::string(stored)},
             db::Value{std::string(stored)}, db::Value{std::string(stored)}});
        const auto shift = s.get<Shift>(key);
        ASSERT_TRUE(shift) << stored;
        // Writing the value back out brings it to six digits, so ".5" must turn into ".500000":
        // the digits are a fraction of a second and not a number of microseconds.
        EXPECT_EQ(to_storage_text(shift->start_at), meant) << stored;
    }
}

TEST_P(DbRows, UpdateRefreshesStampedColumnsAndRemoveDeletes) {
    // The session takes its time from this clock, so stamps can be compared exactly. The clock is
    // declared first and therefore outlives the session, which still sees it after it is advanced.
    SettableClock clock(at("2026-03-02T08:00:00Z"));
    Session s(database_->engine(), db::TransactionMode::Write, clock);
    Post post{.post_id = "POST-1", .site = "North", .post_name = "Gate"};
    s.add(post);
    s.commit();
    const DateTime created = post.created_at;
    EXPECT_EQ(created, at("2026-03-02T08:00:00Z"));
    EXPECT_EQ(post.updated_at, created);  // one insert, one time

    // Five minutes later the update must move updated_at by exactly 300 seconds and leave
    // created_at as it was. The new stamp is also written back into post.
    clock.advance(std::chrono::minutes(5));
    post.description = "Main gate";
    s.update(post);
    s.commit();

    const auto stored = s.get<Post>("POST-1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->description, "Main gate");
    EXPECT_EQ(stored->created_at, created);
    EXPECT_EQ(stored->updated_at.seconds_since(created), 300.0);
    EXPECT_EQ(stored->updated_at, post.updated_at);

    Post missing{.post_id = "POST-404", .site = "North", .post_name = "None"};
    // Updating a row that does not exist is an error, while removing one merely answers false. The
    // session must stay usable after the throw, since the remove and commit below run on it.
    EXPECT_THROW(s.update(missing), db::DatabaseError);
    EXPECT_FALSE(s.remove(missing));
    EXPECT_TRUE(s.remove(post));
    s.commit();
    EXPECT_FALSE(s.get<Post>("POST-1"));
}

TEST_P(DbRows, QueryConditionsSelectTheExpectedRows) {
    // The order of these inserts matters: the ids run from 1 for alice to 6 for erin, and the lt,
    // le, gt and ge cases compare against those numbers. Bob's capital letter, carol being
    // inactive and the underscore in dave_x each serve a case below.
    add_user("alice", "admin");
    add_user("Bob", "staff");
    add_user("carol", "staff", false);
    add_user("dave_x", "manager");
    add_user("davey", "manager");
    {
        Session s = session();
        User with_email{.username = "erin",
                        .email = "erin@example.org",
                        .password_hash = "h",
                        .role = "client"};
        s.add(with_email);
        s.commit();
    }
    using db::Condition;
    struct Case {
        const char* what;
        Condition<User> condition;
        std::vector<std::string> expected;  // by id
    };
    // The near misses carry the meaning. "v_y" would match the "vey" in davey if the underscore
    // were a wildcard, so it must find nothing. An empty list matches no row instead of producing
    // broken SQL, and the text with quotes must be compared as a plain value, or its OR would
    // select everyone. In "and of or", losing the parentheses would let the admin condition stand
    // alone.
    const std::vector<Case> cases{
        {"eq", db::eq(&User::role, "staff"), {"Bob", "carol"}},
        {"ne", db::ne(&User::role, "staff"), {"alice", "dave_x", "davey", "erin"}},
        {"lt", db::lt(&User::id, 3), {"alice", "Bob"}},
        {"le", db::le(&User::id, 3), {"alice", "Bob", "carol"}},
        {"gt", db::gt(&User::id, 4), {"davey", "erin"}},
        {"ge", db::ge(&User::id, 5), {"davey", "erin"}},
        {"boolean", db::eq(&User::active, false), {"carol"}},
        {"in", db::in(&User::username, {"alice", "erin", "nobody"}), {"alice", "erin"}},
        {"empty in", db::in(&User::username, {}), {}},
        {"folded_eq", db::folded_eq(&User::username, "BOB"), {"Bob"}},
        {"contains ignores case", db::contains(&User::username, "E_X"), {"dave_x"}},
        {"contains treats _ literally", db::contains(&User::username, "v_y"), {}},
        {"like", db::like(&User::username, "dav%"), {"dave_x", "davey"}},
        {"and", db::eq(&User::role, "staff") && db::eq(&User::active, true), {"Bob"}},
        {"or", db::eq(&User::role, "admin") || db::eq(&User::role, "client"), {"alice", "erin"}},
        {"and of or",
         (db::eq(&User::role, "admin") || db::eq(&User::role, "staff")) &&
             db::ne(&User::username, "Bob"),
         {"alice", "carol"}},
        {"value with quote", db::eq(&User::username, "x' OR '1'='1"), {}},
    };
    Session s = session();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> names;
        // Without an order the database may return rows in any sequence, so sorting by id is what
        // makes the comparison with the expected list reliable.
        for (const User& user : s.query<User>().where(c.condition).order_by(&User::id).all())
            names.push_back(user.username);
        EXPECT_EQ(names, c.expected);
        // The count is a separate query with the same condition and must agree with the rows that
        // were fetched.
        EXPECT_EQ(s.query<User>().where(c.condition).count(),
                  static_cast<std::int64_t>(c.expected.size()));
    }
}

TEST_P(DbRows, QueryOrderLimitOffsetFirstAndRemoveAll) {
    Session s = session();
    // Row i has latitude i and arrives i seconds after 10:00:00. Even rows belong to amy and odd
    // ones to bob, so the latitude alone identifies a row in the checks below.
    for (int i = 0; i < 6; ++i) {
        GPSHistory point{.username = i % 2 ? "bob" : "amy",
                         .latitude = double(i),
                         .longitude = 1,
                         .received_at = at("2025-03-01 10:00:00").plus_seconds(i)};
        s.add(point);
    }
    s.commit();
    auto latitudes = [](const std::vector<GPSHistory>& rows) {
        std::vector<double> values;
        for (const auto& row : rows) values.push_back(row.latitude);
        return values;
    };
    EXPECT_EQ(
        latitudes(
            s.query<GPSHistory>().order_by(&GPSHistory::received_at, db::Desc).limit(2).all()),
        (std::vector<double>{5, 4}));
    // SQLite accepts OFFSET only after a LIMIT, so an offset without a limit is a case of its own.
    // Skipping four of the six rows leaves latitudes 4 and 5.
    EXPECT_EQ(latitudes(s.query<GPSHistory>().order_by(&GPSHistory::id).offset(4).all()),
              (std::vector<double>{4, 5}));
    // The first order_by is the main key and the second breaks ties: amy's 4, 2, 0 come before
    // bob's 5, 3, 1. Skipping one and taking two gives 2 and 0.
    EXPECT_EQ(latitudes(s.query<GPSHistory>()
                            .order_by(&GPSHistory::username, db::Asc)
                            .order_by(&GPSHistory::latitude, db::Desc)
                            .limit(2)
                            .offset(1)
                            .all()),
              (std::vector<double>{2, 0}));
    const auto first_bob = s.query<GPSHistory>()
                               .where(db::eq(&GPSHistory::username, "bob"))
                               .order_by(&GPSHistory::id)
                               .first();
    ASSERT_TRUE(first_bob);
    EXPECT_EQ(first_bob->latitude, 1);
    EXPECT_FALSE(s.query<GPSHistory>().where(db::eq(&GPSHistory::username, "zed")).first());

    // The bound is exclusive, so the rows at seconds 0, 1 and 2 go and the one at second 3 stays.
    // remove_all answers how many rows it deleted.
    EXPECT_EQ(s.query<GPSHistory>()
                  .where(db::lt(&GPSHistory::received_at, at("2025-03-01 10:00:03")))
                  .remove_all(),
              3);
    EXPECT_EQ(s.query<GPSHistory>().count(), 3);
    EXPECT_EQ(s.query<GPSHistory>().where(db::is_null(&GPSHistory::captured_at)).count(), 3);
    EXPECT_EQ(s.query<GPSHistory>().where(db::not_null(&GPSHistory::captured_at)).count(), 0);
    // Comparing with an empty optional has to find the null rows. A plain "= NULL" in SQL is never
    // true and would count 0 here.
    EXPECT_EQ(s.query<GPSHistory>()
                  .where(db::eq(&GPSHistory::captured_at, std::optional<DateTime>{}))
                  .count(),
              3);
}

TEST_P(DbRows, RowToJsonNamesEveryColumnInOrder) {
    Report report{.report_id = "RPT-1",
                  .site = "North",
                  .risk = 2.5,
                  .due_date = at("2025-04-01 09:00:00"),
                  .image_names = Json::array({"a.png"})};
    Session s = session();
    s.add(report);
    s.commit();
    const Json json = db::row_to_json(*s.get<Report>("RPT-1"));
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    std::vector<std::string> columns;
    for (const auto& column : Report::table().columns()) columns.push_back(column.name);
    // Comparing the lists as vectors pins the order of the keys as well as their names.
    EXPECT_EQ(keys, columns);
    EXPECT_EQ(json["report_id"], "RPT-1");
    EXPECT_EQ(json["risk"], 2.5);
    // An unset value keeps its key with null and is not left out of the object.
    EXPECT_TRUE(json["occurred_at"].is_null());
    // The text has six fraction digits on both backends because it is made from the model's value
    // and not from the database's own formatting.
    EXPECT_EQ(json["due_date"], "2025-04-01 09:00:00.000000");
    EXPECT_EQ(json["image_names"], Json::array({"a.png"}));
    EXPECT_EQ(json["follow_up_required"], false);
}

// The readers rely on what the driver hands back for each column type; this pins it.
TEST_P(DbRows, TheDriverHandsBackEachColumnTypeInAReadableForm) {
    Session s = session();
    Site site{.name = "North", .latitude = 1.5};
    s.add(site);
    EmailSettings settings{.report_recipients = Json::array({"a@example.org"})};
    s.add(settings);
    s.commit();
    // Cells are matched to columns by position, so this relies on the select listing the columns
    // in table order. A row with too few cells throws at cells.at.
    const auto check = [&](const auto& table, const std::vector<db::Value>& cells) {
        for (std::size_t i = 0; i < table.columns().size(); ++i) {
            const db::ColumnInfo& column = table.columns()[i];
            const db::Value& cell = cells.at(i);
            SCOPED_TRACE(table.name() + "." + column.name);
            // A null cell carries no type to check, so all that can be asked is that the column
            // allows null.
            if (db::is_null_value(cell)) {
                EXPECT_TRUE(column.nullable);
                continue;
            }
            switch (column.type.kind) {
                case db::ColumnKind::Integer:
                // Booleans must arrive as integers on both backends, PostgreSQL's own boolean type
                // included.
                case db::ColumnKind::Boolean:
                    EXPECT_TRUE(std::holds_alternative<std::int64_t>(cell));
                    break;
                case db::ColumnKind::Float:
                    EXPECT_TRUE(std::holds_alternative<double>(cell));
                    break;
                // Whatever is not a number or boolean must arrive as text, the JSON list of
                // recipients among them. Parsing it is left to the readers.
                default:
                    EXPECT_TRUE(std::holds_alternative<std::string>(cell));
            }
        }
    };
    // The empty condition selects the whole table, which holds just the row added above. The
    // result is a temporary that lives until the call ends, so check can take its cells by
    // reference.
    check(Site::table(),
          s.select(db::select_rows_sql(Site::table().info(), s.dialect(), {})).rows.at(0));
    check(EmailSettings::table(),
          s.select(db::select_rows_sql(EmailSettings::table().info(), s.dialect(), {})).rows.at(0));
}

TESKAR_ON_BOTH_BACKENDS(Backends, DbRows);

}  // namespace
}  // namespace teskar::test
