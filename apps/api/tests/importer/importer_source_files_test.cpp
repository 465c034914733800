// Data files of the real teskar-importer that are not plain files of the source folder:
// a FIFO, a folder or a link out of the source folder ends the run with a line naming
// the file and keeps nothing, and never blocks; a link that stays inside is read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/user.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_all_models.hpp"
#include "support/db_test_database.hpp"
#include "support/legacy_import.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {
namespace {

namespace fs = std::filesystem;
using namespace api;
using namespace std::chrono_literals;

// Well-formed users data that is placed outside the source folder. If a run took it in, the extra
// user row would make expect_nothing_kept fail.
constexpr const char* kIntruder = R"({"users": [{"username": "mallory", "role": "super-admin"}]})";

// Gives each test a database and a temporary folder with the source in "old", the importer's
// working directory in "work" and its storage in "store". Tests alter the source first, then call
// run, then look at the database and the store.
class ImporterSourceFiles : public BackendDatabaseTest<Schema::AllTables> {
  protected:
    void SetUp() override {
        BackendDatabaseTest::SetUp();
        // With no database from the base fixture there is nothing to prepare. GoogleTest skips the
        // test body after a fatal failure or a skip in SetUp.
        if (!database_) return;
        source_ = temp_ / "old";
        copy_legacy_fixture(source_);
        fs::create_directories(temp_ / "work");
    }

    // The run, given a generous minute; a run still waiting then is woken by opening
    // its FIFO for writing (so the test ends) and counts as blocked.
    CommandStreams run(bool& blocked) {
        // The async policy forces a separate thread; a deferred task would never report ready and
        // the loop below would not end.
        auto running = std::async(std::launch::async, [this] {
            return run_importer({database_->url(), temp_ / "store", temp_ / "work"}, source_);
        });
        // Recorded once, before the loop below can wake the run, so a run that finishes after
        // being woken still counts as blocked.
        blocked = running.wait_for(60s) != std::future_status::ready;
        // Repeats because a woken run may go on to wait at another FIFO. With O_NONBLOCK the open
        // fails at once when no reader is there, instead of blocking the test; when one is
        // waiting, open and close give it an end of file.
        while (running.wait_for(100ms) != std::future_status::ready)
            for (const auto& entry : fs::directory_iterator(source_ / "data"))
                if (entry.is_fifo())
                    if (const int fd = ::open(entry.path().c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
                        ::close(fd);
        return running.get();
    }
    void expect_nothing_kept() {
        db::Session s(database_->engine());
        // Unpacks the tuple and calls expect_empty once per model, so a model added to AllModels
        // is covered without a change here.
        std::apply([&](auto... row) { (expect_empty(s, row), ...); }, AllModels{});
        EXPECT_TRUE(files_below(temp_ / "store").empty());
    }
    // The row argument is not read; it is there so that Row can be deduced from the tuple element.
    template <class Row>
    static void expect_empty(db::Session& s, const Row&) {
        EXPECT_EQ(s.query<Row>().count(), 0) << Row::table().name();
    }

    TempDir temp_;
    fs::path source_;
};

// Each case spoils one data file in a new copy of the fixture. The run must then end by itself
// with status 1, name the file on standard error, print nothing on standard output and leave
// neither rows nor stored files.
TEST_P(ImporterSourceFiles, OnlyRegularFilesInsideTheSourceFolderAreRead) {
    struct Case {
        std::string name;
        std::function<void(const fs::path& data, const fs::path& elsewhere)> change;
        // A part of standard error, not the whole of it.
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a FIFO in place of users.json",
         [](const fs::path& data, const fs::path&) {
             fs::remove(data / "users.json");
             // mkfifo fails on an existing path, hence the removal first.
             ASSERT_EQ(::mkfifo((data / "users.json").c_str(), 0600), 0);
         },
         "users.json is not a regular file"},
        {"a FIFO late in the list",
         [](const fs::path& data, const fs::path&) {
             // If other files were taken in before this one, their rows must be gone as well.
             fs::remove(data / "end_of_shift_reports.csv");
             ASSERT_EQ(::mkfifo((data / "end_of_shift_reports.csv").c_str(), 0600), 0);
         },
         "end_of_shift_reports.csv is not a regular file"},
        {"a folder in place of shift_roster.csv",
         [](const fs::path& data, const fs::path&) {
             fs::remove(data / "shift_roster.csv");
             fs::create_directory(data / "shift_roster.csv");
         },
         "shift_roster.csv is not a regular file"},
        {"users.json linked to a file elsewhere",
         [](const fs::path& data, const fs::path& elsewhere) {
             // The target is a regular file with usable content, so its location is the one reason
             // to refuse it.
             write_file(elsewhere / "users.json", kIntruder);
             fs::remove(data / "users.json");
             fs::create_symlink(elsewhere / "users.json", data / "users.json");
         },
         "users.json lies outside the source folder"},
        {"a relative link climbing out",
         [](const fs::path& data, const fs::path& elsewhere) {
             write_file(elsewhere / "sites.json", R"({"sites": ["Far away"]})");
             fs::remove(data / "sites.json");
             // A relative link is resolved from the folder that holds it: from old/data, two steps
             // up lead to the temporary folder, and from there to elsewhere/sites.json.
             fs::create_symlink(fs::path("..") / ".." / elsewhere.filename() / "sites.json",
                                data / "sites.json");
         },
         "sites.json lies outside the source folder"},
        {"gps_history.csv linked to a device",
         [](const fs::path& data, const fs::path&) {
             fs::remove(data / "gps_history.csv");
             // The device is neither a regular file nor inside the source folder; the expected
             // message shows that the location is what gets reported. Reading it would never reach
             // an end.
             fs::create_symlink("/dev/zero", data / "gps_history.csv");
         },
         "gps_history.csv lies outside the source folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes a link itself and not its target, so the previous case's change is undone
        // completely before the next copy.
        fs::remove_all(source_);
        copy_legacy_fixture(source_);
        const fs::path elsewhere = temp_ / "elsewhere";
        fs::create_directories(elsewhere);
        c.change(source_ / "data", elsewhere);
        bool blocked = false;
        const CommandStreams result = run(blocked);
        EXPECT_FALSE(blocked) << "the run waited on a file";
        EXPECT_EQ(result.status, 1) << result.both();
        EXPECT_NE(result.standard_error.find(c.message), std::string::npos) << result.both();
        EXPECT_EQ(result.standard_output, "");
        // The database is not reset between cases, so rows left by one case would fail the
        // following ones too.
        expect_nothing_kept();
    }
}

TEST_P(ImporterSourceFiles, ALinkThatStaysInsideTheSourceFolderIsRead) {
    fs::create_directories(source_ / "exports");
    fs::rename(source_ / "data" / "users.json", source_ / "exports" / "users.json");
    // Resolved from old/data, this leads to old/exports/users.json, which is still below the
    // source folder.
    fs::create_symlink(fs::path("..") / "exports" / "users.json", source_ / "data" / "users.json");
    bool blocked = false;
    const CommandStreams result = run(blocked);
    ASSERT_EQ(result.status, 0) << result.both();
    db::Session s(database_->engine());
    // Status 0 alone would not show that the linked file was read, so a user from it is looked up.
    EXPECT_TRUE(s.query<User>().where(db::eq(&User::username, std::string("alice"))).first());
}

TESKAR_ON_BOTH_BACKENDS(Backends, ImporterSourceFiles);

}  // namespace
}  // namespace teskar::test
