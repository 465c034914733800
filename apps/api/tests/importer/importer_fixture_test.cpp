/*
 * Imports a complete legacy folder with the real command and compares what lands in the database
 * and the evidence store, field by field, with fixed expectations. The fixture copies the folder,
 * runs the importer and notes the time before and after, so that values filled in with the current
 * time can be checked against that span. One test checks a first import through a helper for each
 * group of tables. Another imports the same folder again and expects no new rows, files or
 * password hashes. The last starts two imports at once and expects the result of a single one.
 */
#include <gtest/gtest.h>

#include <future>
#include <regex>

#include "app/data_model/tables.hpp"
#include "app/db/query.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "app/security/passwords.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_all_models.hpp"
#include "support/db_test_database.hpp"
#include "support/legacy_import.hpp"
#include "support/temp_dir.hpp"

// The legacy installation fixture imported by the real teskar-importer into a fresh
// database: the summary, every file's rows, the evidence, and a second run.
namespace teskar::test {
namespace {

namespace fs = std::filesystem;
using namespace api;
using Texts = std::vector<std::string>;

// Dereferences the parse result without a check, so it is only for literals that parse_datetime
// accepts. A bare date such as 2024-03-08 is among them.
DateTime at(const char* text) { return *parse_datetime(text); }

// Compared with the output character by character, so spacing, key order and the final line break
// all count. The numbers can exceed the rows stored: reports is 6 while four reports are kept, and
// shifts is 4 while three are kept. other_email_deliveries joins two tables, one dispatch mail and
// one end-of-shift mail.
const char* const kFirstSummary = R"({
  "status": "complete",
  "source": "SOURCE",
  "counts": {
    "users": 5,
    "sites": 5,
    "reports": 6,
    "evidence": 4,
    "report_audit": 2,
    "email_deliveries": 2,
    "dispatch": 3,
    "dispatch_audit": 2,
    "officer_status": 4,
    "gps": 3,
    "gps_history": 2,
    "posts": 3,
    "shifts": 4,
    "categories": 4,
    "end_of_shift": 2,
    "other_email_deliveries": 2
  }
}
)";

// Keyed rows and overwritten rows are counted again; nothing is added or copied.
const char* const kSecondSummary = R"({
  "status": "complete",
  "source": "SOURCE",
  "counts": {
    "users": 5,
    "sites": 5,
    "reports": 6,
    "evidence": 0,
    "report_audit": 0,
    "email_deliveries": 0,
    "dispatch": 3,
    "dispatch_audit": 0,
    "officer_status": 4,
    "gps": 3,
    "gps_history": 0,
    "posts": 3,
    "shifts": 4,
    "categories": 0,
    "end_of_shift": 0,
    "other_email_deliveries": 0
  }
}
)";

// Starts without tables, so a first import also has to create them. Only the test with two runs at
// once creates them beforehand.
class ImporterFixture : public BackendDatabaseTest<Schema::None> {
  protected:
    void SetUp() override {
        BackendDatabaseTest::SetUp();
        // The base SetUp provides database_. Without one there is nothing to import into, so the
        // legacy folder is not prepared and source_ stays empty.
        if (!database_) return;
        // A folder name outside ASCII shows the summary's escapes.
        source_ = temp_ / "sauvegarde \xC3\xA9t\xC3\xA9";
        copy_legacy_fixture(source_);
        // The importer's working folder is made here once, and both runs of the second test use
        // it. The store folder is not made, so the importer has to create it.
        fs::create_directories(temp_ / "work");
    }

    // Brackets the run with two clock readings. Each call overwrites them, so expect_now speaks of
    // the latest import only, and rows from a first run must be checked before a second one
    // starts.
    CommandStreams import() {
        before_ = utc_now();
        CommandStreams result =
            run_importer({database_->url(), temp_ / "store", temp_ / "work"}, source_);
        after_ = utc_now();
        return result;
    }
    // Puts the path into the expected text as the summary prints it, with each accented letter as
    // a six-character JSON escape. The doubled backslash keeps the escape as text in C++, and
    // std::regex_replace leaves backslashes in the replacement alone, as only the dollar sign is
    // special there.
    std::string summary(const char* pattern) const {
        const std::string escaped = (temp_.path() / "sauvegarde \\u00e9t\\u00e9").string();
        return std::regex_replace(pattern, std::regex("SOURCE"), escaped);
    }
    db::Session session() { return db::Session(database_->engine()); }
    // Reads a whole table in a new session, so the checks see what was committed and not objects
    // cached by an earlier session. The sort column matters: the helpers address rows by position.
    template <class Row, class M>
    std::vector<Row> rows(M Row::*order) {
        db::Session s = session();
        return s.query<Row>().order_by(order).all();
    }
    // Both ends are included, since a coarse clock can give the same reading before, during and
    // after a short run.
    void expect_now(const DateTime& value) const {
        EXPECT_GE(value, before_);
        EXPECT_LE(value, after_);
    }

    // These helpers only read, so their order does not matter, but they expect the state after a
    // first import. An ASSERT in one of them leaves that helper alone; the others still run and
    // report their own differences.
    void expect_users();
    void expect_reports_and_evidence();
    void expect_logs();
    void expect_dispatch_orders();
    void expect_field_rows();
    void expect_roster();
    void expect_settings_rows();
    void expect_end_of_shift_reports();

