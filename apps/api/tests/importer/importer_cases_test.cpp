/*
 * Writes a few old-format CSV and JSON files into a temporary source folder, runs the importer on
 * it, and checks the counts it prints as JSON and the rows it left in the database. The database
 * starts without tables, so rows are read only after a run or after a test has created the tables
 * itself. Folder and database last for a whole test: a second run meets the rows and files of the
 * first, which is how the rules for repeated imports are shown.
 */
#include <gtest/gtest.h>

#include "app/data_model/tables.hpp"
#include "app/db/query.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_all_models.hpp"
#include "support/db_test_database.hpp"
#include "support/legacy_import.hpp"
#include "support/temp_dir.hpp"

// Small legacy folders, each showing one rule of the import through the real command.
namespace teskar::test {
namespace {

namespace fs = std::filesystem;
using namespace api;

// The result is dereferenced unchecked, so the text must be one that parse_datetime accepts.
DateTime at(const char* text) { return *parse_datetime(text); }

class ImporterCases : public BackendDatabaseTest<Schema::None> {
  protected:
    void SetUp() override {
        BackendDatabaseTest::SetUp();
        // The base set-up can leave no database, and its return does not end this override.
        if (!database_) return;
        fs::create_directories(source_);
        fs::create_directories(temp_ / "work");
    }

    // Tests that write one name twice count on the second text replacing the first.
    void write(const std::string& name, const std::string& text) {
        write_legacy_file(source_, name, text);
    }
    // A successful run; answers its counts line by line ("users": 0, …).
    Json import() {
        const CommandStreams result =
            run_importer({database_->url(), temp_ / "store", temp_ / "work"}, source_);
        // ASSERT_* needs a function returning void, so a failed run is only recorded here and the
        // parse below still sees whatever was printed.
        EXPECT_EQ(result.status, 0) << result.both();
        return Json::parse(result.standard_output).at("counts");
    }
    db::Session session() { return db::Session(database_->engine()); }
    // Each call reads through a new session, so the rows come from the database as the command
    // left it. The order makes comparison by index repeatable.
    template <class Row, class M>
    std::vector<Row> rows(M Row::*order) {
        db::Session s = session();
        return s.query<Row>().order_by(order).all();
    }

    TempDir temp_;
    // Must stay declared after temp_, which its initialiser uses.
    fs::path source_ = temp_ / "old";
};

// Outer spaces are dropped and the two old spellings become "Call-Off", but letter case counts:
// "called off" stays as written. An empty status becomes "Scheduled".
TEST_P(ImporterCases, ShiftStatusesAreReadWithTheOldCallOffSpellings) {
    write("shift_roster.csv",
          "ShiftID,StartAt,EndAt,Status,Username,Site\n"
          "S01,2024-03-01 07:00,2024-03-01 15:00,Called Off,kim,North\n"
          "S02,2024-03-01 07:00,2024-03-01 15:00,Call Off,kim,North\n"
          "S03,2024-03-01 07:00,2024-03-01 15:00, Called Off ,kim,North\n"
          "S04,2024-03-01 07:00,2024-03-01 15:00,Call-Off,kim,North\n"
          "S05,2024-03-01 07:00,2024-03-01 15:00,called off,kim,North\n"
          "S06,2024-03-01 07:00,2024-03-01 15:00,,kim,North\n"
          "S07,2024-03-01 07:00,2024-03-01 15:00,Confirmed,kim,North\n"
          "S08,2024-03-01 07:00,,Scheduled,kim,North\n"
          "S09,,2024-03-01 15:00,Scheduled,kim,North\n"
          "S10,2024-03-01 07:00,NaT,Scheduled,kim,North\n");
    // Counts the rows of the file, not those stored: ten are read and seven kept.
    EXPECT_EQ(import()["shifts"], 10);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"S01", "Call-Off"},   {"S02", "Call-Off"},  {"S03", "Call-Off"}, {"S04", "Call-Off"},
        {"S05", "called off"}, {"S06", "Scheduled"}, {"S07", "Confirmed"}};
    const auto shifts = rows(&Shift::shift_id);  // S08 to S10 lack a start or an end
    // Must stop the test on a mismatch, because the loop indexes expected by the position in
    // shifts.
    ASSERT_EQ(shifts.size(), expected.size());
    for (std::size_t i = 0; i < shifts.size(); ++i) {
        EXPECT_EQ(shifts[i].shift_id, expected[i].first);
        EXPECT_EQ(shifts[i].status, expected[i].second) << shifts[i].shift_id;
        EXPECT_EQ(shifts[i].start_at, at("2024-03-01 07:00"));
    }
}

