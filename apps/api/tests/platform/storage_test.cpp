/*
 * Checks how evidence files are named, located, written, copied and deleted. Names and keys are
 * tested as plain strings, while the remaining tests work on real folders through a fixture that
 * builds a fresh storage root for each test. A key is a relative path under that root: it is
 * resolved first, and a key that leads outside raises InvalidStoragePath. The failure tests then
 * look at the disk itself, since an exception alone does not show that nothing was left behind.
 */
#include "app/services/storage.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <regex>
#include <set>

#include "support/temp_dir.hpp"

namespace teskar::test {
namespace {

namespace fs = std::filesystem;
using api::InvalidStoragePath;

TEST(SafeFilename, KeepsOnlyASafeLastComponent) {
    // A run of unsafe bytes becomes one underscore, so " (" in "report (final).pdf" yields a
    // single one, while an underscore already present stays, which is why "a_ b" gives "a__b".
    // Dots and underscores are stripped from the front, and a name with nothing left falls back to
    // "evidence". The cut to 180 comes after the stripping: 179 letters plus "_x" keep their "_"
    // at the end, and a long name loses its extension.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "evidence"},
        {"..", "evidence"},
        {"___", "evidence"},
        {"C:\\Users\\kim\\photo 1.jpg", "photo_1.jpg"},
        {"C:photo.jpg", "photo.jpg"},
        {"../../etc/passwd", "passwd"},
        {"report (final).pdf", "report_final_.pdf"},
        {"\xC3\xA9t\xC3\xA9.png", "t_.png"},
        {"._hidden_.txt", "hidden_.txt"},
        {"RPT-20260501-ABCDEF12", "RPT-20260501-ABCDEF12"},
        {"photo.JPG", "photo.JPG"},
        {"a_ b", "a__b"},
        {"folder/", "evidence"},
        {std::string(196, 'n') + ".jpg", std::string(180, 'n')},
        {std::string(179, 'n') + "_x", std::string(179, 'n') + "_"},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(api::safe_filename(input), expected);
    }
}

TEST(StorageKey, HasTheReportFolderRandomDigitsAndSafeName) {
    const std::string key = api::create_storage_key("RPT-20260501-1A2B3C4D", "front gate.jpg");
    EXPECT_TRUE(std::regex_match(
        key, std::regex(R"(reports/RPT-20260501-1A2B3C4D/[0-9a-f]{12}_front_gate\.jpg)")))
        << key;
    // Both arguments are reduced to their last component, so "../x" adds the folder "x" instead of
    // climbing out of "reports".
    EXPECT_TRUE(api::create_storage_key("../x", "../../y").starts_with("reports/x/"));

    std::set<std::string> keys;
    // The inputs are identical, so only the twelve random hex digits can keep the 200 keys apart.
    for (int i = 0; i < 200; ++i) keys.insert(api::create_storage_key("R", "f.txt"));
    EXPECT_EQ(keys.size(), 200u);
}

// A root named "storage" beside a sibling "storage-old" and a secret outside both.
class EvidenceStore : public ::testing::Test {
  protected:
    // The root is canonical because the tests compare it with resolved paths; a symbolic link in
    // the temporary folder's own path would make them differ.
    EvidenceStore() : root_(fs::canonical(temp_.path()) / "storage") {
        fs::create_directories(root_ / "reports");
        fs::create_directories(temp_ / "storage-old");
        write_file(temp_ / "secret.txt", "secret");
        // The link makes reports/escape/secret.txt name a file that really exists, so a check of
        // the key's text alone would let it through.
        fs::create_symlink(temp_.path(), root_ / "reports" / "escape");
    }
    // Must stay declared before root_, whose initial value is computed from it.
    TempDir temp_;
    fs::path root_;
};

TEST_F(EvidenceStore, ResolverKeepsEveryKeyInsideTheRoot) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"reports/R/abc_file.txt", "reports/R/abc_file.txt"},
        {"reports/x/../y/file.txt", "reports/y/file.txt"},
        {"reports/..", ""},
        {"../secret.txt", std::nullopt},
        {"reports/../../secret.txt", std::nullopt},
        {"../storage-old/file.txt", std::nullopt},  // shares the root's text as a prefix
        {"/etc/passwd", std::nullopt},
        {"reports/escape/secret.txt", std::nullopt},  // a link out of the root
    };
    for (const auto& [key, inside] : cases) {
        SCOPED_TRACE(key);
        // No value means the key must be refused, and an empty string means the root itself. That
        // case is compared with root_ directly, because root_ / "" ends in a separator and is a
        // different path.
        if (inside) {
            EXPECT_EQ(api::resolve_storage_key(key, root_),
                      inside->empty() ? root_ : root_ / *inside);
        } else {
            EXPECT_THROW(api::resolve_storage_key(key, root_), InvalidStoragePath);
        }
    }
}