    TempDir temp_;
    fs::path source_;
    // Set by import(); until then expect_now has no span to compare with.
    DateTime before_, after_;
};

void ImporterFixture::expect_users() {
    const auto users = rows(&User::id);
    // The size is asserted before any row is indexed, here and in the other helpers: with fewer
    // rows the loops below would read past the end. Five users are counted in the summary and four
    // are stored.
    ASSERT_EQ(users.size(), 4u);
    struct Expected {
        const char* username;
        const char* email;
        const char* role;
        bool receive_eos_email;
    };
    const Expected expected[] = {{"alice", "alice@example.org", "supervisor", true},
                                 {"bob", "", "staff", false},
                                 {"carla", "carla@example.org", "regional lead", false},
                                 {"dina", "dina@example.org", "staff", false}};
    for (std::size_t i = 0; i < users.size(); ++i) {
        SCOPED_TRACE(expected[i].username);
        EXPECT_EQ(users[i].username, expected[i].username);
        EXPECT_EQ(users[i].email, expected[i].email);
        EXPECT_EQ(users[i].role, expected[i].role);
        EXPECT_EQ(users[i].receive_eos_email, expected[i].receive_eos_email);
        EXPECT_TRUE(users[i].active);
        EXPECT_TRUE(users[i].must_reset_password);
        // The hashes differ between users who share this password, so there is no fixed text to
        // compare with. Verifying shows that each user can sign in with the import password, and
        // must_reset_password above shows that it is not meant to last.
        EXPECT_TRUE(verify_password(kImportPassword, users[i].password_hash));
        expect_now(users[i].created_at);
    }
    // Each user has a hash of its own.
    EXPECT_NE(users[0].password_hash, users[1].password_hash);

    // Sorted by name while the users are sorted by id. The two lists can be compared by position
    // because the fixture's names come in alphabetical order: alice, bob, carla, dina. A new user
    // out of that order would break the pairing.
    const auto preferences = rows(&UserPreference::username);
    ASSERT_EQ(preferences.size(), 4u);
    // Each pair is a theme and a language, in the order of the names above.
    const std::pair<const char*, const char*> themes[] = {
        {"day", "fr"}, {"system", "en"}, {"night", "en"}, {"night", "en"}};
    for (std::size_t i = 0; i < preferences.size(); ++i) {
        SCOPED_TRACE(preferences[i].username);
        EXPECT_EQ(preferences[i].username, users[i].username);
        EXPECT_EQ(preferences[i].theme, themes[i].first);
        EXPECT_EQ(preferences[i].language, themes[i].second);
        EXPECT_EQ(preferences[i].timezone, "America/New_York");
        EXPECT_FALSE(preferences[i].compact_mode);
    }

    const auto sites = rows(&Site::id);
    // The summary counts five sites, yet two rows remain, in the order North Gate, Harbour Depot.
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[0].name, "North Gate");
    EXPECT_EQ(sites[1].name, "Harbour Depot");
    EXPECT_EQ(sites[1].geofence_radius_m, 500);
    EXPECT_TRUE(sites[1].active);
    EXPECT_FALSE(sites[1].latitude);
}

