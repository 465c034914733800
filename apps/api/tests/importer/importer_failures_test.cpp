/*
 * Runs the importer on input it must refuse and checks that it stops with the right status and
 * message and leaves nothing behind. One test starts the command without arguments; the other
 * walks a table of cases, each of which damages a fresh copy of the legacy fixture before the run.
 * After each run the error stream, the output stream, the row count of every model's table and the
 * evidence store are checked. The cases share one database, so rows left by one case would also
 * fail the cases after it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/db/query.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_all_models.hpp"
#include "support/db_test_database.hpp"
#include "support/legacy_import.hpp"
#include "support/temp_dir.hpp"

// Runs that end with an error: a non-zero status, the reason on the error stream, and
// nothing kept in the database or the evidence store.
namespace teskar::test {
namespace {

namespace fs = std::filesystem;
using namespace api;

// A wrong command line ends with status 2, while the table below expects 1 for refused input.
// Usage and reason both go to the error stream, so a caller that reads the output stream gets
// nothing.
TEST(ImporterCommand, WithoutSourcePrintsItsUsageAndFails) {
    TempDir folder;
    const CommandStreams result = run_maintenance_program("teskar-importer", {}, folder.path());
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.standard_error.find("Import an TESKAR FOLM v1.17.1 installation"),
              std::string::npos)
        << result.both();
    EXPECT_NE(result.standard_error.find("Usage: teskar-importer"), std::string::npos);
    EXPECT_NE(result.standard_error.find("--source is required"), std::string::npos);
    EXPECT_EQ(result.standard_output, "");
}

struct FailureCase {
    std::string name;
    // Called after the copy and before the importer starts. It must edit only below source, since
    // the other cases make their own copies.
    std::function<void(const fs::path& source)> change;  // applied to a copy of the fixture
    std::string password;
    int status;
    // A part of the error stream is enough. The word SOURCE in it is replaced by the path of the
    // case's source folder, which is not known until the case runs.
    std::string message;  // the error stream holds it
};

// The tables exist before the importer starts, so they can be counted even after a run that stops
// at once, such as the one without a password.
class ImporterFailures : public BackendDatabaseTest<Schema::AllTables> {
  protected:
    // Every table is as empty as before the run.
    void expect_nothing_kept() {
        db::Session s(database_->engine());
        // Unpacks a tuple with one default-made row of each model and calls expect_empty for each.
        // The rows serve only to deduce the type, so a model added to AllModels is checked here
        // without further change.
        std::apply([&](auto... row) { (expect_empty(s, row), ...); }, AllModels{});
    }
    template <class Row>
    static void expect_empty(db::Session& s, const Row&) {
        EXPECT_EQ(s.query<Row>().count(), 0) << Row::table().name();
    }
};

std::string long_text(std::size_t count) { return std::string(count, 'x'); }

// Changes the first occurrence only. The ASSERT leaves this helper but not its caller: if the
// fixture no longer holds the text, the failure is recorded and the importer still runs on the
// unchanged file.
void replace_in(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = read_file(file);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    write_file(file, text.replace(at, from.size(), to));
}

TEST_P(ImporterFailures, EndWithAReasonAndKeepNothing) {
    const std::vector<FailureCase> cases = {
        {"no data folder", [](const fs::path& source) { fs::remove_all(source / "data"); },
         kImportPassword, 1, "Data folder not found: SOURCE/data"},
        {"no password", [](const fs::path&) {}, "", 1,
         "IMPORT_DEFAULT_PASSWORD must be set before importing."},
        {"a broken users.json",
         [](const fs::path& source) {
             write_file(source / "data" / "users.json", "{\"users\": [");
         },
         kImportPassword, 1, "users.json is not valid JSON"},
        {"users.json of another form",
         [](const fs::path& source) {
             write_file(source / "data" / "users.json", R"({"users": {"alice": {}}})");
         },
         kImportPassword, 1, "users.json: users must be a list"},
        {"sites.json with a number",
         [](const fs::path& source) {
             write_file(source / "data" / "sites.json", R"({"sites": ["A", 7]})");
         },
         kImportPassword, 1, "sites.json entry 2 must be a name or an object"},
        // Names are text: 5 or ["a"] is no user name, and no site name.
        {"a user name that is a number",
         [](const fs::path& source) {
             write_file(source / "data" / "users.json",
                        R"({"users": [{"username": "erin"}, {"username": 5}]})");
         },
         kImportPassword, 1, "users.json entry 2: username must be text"},
        {"a user name that is a list",
         [](const fs::path& source) {
             write_file(source / "data" / "users.json", R"({"users": [{"username": ["a"]}]})");
         },
         kImportPassword, 1, "users.json entry 1: username must be text"},
        {"a user name that is a flag",
         [](const fs::path& source) {
             write_file(source / "data" / "users.json", R"({"users": [{"username": true}]})");
         },
         kImportPassword, 1, "users.json entry 1: username must be text"},
        {"a site name that is an object",
         [](const fs::path& source) {
             write_file(source / "data" / "sites.json",
                        R"({"sites": ["North Gate", {"name": {"text": "Dock"}}]})");
         },
         kImportPassword, 1, "sites.json entry 2: name must be text"},
        {"a NUL character in a CSV file",
         [](const fs::path& source) {
             // The length 5 is needed: built from the pointer alone, the string would end at the
             // NUL and be just "Se".
             replace_in(source / "data" / "email_log.csv", "Sent", std::string("Se\0nt", 5));
         },
         kImportPassword, 1, "email_log.csv holds a NUL character"},
        {"a site twice, once in other letter case",
         [](const fs::path& source) {
             // Site keys are compared without regard to letter case, and the message shows the
             // later spelling with the places of both entries.
             write_file(source / "data" / "sites.json",
                        R"({"sites": ["North Gate", "Harbour Depot", {"name": "NORTH GATE"}]})");
         },
         kImportPassword, 1,
         "sites.json: the key \"NORTH GATE\" is given twice (entry 1 and entry 3)"},
        // Late in the run: the evidence has been copied by then.
        {"a shift id twice",
         [](const fs::path& source) {
             std::string shifts = read_file(source / "data" / "shift_roster.csv");
             write_file(source / "data" / "shift_roster.csv",
                        shifts + "SHF-1,2024-03-08 07:00,2024-03-08 15:00,,bob,North Gate\n");
         },
         kImportPassword, 1,
         "shift_roster.csv: the key \"SHF-1\" is given twice (line 2 and line 6)"},
        {"a report id twice, once with blanks",
         [](const fs::path& source) {
             std::string reports = read_file(source / "data" / "site_risk_data_sample.csv");
             write_file(source / "data" / "site_risk_data_sample.csv",
                        reports + "RPT-1002 ,2024-03-09,,North Gate\n");
         },
         kImportPassword, 1,
         "site_risk_data_sample.csv: the key \"RPT-1002\" is given twice (line 4 and line 9)"},
        {"an over-long site",
         [](const fs::path& source) {
             // One character more than the 160 that the column takes.
             replace_in(source / "data" / "sites.json", "Harbour Depot", long_text(161));
         },
         kImportPassword, 1,
         "sites.json entry 2: the value for sites.name is longer than 160 characters"},
        {"an over-long site of an order",
         [](const fs::path& source) {
             // The title becomes 11 + 1 + 254 = 266 characters, or 267 bytes, because the accented
             // letter takes two bytes in UTF-8. The message speaks of characters.
             replace_in(source / "data" / "dispatch_orders.csv", "Patrol dock",
                        "Patrol dock\xC3\xA9" + long_text(254));
         },
         kImportPassword, 1,
         "dispatch_orders.csv line 3: the value for dispatch_orders.title is longer than 255 "
         "characters"},
        {"a CSV file that is not UTF-8",
         [](const fs::path& source) {
             // In UTF-8 the byte E9 opens a three-byte sequence, and the replacement puts no
             // continuation bytes after it.
             replace_in(source / "data" / "audit_log.csv", "Viewed", "Vu\xE9");
         },
         kImportPassword, 1, "audit_log.csv is not UTF-8 text"},
        {"an unclosed quote",
         [](const fs::path& source) {
             std::string posts = read_file(source / "data" / "roster_posts.csv");
             write_file(source / "data" / "roster_posts.csv", posts + "POST-X,\"North\n");
         },
         kImportPassword, 1,
         "roster_posts.csv line 5: a quoted cell is not closed before the end of the file"},
    };
    for (const FailureCase& failure : cases) {
        SCOPED_TRACE(failure.name);
        // New for each case, so neither a changed file nor a store folder can carry over to the
        // next one.
        TempDir temp;
        const fs::path source = temp / "old";
        copy_legacy_fixture(source);
        failure.change(source);
        fs::create_directories(temp / "work");
        const CommandStreams result = run_importer(
            {database_->url(), temp / "store", temp / "work", failure.password}, source);
        EXPECT_EQ(result.status, failure.status) << result.both();
        std::string message = failure.message;
        // 6 is the length of the word SOURCE. Only the case without a data folder has it in its
        // message.
        if (const auto at = message.find("SOURCE"); at != std::string::npos)
            message.replace(at, 6, source.string());
        EXPECT_NE(result.standard_error.find(message), std::string::npos) << result.both();
        EXPECT_EQ(result.standard_output, "");
        expect_nothing_kept();
        // The test never creates the store folder, so finding it would mean that the run left it.
        // This also holds for the late cases, where files had already been copied and the run must
        // take them away again.
        EXPECT_FALSE(fs::exists(temp / "store")) << files_below(temp / "store").size();
    }
}

TESKAR_ON_BOTH_BACKENDS(Backends, ImporterFailures);

}  // namespace
}  // namespace teskar::test