TEST_F(EvidenceStore, WriteCreatesFoldersAndReplacesAtomically) {
    const std::string key = "reports/RPT-1/0123456789ab_photo.png";
    const fs::path path = api::write_evidence(key, "first", root_);
    EXPECT_EQ(path, root_ / key);
    EXPECT_EQ(read_file(path), "first");
    api::write_evidence(key, "second", root_);
    EXPECT_EQ(read_file(path), "second");
    // The content goes through a ".tmp" neighbour that is renamed over the final name, so none may
    // remain after success.
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
}

TEST_F(EvidenceStore, RefusedKeysTouchNoFile) {
    EXPECT_THROW(api::write_evidence("../written.txt", "x", root_), InvalidStoragePath);
    EXPECT_FALSE(fs::exists(temp_ / "written.txt"));
    EXPECT_THROW(api::delete_evidence("../secret.txt", root_), InvalidStoragePath);
    EXPECT_TRUE(fs::exists(temp_ / "secret.txt"));
    EXPECT_THROW(api::delete_evidence("reports/escape/secret.txt", root_), InvalidStoragePath);
    EXPECT_TRUE(fs::exists(temp_ / "secret.txt"));
}

TEST_F(EvidenceStore, WriteInterruptedBeforeTheRenameLeavesNoFinalFile) {
    const std::string key = "reports/RPT-2/0123456789ab_big.pdf";
    // The file-size limit makes the write fail part-way, as a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process; when it is ignored, the oversized write
    // returns an error that the code under test can handle.
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit drops, so the process may raise it again afterwards. The 65536 bytes
    // written below pass the 4096 limit part-way.
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // A non-fatal check, so that a failure still reaches the two lines restoring the limit and the
    // handler, which apply to the whole process.
    EXPECT_ANY_THROW(api::write_evidence(key, std::string(64 * 1024, 'p'), root_));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);

    EXPECT_FALSE(fs::exists(root_ / key));
    EXPECT_FALSE(fs::exists(root_ / (key + ".tmp")));
}

TEST_F(EvidenceStore, DeleteRemovesTheFileAndToleratesAMissingOne) {
    const std::string key = "reports/RPT-3/0123456789ab_note.txt";
    api::write_evidence(key, "note", root_);
    api::delete_evidence(key, root_);
    EXPECT_FALSE(fs::exists(root_ / key));
    EXPECT_NO_THROW(api::delete_evidence(key, root_));
    // Here the parent folder is missing as well, not just the file.
    EXPECT_NO_THROW(api::delete_evidence("reports/never/written.txt", root_));
}

TEST_F(EvidenceStore, CopyStreamsAFileUnderItsKeyAndLeavesNothingWhenItFails) {
    // Several chunks of copying, with every byte value.
    std::string content;
    for (int i = 0; i < 200'000; ++i) content += static_cast<char>(i % 256);
    write_file(temp_ / "photo.jpg", content);
    const std::string key = "reports/RPT-4/0123456789ab_photo.jpg";
    EXPECT_EQ(api::copy_evidence_file(key, temp_ / "photo.jpg", root_), root_ / key);
    api::flush_evidence_store(root_);
    EXPECT_EQ(read_file(root_ / key), content);

    // A source that cannot be read, and a key that leads out of the root.
    EXPECT_ANY_THROW(api::copy_evidence_file("reports/RPT-4/x_dir.jpg", temp_.path(), root_));
    EXPECT_ANY_THROW(
        api::copy_evidence_file("reports/RPT-4/x_gone.jpg", temp_ / "gone.jpg", root_));
    EXPECT_THROW(api::copy_evidence_file("../copied.jpg", temp_ / "photo.jpg", root_),
                 InvalidStoragePath);
    EXPECT_FALSE(fs::exists(temp_ / "copied.jpg"));
    std::set<std::string> left;
    // Listing the folder catches leftovers under any name, including temporary ones, from the two
    // failed copies into RPT-4.
    for (const auto& entry : fs::directory_iterator(root_ / "reports" / "RPT-4"))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, std::set<std::string>{"0123456789ab_photo.jpg"});
}

}  // namespace
}  // namespace teskar::test