void ImporterFixture::expect_reports_and_evidence() {
    const auto reports = rows(&Report::report_id);
    // Sorted by the text of the id. RPT-1003 is absent because the file writes it with a blank
    // inside, "RPT 1003", and such a row is skipped, so position 2 holds RPT-1004.
    ASSERT_EQ(reports.size(), 4u);
    const Report& first = reports[0];
    EXPECT_EQ(first.report_id, "RPT-1001");
    EXPECT_EQ(first.occurred_at, at("2024-03-01 14:05:09"));
    EXPECT_EQ(first.submitted_at, at("2024-03-01 14:30"));
    EXPECT_EQ(first.site, "North Gate");
    EXPECT_EQ(first.location_area, "Gate 1");
    EXPECT_EQ(first.category, "Safety");
    EXPECT_EQ(first.subcategory, "Hazard");
    EXPECT_EQ(first.sop, "Secure the area");
    EXPECT_DOUBLE_EQ(first.risk, 3.5);
    EXPECT_EQ(first.comments, "Gate left open, \"again\"\nSecond line");
    EXPECT_EQ(first.actions_taken, "Closed the gate");
    EXPECT_EQ(first.people_involved, "Two visitors");
    EXPECT_EQ(first.notifications, "Supervisor");
    EXPECT_EQ(first.external_reference, "EXT-77");
    EXPECT_EQ(first.submitted_by, "alice");
    EXPECT_EQ(first.status, "Open");
    EXPECT_EQ(first.assigned_to, "bob");
    EXPECT_EQ(first.due_date, at("2024-03-08"));
    EXPECT_TRUE(first.follow_up_required);
    EXPECT_EQ(first.email_recipients, Json({"ops@example.org", "lead@example.org"}));
    EXPECT_EQ(first.image_names, Json({"gate 1.jpg", "front.png", "statement.pdf"}));
    EXPECT_EQ(first.last_updated, at("2024-03-02 07:00"));  // +02:00 applied

    const Report& second = reports[1];
    EXPECT_EQ(second.report_id, "RPT-1002");
    EXPECT_FALSE(second.occurred_at);
    // A submission time falls back to the time of the run, while the time of the event just above
    // stays empty: the importer does not invent when something happened.
    expect_now(second.submitted_at);
    EXPECT_EQ(second.site, "Harbour Depot");
    EXPECT_DOUBLE_EQ(second.risk, 1.0);
    EXPECT_EQ(second.status, "Escalated");
    EXPECT_FALSE(second.due_date);
    EXPECT_FALSE(second.follow_up_required);
    EXPECT_EQ(second.email_recipients, Json({"ops@example.org", "night@example.org"}));
    // The names are kept as written, even missing.png, which gets no photo row below.
    EXPECT_EQ(second.image_names, Json({"night.JPG", "missing.png"}));
    expect_now(second.last_updated);

    const Report& fourth = reports[2];
    EXPECT_EQ(fourth.report_id, "RPT-1004");  // read trimmed
    // Fractions of a second must survive both the parser and the database column: the expected
    // time ends in 250 milliseconds.
    EXPECT_EQ(fourth.occurred_at, at("2024-03-04 06:30:00.250"));
    EXPECT_EQ(fourth.due_date, at("2024-03-09"));
    EXPECT_TRUE(fourth.follow_up_required);
    EXPECT_EQ(fourth.status, "Resolved");
    EXPECT_EQ(fourth.email_recipients, Json::array());

    const Report& short_row = reports[3];
    EXPECT_EQ(short_row.report_id, "RPT-1005");
    EXPECT_EQ(short_row.occurred_at, at("2024-03-05"));
    EXPECT_EQ(short_row.site, "");
    EXPECT_EQ(short_row.status, "Open");
    // A report without site text still gets a usable status and the lowest risk expected in this
    // fixture, 1.0, so that these fields are never blank.
    EXPECT_DOUBLE_EQ(short_row.risk, 1.0);

    const auto photos = rows(&ReportPhoto::id);
    // RPT-1001 names three files and RPT-1002 two. Of these five, missing.png is not stored, which
    // leaves four photos and the evidence count of 4 in the summary.
    ASSERT_EQ(photos.size(), 4u);
    struct Expected {
        const char* report_id;
        const char* name;
        const char* key_end;
        const char* type;
        const char* source;
    };
    // key_end is the stored form of the name: a blank becomes an underscore, so "gate 1.jpg" ends
    // as "_gate_1.jpg", while the letter case of night.JPG stays. The content type ignores that
    // case.
    const Expected expected[] = {
        {"RPT-1001", "gate 1.jpg", "_gate_1.jpg", "image/jpeg", "uploads/gate 1.jpg"},
        {"RPT-1001", "front.png", "_front.png", "image/png", "images/front.png"},
        {"RPT-1001", "statement.pdf", "_statement.pdf", "application/pdf", "uploads/statement.pdf"},
        {"RPT-1002", "night.JPG", "_night.JPG", "image/jpeg", "uploads/night.JPG"},
    };
    Texts stored_files;
    for (std::size_t i = 0; i < photos.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(photos[i].report_id, expected[i].report_id);
        EXPECT_EQ(photos[i].original_name, expected[i].name);
        EXPECT_EQ(photos[i].content_type, expected[i].type);
        // The key cannot be known in advance, because twelve hexadecimal digits stand before the
        // name. Only its shape is checked: reports, the report id, the digits and the cleaned
        // name.
        EXPECT_TRUE(std::regex_match(photos[i].storage_key,
                                     std::regex("reports/" + std::string(expected[i].report_id) +
                                                "/[0-9a-f]{12}" + expected[i].key_end)))
            << photos[i].storage_key;
        expect_now(photos[i].uploaded_at);
        // Compares the contents, not just the presence of a file. It also shows which folder was
        // chosen: front.png has to equal the copy in images/, the others those in uploads/.
        EXPECT_EQ(read_file(temp_ / "store" / photos[i].storage_key),
                  read_file(source_ / expected[i].source));
        stored_files.push_back(photos[i].storage_key);
    }
    // The photos come in id order, but the lists are compared position by position, so the keys
    // must be sorted first. Their digits make the order differ from run to run.
    std::sort(stored_files.begin(), stored_files.end());
    EXPECT_EQ(files_below(temp_ / "store"), stored_files);  // nothing else, no .tmp
}

