/*
 * Packs a small prepared folder into a ZIP and checks the result both with the external unzip
 * program and with the service's own reading functions. SetUp() builds the folder,
 * write_folder_zip() packs it, and the tests then inspect, damage or replace the archive. Failure
 * cases cover files that are no ZIP and a target that cannot be written.
 */
#include <gtest/gtest.h>

#include <random>

#include "app/services/backup/backup_zip.hpp"
#include "support/system_fixture.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {
namespace {

using namespace teskar::api;
namespace fs = std::filesystem;

// The folder to pack and the archive are siblings, so the archive never lies inside the folder
// being read.
class BackupArchive : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(folder() / "database");
        fs::create_directories(folder() / "storage/reports/RPT-1");
        // Holds no file, so it must leave no trace in the member list.
        fs::create_directories(folder() / "storage/empty-folder");
        write_file(folder() / "backup_manifest.json", "{\"version\": \"1.0.0\"}");
        write_file(folder() / "database/teskar_platform.db", std::string(200'000, 'd'));
        // Random bytes, like a JPEG: deflate cannot shrink them.
        std::mt19937 random(42);
        std::string photo;
        // The seed is fixed, so every run gets the same 300,000 bytes, each the low eight bits of
        // one generated number.
        for (int i = 0; i < 300'000; ++i) photo += static_cast<char>(random() & 0xFF);
        write_file(folder() / "storage/reports/RPT-1/0123456789ab_photo.jpg", photo);
    }
    fs::path folder() const { return temp_ / "work"; }
    fs::path zip() const { return temp_ / "out.zip"; }

    TempDir temp_;
};

TEST_F(BackupArchive, HoldsEveryFileUnderItsRelativePathAndNoFolders) {
    write_folder_zip(folder(), zip());

    // An independent program judges the archive, so a mistake shared by the service's writer and
    // reader would still show.
    const auto [test_output, test_status] = shell("unzip -t " + quoted(zip()));
    EXPECT_EQ(test_status, 0) << test_output;
    EXPECT_EQ(unzip_names(zip()),
              (std::vector<std::string>{"backup_manifest.json", "database/teskar_platform.db",
                                        "storage/reports/RPT-1/0123456789ab_photo.jpg"}));
    // Every member deflated, none stored.
    const auto [verbose, listed] = shell("unzip -v " + quoted(zip()));
    EXPECT_EQ(verbose.find("Stored"), std::string::npos) << verbose;
    EXPECT_NE(verbose.find("Defl:N"), std::string::npos) << verbose;
    EXPECT_EQ(unzip_member(zip(), "storage/reports/RPT-1/0123456789ab_photo.jpg"),
              read_file(folder() / "storage/reports/RPT-1/0123456789ab_photo.jpg"));

    EXPECT_EQ(first_damaged_member(zip()), std::nullopt);
    const auto members = zip_member_names(zip());
    ASSERT_TRUE(members);
    EXPECT_EQ(members->size(), 3u);
}

TEST_F(BackupArchive, DamagedMemberIsNamed) {
    write_folder_zip(folder(), zip());
    // Flip one byte in the middle of the photo's compressed data: the archive still
    // opens, only that member's CRC fails.
    std::string bytes = read_file(zip());
    const std::string name = "storage/reports/RPT-1/0123456789ab_photo.jpg";
    const auto header = bytes.find(name);  // first occurrence: its local header
    ASSERT_NE(header, std::string::npos);
    // The photo does not compress, so its data is close to 300,000 bytes long and an offset of
    // 1000 past the name falls well inside it.
    const auto target = header + name.size() + 1000;
    // XOR with a nonzero value changes the byte whatever it was.
    bytes[target] = static_cast<char>(bytes[target] ^ 0x5A);
    write_file(zip(), bytes);

    EXPECT_EQ(first_damaged_member(zip()), name);
}

TEST_F(BackupArchive, FilesThatAreNoZipHaveNoMemberNames) {
    // The third text starts with the signature of a ZIP member and then breaks off. Its length of
    // 13 is 4 signature bytes plus the 9 letters of "truncated".
    for (const std::string& content : {std::string(""), std::string("not a zip at all"),
                                       std::string("PK\x03\x04truncated", 13)}) {
        SCOPED_TRACE(content);
        write_file(zip(), content);
        EXPECT_EQ(zip_member_names(zip()), std::nullopt);
        // The two functions report the same input differently: the name list is empty-handed with
        // nullopt, the damage check throws.
        EXPECT_THROW(first_damaged_member(zip()), std::runtime_error);
    }
    EXPECT_EQ(zip_member_names(temp_ / "missing.zip"), std::nullopt);
}

TEST_F(BackupArchive, UnwritableTargetThrowsAndLeavesNoFile) {
    // A folder in the target's place: the final rename of the archive cannot succeed.
    fs::create_directories(zip());
    write_file(zip() / "keep", "x");
    EXPECT_THROW(write_folder_zip(folder(), zip()), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(zip()));
    // Looks beside the target, where a leftover temporary archive would show up as a third entry.
    for (const auto& entry : fs::directory_iterator(temp_.path()))
        EXPECT_TRUE(entry.path() == folder() || entry.path() == zip()) << entry.path();
}

}  // namespace
}  // namespace teskar::test
