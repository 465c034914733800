// How the real teskar-importer reads its data files: piece by piece, each checked as it
// comes. A file over its bound, or with a NUL character early in it, is refused before
// it is held whole, at no more memory than a tiny bad file costs; text whose characters
// are cut by the pieces is read whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/db/query.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "app/models/report.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"
#include "support/legacy_import.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {
namespace {

namespace fs = std::filesystem;
using namespace api;

constexpr std::uintmax_t kMiB = std::uintmax_t{1} << 20;
constexpr std::uintmax_t kGiB = std::uintmax_t{1} << 30;
// Far above the one piece a refusal reads; far below the files the cases give.
constexpr long kMemoryGrowthBoundKiB = 16 * 1024;

// `head`, then a hole up to `size` bytes: a file that reads as NUL characters after its
// head and holds no disk blocks for them.
void write_sparse(const fs::path& file, const std::string& head, std::uintmax_t size) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << file;
    ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
}

class ImporterDataFileReads : public BackendDatabaseTest<Schema::None> {
  protected:
    void SetUp() override {
        BackendDatabaseTest::SetUp();
        if (!database_) return;
        fs::create_directories(source_ / "data");
        fs::create_directories(temp_ / "work");
    }

    CommandStreams import() {
        return run_importer({database_->url(), temp_ / "store", temp_ / "work"}, source_);
    }
    // Refused before the database was touched: not even the tables were made.
    void expect_nothing_kept() {
        db::Session s(database_->engine());
        EXPECT_EQ(db::existing_tables(s), std::set<std::string>{});
        EXPECT_TRUE(files_below(temp_ / "store").empty());
    }

    TempDir temp_;
    fs::path source_ = temp_ / "old";
};

TEST_P(ImporterDataFileReads, LargeAndSparseFilesAreRefusedBeforeTheyAreHeld) {
    // What a refusal costs that reads next to nothing.
    write_file(source_ / "data" / "users.json", std::string("{\"users\": [\0]}", 14));
    const CommandStreams baseline = import();
    ASSERT_EQ(baseline.status, 1) << baseline.both();
    ASSERT_NE(baseline.standard_error.find("users.json holds a NUL character"), std::string::npos)
        << baseline.both();
    fs::remove(source_ / "data" / "users.json");

    struct Case {
        const char* file;
        std::string head;
        std::uintmax_t size;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"users.json", R"({"users": [{"username": "erin"}, )", kGiB,
         "users.json is larger than 64 MiB"},
        {"users.json", R"({"users": [{"username": "erin"}, )", 64 * kMiB,
         "users.json holds a NUL character"},
        {"sites.json", R"({"sites": ["North Gate", )", 48 * kMiB,
         "sites.json holds a NUL character"},
        {"gps_history.csv", "Username,Latitude,Longitude\nerin,40.7,-74.0\n", kGiB,
         "gps_history.csv holds a NUL character"},
        {"site_risk_data_sample.csv", "ReportID,Site\nRPT-1,North Gate\n", 3 * kGiB,
         "site_risk_data_sample.csv is larger than 1 GiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " of " + std::to_string(c.size >> 20) + " MiB");
        const fs::path file = source_ / "data" / c.file;
        write_sparse(file, c.head, c.size);
        const CommandStreams result = import();
        fs::remove(file);
        EXPECT_EQ(result.status, 1) << result.both();
        EXPECT_NE(result.standard_error.find(c.message), std::string::npos) << result.both();
        EXPECT_EQ(result.standard_output, "");
        EXPECT_LT(result.peak_memory_kib - baseline.peak_memory_kib, kMemoryGrowthBoundKiB)
            << "peak " << result.peak_memory_kib << " KiB, a tiny bad file "
            << baseline.peak_memory_kib << " KiB";
        expect_nothing_kept();
    }
}

// Characters of two, three and four bytes, each cut after each of its bytes but the last
// by the boundaries of the 64 KiB pieces the files are read in.
TEST_P(ImporterDataFileReads, CharactersCutByThePiecesReadAreReadWhole) {
    constexpr std::size_t kPiece = 65536;
    const std::string head = "ReportID,Comments\nRPT-1,";
    const struct {
        const char* character;
        std::size_t cut_after;
    } cuts[] = {{"\xC3\xA9", 1},         {"\xE2\x82\xAC", 1},     {"\xE2\x82\xAC", 2},
                {"\xF0\x9F\x9A\xA8", 1}, {"\xF0\x9F\x9A\xA8", 2}, {"\xF0\x9F\x9A\xA8", 3}};
    std::string comments;
    std::size_t boundary = 0;
    for (const auto& cut : cuts) {
        boundary += kPiece;
        comments.append(boundary - cut.cut_after - head.size() - comments.size(), 'a');
        comments += cut.character;
    }
    comments += "z";
    write_file(source_ / "data" / "site_risk_data_sample.csv", head + comments + "\n");

    const CommandStreams result = import();
    ASSERT_EQ(result.status, 0) << result.both();
    db::Session s(database_->engine());
    const auto reports = s.query<Report>().all();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].comments, comments);
}

TESKAR_ON_BOTH_BACKENDS(Backends, ImporterDataFileReads);

}  // namespace
}  // namespace teskar::test