void ImporterFixture::expect_logs() {
    const auto events = rows(&AuditEvent::id);
    // Report and dispatch entries share this table and are told apart by entity_type. Two come
    // from each file, and the report entries were added first.
    ASSERT_EQ(events.size(), 4u);
    struct Expected {
        const char* type;
        const char* id;
        const char* time;
        const char* actor;
        const char* action;
        const char* field;
        const char* old_value;
        const char* new_value;
        const char* note;
    };
    // RPT-9999 is no imported report, yet its entry is kept: an audit line needs a well-formed id,
    // not an existing report. The line with "bad id!" is skipped instead, as the first test
    // checks.
    const Expected expected[] = {
        {"report", "RPT-1001", "2024-03-01 14:10", "alice", "Status changed", "status", "Open",
         "Escalated", ""},
        {"report", "RPT-9999", "2024-03-01 15:00", "bob", "Viewed", "", "", "",
         "Report of another site"},
        // Two equal lines of one file are both imported.
        {"dispatch", "DSP-2001", "2024-03-04 07:02", "dispatcher", "Status changed", "status",
         "New", "Acknowledged", ""},
        {"dispatch", "DSP-2001", "2024-03-04 07:02", "dispatcher", "Status changed", "status",
         "New", "Acknowledged", ""},
    };
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].entity_type, expected[i].type);
        EXPECT_EQ(events[i].entity_id, expected[i].id);
        EXPECT_EQ(events[i].occurred_at, at(expected[i].time));
        EXPECT_EQ(events[i].actor, expected[i].actor);
        EXPECT_EQ(events[i].action, expected[i].action);
        EXPECT_EQ(events[i].field, expected[i].field);
        EXPECT_EQ(events[i].old_value, expected[i].old_value);
        EXPECT_EQ(events[i].new_value, expected[i].new_value);
        EXPECT_EQ(events[i].note, expected[i].note);
        // Expected as an empty object, not as null.
        EXPECT_EQ(events[i].metadata_json, Json::object());
    }

    const auto deliveries = rows(&EmailDelivery::id);
    // Deliveries of reports, dispatch orders and shift reports go to three tables. This one holds
    // two rows, and the next two hold one each.
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0].report_id, "RPT-1001");
    EXPECT_EQ(deliveries[0].created_at, at("2024-03-03 10:00"));
    EXPECT_EQ(deliveries[0].trigger_type, "Report closure");
    EXPECT_EQ(deliveries[0].initiated_by, "alice");
    EXPECT_EQ(deliveries[0].recipients, Json({"ops@example.org", "lead@example.org"}));
    EXPECT_EQ(deliveries[0].subject, "Report RPT-1001 closed");
    EXPECT_EQ(deliveries[0].status, "Sent");
    EXPECT_EQ(deliveries[0].attachment_names, Json({"RPT-1001.pdf"}));
    // Report deliveries keep empty trigger and status cells.
    EXPECT_EQ(deliveries[1].report_id, "RPT-1002");
    EXPECT_EQ(deliveries[1].trigger_type, "");
    EXPECT_EQ(deliveries[1].status, "");
    EXPECT_EQ(deliveries[1].error, "SMTP timeout");
    EXPECT_EQ(deliveries[1].attachment_names, Json::array());

    const auto dispatch_mail = rows(&DispatchEmailDelivery::id);
    ASSERT_EQ(dispatch_mail.size(), 1u);
    EXPECT_EQ(dispatch_mail[0].dispatch_id, "DSP-2001");
    EXPECT_EQ(dispatch_mail[0].created_at, at("2024-03-04 08:00"));
    // Here trigger and status carry general words, in contrast to the empty texts expected for the
    // delivery of RPT-1002 above. The two kinds of delivery follow different rules for these
    // fields.
    EXPECT_EQ(dispatch_mail[0].trigger_type, "Imported delivery");
    EXPECT_EQ(dispatch_mail[0].initiated_by, "dispatcher");
    EXPECT_EQ(dispatch_mail[0].recipients, Json({"d1@example.org"}));
    EXPECT_EQ(dispatch_mail[0].subject, "Dispatch DSP-2001 completed");
    EXPECT_EQ(dispatch_mail[0].status, "Imported");

    const auto shift_mail = rows(&EndOfShiftEmailDelivery::id);
    ASSERT_EQ(shift_mail.size(), 1u);
    EXPECT_EQ(shift_mail[0].shift_report_id, "EOS-3001");
    EXPECT_EQ(shift_mail[0].created_at, at("2024-03-05 07:00"));
    EXPECT_EQ(shift_mail[0].trigger_type, "End-of-shift submission");
    EXPECT_EQ(shift_mail[0].initiated_by, "dina");
    EXPECT_EQ(shift_mail[0].status, "Sent");
    EXPECT_EQ(shift_mail[0].attachment_names, Json({"EOS-3001.pdf"}));
}

void ImporterFixture::expect_dispatch_orders() {
    const auto orders = rows(&DispatchOrder::dispatch_id);
    // The summary counts three orders. The third, DSP/2003, has a slash in its id and is skipped.
    ASSERT_EQ(orders.size(), 2u);
    const DispatchOrder& done = orders[0];
    EXPECT_EQ(done.dispatch_id, "DSP-2001");
    EXPECT_EQ(done.created_at, at("2024-03-04 07:00"));
    EXPECT_EQ(done.priority, "Urgent");
    EXPECT_EQ(done.site, "North Gate");
    EXPECT_EQ(done.location_area, "Gate 1");
    EXPECT_EQ(done.title, "Open gate");
    EXPECT_EQ(done.instructions, "Check the gate");
    EXPECT_EQ(done.assigned_to, "alice");
    EXPECT_EQ(done.created_by, "dina");
    EXPECT_EQ(done.updated_by, "dina");  // no UpdatedBy column: the creator
    EXPECT_EQ(done.status, "Completed");
    // The four progress times must each land in a column of their own. They all differ in the
    // fixture, so two swapped columns would show here.
    EXPECT_EQ(done.acknowledged_at, at("2024-03-04 07:02"));
    EXPECT_EQ(done.en_route_at, at("2024-03-04 07:05"));
    EXPECT_EQ(done.on_scene_at, at("2024-03-04 07:15"));
    EXPECT_EQ(done.completed_at, at("2024-03-04 07:40"));
    EXPECT_FALSE(done.cancelled_at);
    EXPECT_EQ(done.linked_report_id, "RPT-1001");
    EXPECT_EQ(done.email_recipients, Json({"a@example.org", "b@example.org"}));
    EXPECT_EQ(done.response_note, "Gate closed");
    EXPECT_EQ(done.assignment_override_reason, "Nearest officer");
    EXPECT_EQ(done.escalation_level, "None");
    EXPECT_FALSE(done.escalated_at);
    // The same moment as completed_at, the last step of this order.
    EXPECT_EQ(done.last_updated, at("2024-03-04 07:40"));

    const DispatchOrder& moving = orders[1];
    // The second order has its creation and update times from the run, while its escalation times
    // keep their values from 2024. The fallback works field by field, not for the row as a whole.
    expect_now(moving.created_at);
    EXPECT_EQ(moving.priority, "Critical Plus");
    EXPECT_EQ(moving.status, "En Route");
    EXPECT_EQ(moving.escalation_level, "Watch");
    EXPECT_EQ(moving.escalation_reason, "Slow response");
    EXPECT_EQ(moving.escalated_at, at("2024-03-04 09:20"));
    EXPECT_EQ(moving.escalation_acknowledged_at, at("2024-03-04 09:25"));
    EXPECT_EQ(moving.escalation_acknowledged_by, "dina");
    EXPECT_EQ(moving.escalation_acknowledgement_note, "Seen");
    expect_now(moving.last_updated);
}