// A missing Active column means active, while an empty cell under that column means inactive.
// POST-A meets both: it is stored as active by the first run, and the empty cell of the second
// does not change it.
TEST_P(ImporterCases, PostsAreActiveWithoutAnActiveColumnAndInactiveForAnEmptyCell) {
    write("roster_posts.csv", "PostID,Site,PostName\nPOST-A,North,Gate\n");
    EXPECT_EQ(import()["posts"], 1);
    write("roster_posts.csv",
          "PostID,Site,PostName,Active\n"
          "POST-A,North,Gate,\n"  // stored already: left as it is
          "POST-B,North,Dock,\n"
          "POST-C,North,Roof,yes\n"
          "POST-D,North,Yard,0\n");
    // POST-A is counted again although only three posts are new.
    EXPECT_EQ(import()["posts"], 4);
    const auto posts = rows(&Post::post_id);
    ASSERT_EQ(posts.size(), 4u);
    const std::pair<const char*, bool> expected[] = {
        {"POST-A", true}, {"POST-B", false}, {"POST-C", true}, {"POST-D", false}};
    for (std::size_t i = 0; i < posts.size(); ++i) {
        EXPECT_EQ(posts[i].post_id, expected[i].first);
        EXPECT_EQ(posts[i].active, expected[i].second) << posts[i].post_id;
    }
}

TEST_P(ImporterCases, EmailRowsFollowTheRecordTheyName) {
    {
        // The fixture makes no tables, and the order must be stored before the command runs for
        // the first time.
        data_model::create_missing_tables(database_->engine());
        db::Session s = session();
        DispatchOrder stored{.dispatch_id = "DSP-OLD",
                             .site = "North",
                             .title = "Earlier",
                             .assigned_to = "kim",
                             .created_by = "lee"};
        s.add(stored);
        // The command uses its own connection and would not see an uncommitted order; the DSP-OLD
        // email would then name no known record.
        s.commit();
    }
    write("site_risk_data_sample.csv", "ReportID,Site\nRPT-1,North\n");
    write("dispatch_orders.csv",
          "DispatchID,Site,Title,AssignedTo,CreatedBy\nDSP-NEW,North,Now,kim,lee\n");
    write("end_of_shift_reports.csv",
          "ShiftReportID,ShiftStart,ShiftEnd,Dispatcher\nEOS-NEW,2024-03-01 07:00,2024-03-01 "
          "19:00,lee\n");
    write("email_log.csv",
          "RecordID,Timestamp,TriggerType,Subject,Status,AttachmentNames\n"
          "DSP-NEW,2024-03-02 08:00,,Order of this run,,\n"
          "DSP-OLD,2024-03-02 09:00,Dispatch completion,Order stored before,Sent,\n"
          "EOS-NEW,2024-03-02 10:00,,Shift report of this run,,x.pdf\n"
          "RPT-1,2024-03-02 11:00,,Report of this run,,\n"
          "NOBODY,2024-03-02 12:00,,Unknown record,,\n");
    Json counts = import();
    // Of the five rows, RPT-1 is counted here, the two dispatch orders and the shift report make
    // up the 3 below, and NOBODY is in neither count.
    EXPECT_EQ(counts["email_deliveries"], 1);
    EXPECT_EQ(counts["other_email_deliveries"], 3);

    const auto orders = rows(&DispatchEmailDelivery::id);
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0].dispatch_id, "DSP-NEW");
    EXPECT_EQ(orders[0].subject, "Order of this run");
    // Empty trigger and status cells of a dispatch email are filled in, unlike the empty trigger
    // of the report email further down.
    EXPECT_EQ(orders[0].trigger_type, "Imported delivery");
    EXPECT_EQ(orders[0].status, "Imported");
    EXPECT_EQ(orders[1].dispatch_id, "DSP-OLD");
    EXPECT_EQ(orders[1].trigger_type, "Dispatch completion");
    const auto shifts = rows(&EndOfShiftEmailDelivery::id);
    ASSERT_EQ(shifts.size(), 1u);
    EXPECT_EQ(shifts[0].shift_report_id, "EOS-NEW");
    EXPECT_EQ(shifts[0].attachment_names, Json({"x.pdf"}));
    const auto reports = rows(&EmailDelivery::id);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].report_id, "RPT-1");
    EXPECT_EQ(reports[0].trigger_type, "");  // the report step keeps an empty cell

    // Timed rows are not added again.
    counts = import();
    // Both email counts are of rows added, not rows read, so an unchanged file gives 0.
    EXPECT_EQ(counts["email_deliveries"], 0);
    EXPECT_EQ(counts["other_email_deliveries"], 0);
}

