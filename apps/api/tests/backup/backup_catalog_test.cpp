/*
 * Checks how backups are named, listed and looked up for download. The naming tests work on plain
 * strings; the fixture tests fill a temporary backup folder with real archives, broken ones and
 * entries that must be ignored or refused. Listing takes its order and creation time from the file
 * system, so those tests set modification times by hand. Download lookups either give a resolved
 * path or throw a DomainError that maps to 404.
 */
#include "app/services/backup/backup_catalog.hpp"

#include <gtest/gtest.h>
#include <sys/time.h>

#include "app/http/error_status.hpp"
#include "app/http/http_error.hpp"
#include "app/services/backup/backup_zip.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {
namespace {

using namespace teskar::api;
namespace fs = std::filesystem;

// utimes() takes the access time first and the modification time second. Only the second gets an
// extra quarter of a second, which lets a test see whether fractions survive.
void set_modification_time(const fs::path& file, std::int64_t seconds) {
    const timeval times[2] = {{seconds, 0}, {seconds, 250'000}};
    ASSERT_EQ(::utimes(file.c_str(), times), 0);
}

TEST(BackupNames, FileNameCarriesTheUtcTimeToTheMicrosecond) {
    const auto at = parse_datetime("2025-03-14T08:15:02.004211Z");
    ASSERT_TRUE(at);
    EXPECT_EQ(backup_file_name(*at), "TESKAR_Backup_20250314_081502_004211.zip");
    // Without a fraction the last group is still written as six zeros, so all generated names have
    // the same length.
    EXPECT_EQ(backup_file_name(*parse_datetime("2026-12-31 23:59:59")),
              "TESKAR_Backup_20261231_235959_000000.zip");
}

// The part between prefix and suffix is not checked, which is why "anything" passes. Case matters
// at both ends, and a .tmp ending rules out unfinished archives.
TEST(BackupNames, OnlyThePrefixAndTheZipSuffixMakeABackupName) {
    const std::pair<const char*, bool> cases[] = {
        {"TESKAR_Backup_20250314_081502_004211.zip", true},
        {"TESKAR_Backup_anything.zip", true},
        {"TESKAR_Backup_20250314_081502_004211.zip.tmp", false},
        {"teskar_backup_20250314_081502_004211.zip", false},
        {"foo.zip", false},
        {"TESKAR_Backup_.ZIP", false},
        {"TESKAR_Backup_", false},
        {".zip", false},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(is_backup_name(name), expected) << name;
}

class BackupFolder : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(folder()); }
    fs::path folder() const { return temp_ / "backups"; }

    // A real ZIP holding the given members.
    fs::path make_zip(const std::string& name, const std::vector<std::string>& members) {
        // Each archive gets a content folder of its own, outside the backup folder, so members do
        // not mix and the listing does not meet it.
        const fs::path content = temp_ / ("content-" + name);
        for (const auto& member : members) {
            fs::create_directories((content / member).parent_path());
            write_file(content / member, "data of " + member);
        }
        write_folder_zip(content, folder() / name);
        return folder() / name;
    }

    TempDir temp_;
};

TEST_F(BackupFolder, ListsBackupsNewestFirstWithTheirFlags) {
    // The files are created in the order January, March, February, so a listing in creation order
    // would fail.
    const auto old = make_zip("TESKAR_Backup_20250101_000000_000000.zip",
                              {"database/teskar_platform.db", "backup_manifest.json"});
    const auto newest = make_zip(
        "TESKAR_Backup_20250301_000000_000000.zip",
        {"database/teskar_platform.db", "storage/reports/R/a_b.txt", "backup_manifest.json"});
    // Has a valid name but unreadable content: it must still be listed, with both flags false and
    // its 9 bytes as size.
    write_file(folder() / "TESKAR_Backup_20250201_000000_000000.zip", "not a zip");
    // Named otherwise, unfinished or a folder: never listed.
    write_file(folder() / "TESKAR_Backup_20250401_000000_000000.zip.tmp", "unfinished");
    write_file(folder() / "other.zip", "x");
    fs::create_directories(folder() / ".teskar_backup_0123");
    fs::create_directories(folder() / "TESKAR_Backup_folder.zip");
    // Times are set last, because writing a file would move its modification time to the present.
    set_modification_time(old, 1'735'689'600);  // 2025-01-01
    set_modification_time(folder() / "TESKAR_Backup_20250201_000000_000000.zip", 1'738'368'000);
    set_modification_time(newest, 1'740'787'200);  // 2025-03-01

    const auto listed = list_backups(folder(), 50);
    ASSERT_EQ(listed.size(), 3u);
    // The file name ends in 000000 while created_at shows .250000, so the time comes from the
    // file's modification time and not from its name.
    EXPECT_EQ(backup_json(listed[0]),
              Json::parse(R"({"filename":"TESKAR_Backup_20250301_000000_000000.zip",
                              "created_at":"2025-03-01T00:00:00.250000Z",
                              "size_bytes":)" +
                          std::to_string(fs::file_size(newest)) + R"(,
                              "includes_database":true,"includes_storage":true})"));
    EXPECT_EQ(listed[1].filename, "TESKAR_Backup_20250201_000000_000000.zip");
    EXPECT_FALSE(listed[1].includes_database);
    EXPECT_FALSE(listed[1].includes_storage);
    EXPECT_EQ(listed[1].size_bytes, 9u);
    EXPECT_EQ(listed[2].filename, "TESKAR_Backup_20250101_000000_000000.zip");
    EXPECT_TRUE(listed[2].includes_database);
    EXPECT_FALSE(listed[2].includes_storage);

    // The limit applies after sorting: of three backups the two newest stay and January drops out.
    const auto limited = list_backups(folder(), 2);
    ASSERT_EQ(limited.size(), 2u);
    EXPECT_EQ(limited[1].filename, "TESKAR_Backup_20250201_000000_000000.zip");
}

TEST_F(BackupFolder, DownloadResolvesOnlyBareBackupNamesInsideTheFolder) {
    const auto backup =
        make_zip("TESKAR_Backup_20250101_000000_000000.zip", {"backup_manifest.json"});
    write_file(folder() / "TESKAR_Backup_20250101_000000_000000.zip.tmp", "unfinished");
    write_file(folder() / "foo.zip", "x");
    // These files really exist outside the folder, so a refused path below is refused for where it
    // leads and not because nothing is there.
    write_file(temp_ / "TESKAR_Backup_outside.zip", "outside");
    write_file(temp_ / "teskar_platform.db", "database");
    // The link itself has a valid name and sits inside the folder; only resolving it reveals the
    // outside target.
    fs::create_symlink(temp_ / "TESKAR_Backup_outside.zip", folder() / "TESKAR_Backup_link.zip");
    fs::create_directories(folder() / "TESKAR_Backup_folder.zip");
    // A real file whose name would break the download header.
    write_file(folder() / "TESKAR_Backup_\"\r\nSet-Cookie: x.zip", "x");

    // The answer is the canonical path, with links resolved, so it is compared with the canonical
    // form of the created file.
    EXPECT_EQ(resolve_backup_download(folder(), "TESKAR_Backup_20250101_000000_000000.zip"),
              fs::canonical(backup));
    // The second name starts with the prefix and ends in .zip, so the name pattern alone would let
    // it through; its separators and dots must be caught too.
    for (const char* name : {
             "../teskar_platform.db",
             "TESKAR_Backup_x/../../TESKAR_Backup_outside.zip",
             "../TESKAR_Backup_outside.zip",
             "TESKAR_Backup_20250101_000000_000000.zip.tmp",
             "foo.zip",
             "TESKAR_Backup_20990101_000000_000000.zip",  // missing
             "TESKAR_Backup_link.zip",                    // leads outside
             "TESKAR_Backup_folder.zip",
             "TESKAR_Backup_\\..\\x.zip",
             "TESKAR_Backup_\"\r\nSet-Cookie: x.zip",
             "",
         }) {
        SCOPED_TRACE(name);
        try {
            resolve_backup_download(folder(), name);
            ADD_FAILURE() << "resolved";
        } catch (const DomainError& error) {
            // Each refusal gives the same status and text, so a caller cannot tell a missing
            // backup from a forbidden name.
            EXPECT_EQ(http::status_of(error.kind()), 404);
            EXPECT_EQ(error.detail(), "Backup not found");
        }
    }
}

}  // namespace
}  // namespace teskar::test