void ImporterFixture::expect_field_rows() {
    const auto statuses = rows(&OfficerStatus::username);
    ASSERT_EQ(statuses.size(), 2u);  // not the status of "ghost", who is no user
    EXPECT_EQ(statuses[0].username, "alice");
    EXPECT_EQ(statuses[0].status, "On Duty");
    EXPECT_EQ(statuses[0].site, "North Gate");
    EXPECT_EQ(statuses[0].post_assignment, "Main Entrance");
    EXPECT_EQ(statuses[0].current_dispatch_id, "DSP-2001");
    EXPECT_EQ(statuses[0].note, "Shift lead");
    expect_now(statuses[0].last_updated);
    EXPECT_EQ(statuses[1].username, "bob");
    EXPECT_EQ(statuses[1].status, "Off Duty");

    const auto positions = rows(&GPSLocation::username);
    // Positions are kept for "ghost" too, although the status of the same name is dropped above: a
    // position does not need a matching user.
    ASSERT_EQ(positions.size(), 3u);
    const GPSLocation& alice = positions[0];
    // An exact comparison of floating-point values. It holds only if the number read from the file
    // goes through either database without losing digits, so a column of lower precision would
    // fail here.
    EXPECT_EQ(alice.latitude, 40.7128);
    EXPECT_EQ(alice.longitude, -74.006);
    EXPECT_EQ(alice.accuracy_meters, 5.0);
    EXPECT_FALSE(alice.altitude_meters);
    EXPECT_EQ(alice.speed_mps, 1.5);
    // Text that is no number leaves the field empty. It does not drop the row, and it does not
    // become 0, which would be a valid heading to the north.
    EXPECT_FALSE(alice.heading_degrees);  // "abc"
    EXPECT_EQ(alice.captured_at, at("2024-03-04 07:00"));
    EXPECT_EQ(alice.received_at, at("2024-03-04 07:00:05"));
    EXPECT_TRUE(alice.sharing_enabled);
    EXPECT_EQ(alice.device_state, "Sharing");
    EXPECT_EQ(alice.site, "North Gate");
    EXPECT_EQ(alice.officer_status, "On Duty");
    EXPECT_EQ(alice.current_dispatch_id, "DSP-2001");
    EXPECT_EQ(alice.source, "Imported");
    const GPSLocation& bob = positions[1];
    EXPECT_FALSE(bob.latitude);
    // Without a position there is also no capture time, and it is not filled in. Only received_at
    // falls back to the time of the run.
    EXPECT_FALSE(bob.captured_at);
    expect_now(bob.received_at);
    EXPECT_FALSE(bob.sharing_enabled);
    EXPECT_EQ(bob.device_state, "Permission denied");
    EXPECT_EQ(bob.error_message, "User denied location");
    EXPECT_EQ(bob.officer_status, "");  // an empty cell stays empty
    EXPECT_EQ(bob.source, "Phone");
    EXPECT_EQ(positions[2].username, "ghost");
    EXPECT_EQ(positions[2].latitude, 1.0);

    const auto history = rows(&GPSHistory::id);
    // Sorted by id, so the rows stand in the order in which they were added, the older position of
    // alice first. Unlike the table of positions, history can hold several rows for a user.
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].username, "alice");
    EXPECT_EQ(history[0].latitude, 40.7128);
    EXPECT_EQ(history[0].longitude, -74.006);
    EXPECT_EQ(history[0].accuracy_meters, 5.0);
    EXPECT_FALSE(history[0].speed_mps);
    EXPECT_EQ(history[0].captured_at, at("2024-03-04 06:59"));
    EXPECT_EQ(history[0].received_at, at("2024-03-04 06:59:05"));
    EXPECT_EQ(history[0].site, "North Gate");
    EXPECT_EQ(history[0].officer_status, "On Duty");
    EXPECT_EQ(history[0].current_dispatch_id, "DSP-2001");
    EXPECT_EQ(history[0].source, "Phone");
    EXPECT_EQ(history[1].altitude_meters, 12.0);
    EXPECT_EQ(history[1].speed_mps, 0.5);
    EXPECT_EQ(history[1].heading_degrees, 90.0);
    EXPECT_EQ(history[1].source, "Imported");

    db::Session s = session();
    // The settings are a single row with key 1. The key is given as a 64-bit integer, because a
    // plain 1 would be an int.
    const auto gps = s.get<GPSSettings>(std::int64_t{1});
    ASSERT_TRUE(gps);
    EXPECT_FALSE(gps->enabled);
    // Accepted values are stored although two others in the same file are refused. A refused value
    // costs only its own field, which keeps what the row had, and is named on the error stream.
    EXPECT_EQ(gps->update_interval_seconds, 20);
    EXPECT_EQ(gps->stale_after_seconds, 90);  // 5 is below the form's 30: kept
    EXPECT_EQ(gps->critical_after_seconds, 600);
    EXPECT_EQ(gps->history_retention_days, 1);  // "7" is text: kept
    EXPECT_FALSE(gps->show_accuracy_circles);
    EXPECT_EQ(gps->default_map_style, "street");
    EXPECT_EQ(gps->updated_by, "Legacy import");
}