TEST_P(ImporterCases, AnAuditFileWithoutActionTwice) {
    write("audit_log.csv",
          "ReportID,Timestamp,Username,Note\n"
          "RPT-1,2024-03-01 10:00,kim,first\n"
          "RPT-1,2024-03-01 11:00,kim,second\n"
          "RPT-2,,lee,untimed\n"
          "RPT-2,,lee,untimed\n");
    // The two untimed rows are identical, yet both are imported: without a time they are not
    // matched even within one run.
    EXPECT_EQ(import()["report_audit"], 4);
    // The timed rows are known now; rows without a time are imported on every run.
    EXPECT_EQ(import()["report_audit"], 2);
    const auto events = rows(&AuditEvent::id);
    // Four from the first run and the two untimed ones again from the second. By id, indexes 0 to
    // 3 are the first run in file order, 4 and 5 the second.
    ASSERT_EQ(events.size(), 6u);
    for (const AuditEvent& event : events) {
        EXPECT_EQ(event.action, "Imported audit event");
        EXPECT_EQ(event.entity_type, "report");
    }
    EXPECT_EQ(events[0].occurred_at, at("2024-03-01 10:00"));
    EXPECT_EQ(events[0].note, "first");
    EXPECT_EQ(events[4].entity_id, "RPT-2");
    EXPECT_EQ(events[5].note, "untimed");
}

// Priority and Status have no column and EscalationLevel has an empty cell; each ends at its
// default. The missing updater is taken from CreatedBy.
TEST_P(ImporterCases, DispatchOrdersWithoutOptionalColumnsTakeTheDefaults) {
    write("dispatch_orders.csv",
          "DispatchID,Site,Title,AssignedTo,CreatedBy,EscalationLevel\n"
          "DSP-1,North,Patrol,kim,lee,\n");
    EXPECT_EQ(import()["dispatch"], 1);
    const auto orders = rows(&DispatchOrder::dispatch_id);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].priority, "Routine");
    EXPECT_EQ(orders[0].status, "New");
    EXPECT_EQ(orders[0].updated_by, "lee");
    EXPECT_EQ(orders[0].escalation_level, "None");
    EXPECT_EQ(orders[0].email_recipients, Json::array());
}

TEST_P(ImporterCases, EvidenceOutsideTheSourceFolderIsNeitherCopiedNorRecorded) {
    const fs::path outside = temp_ / "outside";
    fs::create_directories(outside);
    write_file(outside / "secret.txt", "secret");
    // Lies in the work folder, not the source folder, so a bare name looked up there would find
    // it.
    write_file(temp_ / "work" / ".desktop-jwt-secret", "the service's signing key");
    fs::create_directories(source_ / "uploads");
    write_file(source_ / "uploads" / "inside.jpg", "photo");
    // The link's own name is inside uploads; only its target shows that the content is outside.
    fs::create_symlink(outside / "secret.txt", source_ / "uploads" / "link.jpg");
    // RPT-OUT tries four ways out: an absolute path, a climb with "..", a link, and a name present
    // only in the work folder. Images holds the first three, split at "|", and Image the fourth.
    write("site_risk_data_sample.csv",
          "ReportID,Images,Image\n"
          "RPT-OUT,\"" +
              (outside / "secret.txt").string() +
              "|../outside/secret.txt|link.jpg\",.desktop-jwt-secret\n"
              "RPT-IN,,inside.jpg\n");
    EXPECT_EQ(import()["evidence"], 1);

    const auto photos = rows(&ReportPhoto::id);
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_EQ(photos[0].report_id, "RPT-IN");
    EXPECT_EQ(photos[0].original_name, "inside.jpg");
    // The stored name is taken from the listing, so the test does not depend on how the store
    // names its files.
    const auto files = files_below(temp_ / "store");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(read_file(temp_ / "store" / files[0]), "photo");
    // The report itself is imported with the names it gave.
    const auto reports = rows(&Report::report_id);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].report_id, "RPT-OUT");
    // Only the last part of each path is kept, so the first two entries become the same name and
    // both stay, followed by the one from Image.
    EXPECT_EQ(reports[1].image_names,
              Json({"secret.txt", "secret.txt", "link.jpg", ".desktop-jwt-secret"}));
}

