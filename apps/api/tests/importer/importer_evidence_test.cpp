/*
 * Checks how the importer turns a file name from the old reports into a path inside the source
 * folder, and which content type a name gets from its extension. The fixture builds one folder
 * tree with plain files and with symbolic links that stay inside or lead out, and a table of
 * entries is looked up in it one by one. A found file is expected as its real path below the
 * source folder; any other entry must give an empty result. The lookup runs with the working
 * directory moved, and a scoped guard puts it back.
 */
#include <gtest/gtest.h>

#include "app/importer/evidence_lookup.hpp"
#include "support/temp_dir.hpp"

// Where the importer looks for the evidence files that the reports file names.
namespace teskar::test {
namespace {

namespace fs = std::filesystem;
using api::importer::evidence_content_type;
using api::importer::find_source_file;

// The working directory belongs to the whole process, so the destructor restores it even when an
// ASSERT leaves the test early. Otherwise later tests would start in this test's temporary folder.
class WorkingDirectory {
  public:
    explicit WorkingDirectory(const fs::path& path) : previous_(fs::current_path()) {
        fs::current_path(path);
    }
    ~WorkingDirectory() { fs::current_path(previous_); }

  private:
    fs::path previous_;
};

// A source folder with uploads/ and images/, and a secret beside it.
class EvidenceLookup : public ::testing::Test {
  protected:
    // Canonical, because results are compared as plain paths: a temporary folder reached through a
    // link would differ from the resolved path. temp_, root_ and source_ must stay declared in
    // this order, as each is built from the one before.
    EvidenceLookup() : root_(fs::canonical(temp_.path())), source_(root_ / "old install") {
        fs::create_directories(source_ / "uploads");
        fs::create_directories(source_ / "images");
        fs::create_directories(source_ / "scans" / "2024");
        write_file(source_ / "uploads" / "gate 1.jpg", "jpeg");
        write_file(source_ / "images" / "front.png", "png");
        write_file(source_ / "scans" / "2024" / "form.pdf", "pdf");
        write_file(root_ / "secret.txt", "secret");
        write_file(root_ / ".desktop-jwt-secret", "signing key");
        fs::create_symlink(root_ / "secret.txt", source_ / "uploads" / "outside.jpg");
        fs::create_symlink(source_ / "images" / "front.png", source_ / "uploads" / "alias.png");
    }

    TempDir temp_;
    fs::path root_;
    fs::path source_;
};

TEST_F(EvidenceLookup, FindsFilesOnlyInsideTheSourceFolder) {
    // Relative entries must not be read against the working directory, which holds a
    // signing key here.
    const WorkingDirectory inside(root_);
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"C:\\old\\uploads\\gate 1.jpg", "uploads/gate 1.jpg"},
        {"\\\\server\\share\\front.png", "images/front.png"},
        {"scans/2024/form.pdf", "scans/2024/form.pdf"},
        {"scans\\2024\\form.pdf", "scans/2024/form.pdf"},
        {"D:/elsewhere/form.pdf", std::nullopt},  // no form.pdf in uploads/ or images/
        {"front.png", "images/front.png"},
        {"alias.png", "images/front.png"},  // a link that stays inside
        {(source_ / "uploads" / "gate 1.jpg").string(), "uploads/gate 1.jpg"},
        {(root_ / "secret.txt").string(), std::nullopt},
        {"../secret.txt", std::nullopt},
        {"uploads/../../secret.txt", std::nullopt},
        {"outside.jpg", std::nullopt},  // a link out of the folder
        {".desktop-jwt-secret", std::nullopt},
        {"uploads", std::nullopt},
        {"uploads/", std::nullopt},
        {"missing.jpg", std::nullopt},
    };
    for (const auto& [entry, expected] : cases) {
        SCOPED_TRACE(entry);
        const auto found = find_source_file(source_, entry);
        if (!expected) {
            // The path is streamed only when the check fails, and then found holds one.
            EXPECT_FALSE(found) << *found;
        } else {
            ASSERT_TRUE(found);
            EXPECT_EQ(*found, source_ / *expected);
        }
    }
}

// The last extension decides, whatever its letter case: archive.pdf.exe is no PDF. Unknown and
// absent extensions share one fallback type.
TEST(EvidenceContentType, ByExtensionInAnyCase) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a.png", "image/png"},
        {"a.JPG", "image/jpeg"},
        {"a.jpeg", "image/jpeg"},
        {"a.webp", "image/webp"},
        {"a.Pdf", "application/pdf"},
        {"a.docx", "application/octet-stream"},
        {"a", "application/octet-stream"},
        {"archive.pdf.exe", "application/octet-stream"},
    };
    for (const auto& [name, type] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(evidence_content_type(name), type);
    }
}

}  // namespace
}  // namespace teskar::test