void ImporterFixture::expect_roster() {
    const auto posts = rows(&Post::post_id);
    // POST-HD-1 sorts before POST-NG-1, so the sparse post comes first and the complete one
    // second.
    ASSERT_EQ(posts.size(), 3u);
    const Post& depot = posts[0];
    EXPECT_EQ(depot.post_id, "POST-HD-1");
    EXPECT_EQ(depot.minimum_staff, 1);
    EXPECT_FALSE(depot.critical_post);
    // The duty times fall back one by one: the third post below keeps its valid end, 16:30, while
    // its start, "7am", gives way to 08:00.
    EXPECT_EQ(depot.default_start, "08:00");
    EXPECT_EQ(depot.default_end, "16:00");  // "25:00" is no duty time
    EXPECT_FALSE(depot.active);             // an empty Active cell
    expect_now(depot.created_at);
    EXPECT_EQ(depot.created_by, "Legacy import");
    expect_now(depot.updated_at);
    EXPECT_EQ(depot.updated_by, "Legacy import");
    const Post& entrance = posts[1];
    EXPECT_EQ(entrance.post_id, "POST-NG-1");
    EXPECT_EQ(entrance.site, "North Gate");
    EXPECT_EQ(entrance.post_name, "Main Entrance");
    EXPECT_EQ(entrance.description, "Front, public entrance");
    EXPECT_EQ(entrance.minimum_staff, 2);
    EXPECT_TRUE(entrance.critical_post);
    EXPECT_EQ(entrance.default_start, "07:00");
    EXPECT_EQ(entrance.default_end, "19:00");
    EXPECT_TRUE(entrance.active);
    EXPECT_EQ(entrance.created_at, at("2024-01-01 08:00"));
    EXPECT_EQ(entrance.created_by, "alice");
    EXPECT_EQ(entrance.updated_at, at("2024-02-01 08:00"));
    // The importer signs for the update here, although alice is known as the creator. Dispatch
    // orders differ: without an updater they take the creator.
    EXPECT_EQ(entrance.updated_by, "Legacy import");
    EXPECT_EQ(posts[2].default_start, "08:00");  // "7am"
    EXPECT_EQ(posts[2].default_end, "16:30");
    EXPECT_EQ(posts[2].updated_by, "dina");

    const auto shifts = rows(&Shift::shift_id);
    // Four shifts are counted and three stored, so position 2 is SHF-4.
    ASSERT_EQ(shifts.size(), 3u);  // SHF-3 has no end
    const Shift& done = shifts[0];
    EXPECT_EQ(done.shift_id, "SHF-1");
    EXPECT_EQ(done.start_at, at("2024-03-04 07:00"));
    EXPECT_EQ(done.end_at, at("2024-03-04 19:00"));
    EXPECT_EQ(done.status, "Checked Out");
    EXPECT_EQ(done.username, "alice");
    EXPECT_EQ(done.site, "North Gate");
    EXPECT_EQ(done.post_id, "POST-NG-1");
    EXPECT_EQ(done.post_name, "Main Entrance");
    EXPECT_EQ(done.shift_role, "Security Officer");
    EXPECT_EQ(done.confirmation_at, at("2024-03-03 12:00"));
    EXPECT_EQ(done.check_in_at, at("2024-03-04 06:55"));
    EXPECT_EQ(done.check_out_at, at("2024-03-04 19:05"));
    EXPECT_EQ(done.note, "Quiet");
    EXPECT_EQ(done.created_at, at("2024-03-01 09:00"));
    EXPECT_EQ(done.created_by, "dina");
    EXPECT_EQ(done.last_updated, at("2024-03-04 19:05"));
    EXPECT_EQ(done.updated_by, "alice");
    EXPECT_EQ(shifts[1].status, "Call-Off");
    EXPECT_EQ(shifts[1].shift_role, "Patrol");
    EXPECT_EQ(shifts[1].call_off_reason, "Sick");
    // A shift without a creator is signed by the importer and dated with the run, as for posts.
    EXPECT_EQ(shifts[1].created_by, "Legacy import");
    expect_now(shifts[1].created_at);
    EXPECT_EQ(shifts[2].shift_id, "SHF-4");
    EXPECT_EQ(shifts[2].status, "Scheduled");
    EXPECT_EQ(shifts[2].replacement_for, "bob");
}