TEST_P(ImporterCases, TwoEqualEvidenceNamesOfAReportAreCopiedOnce) {
    fs::create_directories(source_ / "images");
    write_file(source_ / "images" / "a.png", "png");
    // Doubled quotes are CSV escapes: the cell reads as a JSON list of three names. With the Image
    // cell, four mentions lead to one file and give one photo.
    write("site_risk_data_sample.csv",
          "ReportID,Images,Image\n"
          "RPT-1,\"[\"\"a.png\"\", \"\"images/a.png\"\", \"\"a.png\"\"]\",a.png\n");
    EXPECT_EQ(import()["evidence"], 1);
    EXPECT_EQ(rows(&ReportPhoto::id).size(), 1u);
}

// The counts are the files' rows; only the rows naming a user are applied.
TEST_P(ImporterCases, OfficerStatusAndGpsCountEveryRowOfTheirFilesOnEveryRun) {
    // Only kim is a user, so the rows for ghost and for the empty username are counted but store
    // nothing.
    write("users.json", R"({"users": [{"username": "kim"}]})");
    write("officer_status.csv",
          "Username,Status,Site\nkim,On Scene,North\nghost,Available,North\n");
    write("gps_locations.csv", "Username,Latitude,Longitude\nkim,40.5,-74.25\n,1,2\n");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const Json counts = import();
        EXPECT_EQ(counts["officer_status"], 2);
        EXPECT_EQ(counts["gps"], 2);
        const auto statuses = rows(&OfficerStatus::username);
        // Still one row after the second run: a user has a single current status, and likewise a
        // single position below.
        ASSERT_EQ(statuses.size(), 1u);
        EXPECT_EQ(statuses[0].username, "kim");
        EXPECT_EQ(statuses[0].status, "On Scene");
        EXPECT_EQ(statuses[0].site, "North");
        const auto positions = rows(&GPSLocation::username);
        ASSERT_EQ(positions.size(), 1u);
        EXPECT_EQ(positions[0].username, "kim");
        EXPECT_EQ(positions[0].latitude, 40.5);
    }
}

// Site names and category pairs are unique without regard to letter case, as the
// service keeps them: a case twin of a stored one, or of one the run adds, is skipped.
TEST_P(ImporterCases, CaseTwinsOfSitesAndCategoryPairsAreSkipped) {
    write("sites.json", R"({"sites": ["North Gate", {"name": "Harbour"}]})");
    // A category with an empty list still gives one pair, with an empty subcategory, hence the
    // count of 2.
    write("categories.json", R"({"categories": {"Theft": ["Shop"], "Fire": []}})");
    Json counts = import();
    EXPECT_EQ(counts["sites"], 2);
    EXPECT_EQ(counts["categories"], 2);

    write("sites.json", R"({"sites": ["north gate", {"name": "HARBOUR"}, "Quay"]})");
    write("categories.json",
          R"({"categories": {"THEFT": ["shop", "Car park"], "fire": [], "theft": ["car PARK"]}})");
    counts = import();
    // Sites are counted as listed, though only Quay is new.
    EXPECT_EQ(counts["sites"], 3);
    // Pairs are counted as added: "THEFT / shop" and "fire" match stored pairs, "THEFT / Car park"
    // is new, and "theft / car PARK" is its twin.
    EXPECT_EQ(counts["categories"], 1);
    std::vector<std::string> sites;
    for (const Site& site : rows(&Site::name)) sites.push_back(site.name);
    EXPECT_EQ(sites, (std::vector<std::string>{"Harbour", "North Gate", "Quay"}));
    std::vector<std::string> pairs;
    for (const CategoryDefinition& definition : rows(&CategoryDefinition::id))
        pairs.push_back(definition.category + " / " + definition.subcategory);
    // Uniqueness is by pair, not by category name, so the new pair keeps its own "THEFT" beside
    // the stored "Theft".
    EXPECT_EQ(pairs, (std::vector<std::string>{"Theft / Shop", "Fire / ", "THEFT / Car park"}));
}

// TEST_P bodies run only once their suite is instantiated.
TESKAR_ON_BOTH_BACKENDS(Backends, ImporterCases);

}  // namespace
}  // namespace teskar::test