void ImporterFixture::expect_settings_rows() {
    const auto categories = rows(&CategoryDefinition::id);
    // Sorted by id, so the pairs below also fix the order in which the rows were added. Safety
    // takes one row for each of its subcategories; the two categories without any take one row
    // with an empty subcategory.
    ASSERT_EQ(categories.size(), 4u);
    const std::pair<const char*, const char*> pairs[] = {
        {"Safety", "Hazard"}, {"Safety", "Spill"}, {"Access Control", ""}, {"Guest Conduct", ""}};
    for (std::size_t i = 0; i < categories.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(categories[i].category, pairs[i].first);
        EXPECT_EQ(categories[i].subcategory, pairs[i].second);
        // The imported categories all start with the same risk and an empty procedure text.
        EXPECT_DOUBLE_EQ(categories[i].default_risk, 1.0);
        EXPECT_TRUE(categories[i].active);
        EXPECT_EQ(categories[i].sop, "");
        EXPECT_EQ(categories[i].created_by, "Legacy import");
        EXPECT_EQ(categories[i].updated_by, "Legacy import");
    }

    db::Session s = session();
    // Again a single row with key 1, like the GPS settings.
    const auto mail = s.get<EmailSettings>(std::int64_t{1});
    ASSERT_TRUE(mail);
    EXPECT_TRUE(mail->enabled);
    EXPECT_EQ(mail->smtp_host, "smtp.example.org");
    EXPECT_EQ(mail->smtp_port, 2525);
    EXPECT_EQ(mail->security, "STARTTLS");
    EXPECT_EQ(mail->smtp_username, "mailer");
    EXPECT_EQ(mail->sender_email, "ops@example.org");
    EXPECT_EQ(mail->sender_name, "TESKAR FOLM");
    // The three recipient lists are stored as JSON arrays, one address to an element. Each list
    // has other addresses, so a mix-up between them would show.
    EXPECT_EQ(mail->report_recipients, Json({"a@example.org", "b@example.org"}));
    EXPECT_EQ(mail->dispatch_recipients, Json({"d1@example.org", "d2@example.org"}));
    EXPECT_EQ(mail->eos_recipients, Json({"e@example.org"}));
    EXPECT_TRUE(mail->send_eos_on_submit);
    EXPECT_EQ(mail->updated_by, "Legacy import");
}

void ImporterFixture::expect_end_of_shift_reports() {
    const auto reports = rows(&EndOfShift::shift_report_id);
    ASSERT_EQ(reports.size(), 2u);
    const EndOfShift& reviewed = reports[0];
    EXPECT_EQ(reviewed.shift_report_id, "EOS-3001");
    EXPECT_EQ(reviewed.shift_start, at("2024-03-04 07:00"));
    EXPECT_EQ(reviewed.shift_end, at("2024-03-04 19:00"));
    EXPECT_EQ(reviewed.dispatcher, "dina");
    EXPECT_EQ(reviewed.submitted_by, "dina");
    EXPECT_EQ(reviewed.site_filter, "North Gate");
    EXPECT_EQ(reviewed.status, "Submitted");
    EXPECT_EQ(reviewed.narrative, "Quiet day");
    EXPECT_EQ(reviewed.handoff_notes, "Keys at the desk");
    EXPECT_EQ(reviewed.staffing_issues, "None");
    EXPECT_EQ(reviewed.follow_up_items, "Check gate 2");
    // Doubled braces build an object with the member orders; a list of plain strings in braces, as
    // for the recipients below, builds an array.
    EXPECT_EQ(reviewed.metrics, Json({{"orders", 2}}));
    EXPECT_EQ(reviewed.order_snapshot, Json::parse(R"([{"dispatch_id": "DSP-2001"}])"));
    EXPECT_EQ(reviewed.roster_snapshot, Json::array());
    EXPECT_EQ(reviewed.email_recipients, Json({"x@example.org"}));
    // The mail status is a field of its own beside the report's status: this report is submitted
    // and reviewed although no mail was sent.
    EXPECT_EQ(reviewed.email_status, "Not sent");
    EXPECT_EQ(reviewed.reviewed_by, "alice");
    EXPECT_EQ(reviewed.reviewed_at, at("2024-03-05 08:00"));
    EXPECT_EQ(reviewed.review_notes, "Fine");
    EXPECT_EQ(reviewed.created_at, at("2024-03-04 19:10"));
    EXPECT_EQ(reviewed.last_updated, at("2024-03-05 08:00"));
    const EndOfShift& returned = reports[1];
    EXPECT_EQ(returned.status, "Returned");
    EXPECT_EQ(returned.metrics, Json::object());  // a list is no metrics object
    EXPECT_EQ(returned.email_status, "Failed");
    EXPECT_EQ(returned.email_error, "SMTP refused");
    EXPECT_FALSE(returned.reviewed_at);
    EXPECT_EQ(returned.last_updated, at("2024-03-05 19:10"));
}

TEST_P(ImporterFixture, ImportsEveryFileOfTheLegacyInstallation) {
    const CommandStreams result = import();
    // Stops the test here, with both streams in the message, because after a failed run the table
    // checks below would only add noise.
    ASSERT_EQ(result.status, 0) << result.both();
    EXPECT_EQ(result.standard_output, summary(kFirstSummary));
    // The password reaches the importer from the test, and neither stream may repeat it. The error
    // stream is checked below as well, where the importer quotes refused values.
    EXPECT_EQ(result.standard_output.find(kImportPassword), std::string::npos);
    // Skipped rows are named on the error stream.
    for (const char* line :
         {"site_risk_data_sample.csv line 5: skipped, the ReportID \"RPT 1003\" is not",
          "audit_log.csv line 5: skipped, the ReportID \"bad id!\"",
          "dispatch_orders.csv line 4: skipped, the DispatchID \"DSP/2003\"",
          "officer_status.csv line 4: skipped, no user \"ghost\"",
          "gps_settings.json: stale_after_seconds 5 is not accepted",
          "gps_settings.json: history_retention_days \"7\" is not accepted"}) {
        // Each text is only the start of a message, so its further wording may change without
        // breaking the test. File, line number and refused value are fixed.
        EXPECT_NE(result.standard_error.find(line), std::string::npos) << line << "\n"
                                                                       << result.standard_error;
    }
    EXPECT_EQ(result.standard_error.find(kImportPassword), std::string::npos);

    expect_users();
    expect_reports_and_evidence();
    expect_logs();
    expect_dispatch_orders();
    expect_field_rows();
    expect_roster();
    expect_settings_rows();
    expect_end_of_shift_reports();
}

TEST_P(ImporterFixture, ASecondRunAddsAndCopiesNothing) {
    ASSERT_EQ(import().status, 0);
    // Taken before the second run, for comparison at the end. The hashes have to be read now, as a
    // second import that set the passwords again would replace them.
    const auto hashes = rows(&User::id);
    const Texts files = files_below(temp_ / "store");

    const CommandStreams again = import();
    ASSERT_EQ(again.status, 0) << again.both();
    EXPECT_EQ(again.standard_output, summary(kSecondSummary));
    // Comparing the names shows more than a count would: a file copied again under new digits
    // would change the list even if the old one were removed.
    EXPECT_EQ(files_below(temp_ / "store"), files);
    db::Session s = session();
    // These are the row counts that the first test finds after one import. The log tables matter
    // most here, since their rows may be equal to each other, and a second import must still tell
    // old lines from new ones.
    EXPECT_EQ(s.query<User>().count(), 4);
    EXPECT_EQ(s.query<Site>().count(), 2);
    EXPECT_EQ(s.query<Report>().count(), 4);
    EXPECT_EQ(s.query<ReportPhoto>().count(), 4);
    EXPECT_EQ(s.query<AuditEvent>().count(), 4);
    EXPECT_EQ(s.query<EmailDelivery>().count(), 2);
    EXPECT_EQ(s.query<DispatchOrder>().count(), 2);
    EXPECT_EQ(s.query<DispatchEmailDelivery>().count(), 1);
    EXPECT_EQ(s.query<EndOfShiftEmailDelivery>().count(), 1);
    EXPECT_EQ(s.query<OfficerStatus>().count(), 2);
    EXPECT_EQ(s.query<GPSLocation>().count(), 3);
    EXPECT_EQ(s.query<GPSHistory>().count(), 2);
    EXPECT_EQ(s.query<Post>().count(), 3);
    EXPECT_EQ(s.query<Shift>().count(), 3);
    EXPECT_EQ(s.query<CategoryDefinition>().count(), 4);
    EXPECT_EQ(s.query<EndOfShift>().count(), 2);
    EXPECT_EQ(s.query<UserPreference>().count(), 4);
    // Existing users keep their password.
    const auto users = s.query<User>().order_by(&User::id).all();
    for (std::size_t i = 0; i < users.size(); ++i)
        EXPECT_EQ(users[i].password_hash, hashes[i].password_hash);
}

TEST_P(ImporterFixture, TwoRunsAtOnceImportTheFolderOnce) {
    data_model::create_missing_tables(database_->engine());  // the runs meet on the records
    // Each run in its own working folder: the command's output files are named there.
    auto run_in = [this](const char* folder) {
        fs::create_directories(temp_ / folder);
        // The async policy starts a thread at once; the default policy could wait until get() and
        // run the imports one after the other. folder is captured as a pointer, which is fine for
        // the string literals passed below.
        return std::async(std::launch::async, [this, folder] {
            return run_importer({database_->url(), temp_ / "store", temp_ / folder}, source_);
        });
    };
    auto first = run_in("work one");
    auto second = run_in("work two");
    // Both imports are already running when the first get() waits, so waiting in turn does not
    // keep them apart.
    const CommandStreams results[] = {first.get(), second.get()};
    // A run that meets the other's keys may fail; then it keeps nothing.
    EXPECT_TRUE(results[0].status == 0 || results[1].status == 0)
        << results[0].both() << results[1].both();
    db::Session s = session();
    // The totals are those of a single import, whether one run failed or both succeeded. Tables
    // without a natural key, such as the audit events and the GPS history, would show doubled rows
    // if both runs had added theirs.
    EXPECT_EQ(s.query<User>().count(), 4);
    EXPECT_EQ(s.query<Report>().count(), 4);
    EXPECT_EQ(s.query<ReportPhoto>().count(), 4);
    EXPECT_EQ(s.query<AuditEvent>().count(), 4);
    EXPECT_EQ(s.query<GPSHistory>().count(), 2);
    EXPECT_EQ(s.query<EmailDelivery>().count(), 2);
    EXPECT_EQ(s.query<UserPreference>().count(), 4);
    // Both runs use the same store. Four files mean that neither left a second set of copies
    // there, not even a run that failed after copying.
    EXPECT_EQ(files_below(temp_ / "store").size(), 4u);
}

TESKAR_ON_BOTH_BACKENDS(Backends, ImporterFixture);

}  // namespace
}  // namespace teskar::test
