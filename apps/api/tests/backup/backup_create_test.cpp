/*
 * Runs complete backups of a small data directory and checks the archive, its manifest and what
 * remains in the backup folder. Most tests take the default job from job(), change a field or add
 * evidence, call create_backup() and read the published ZIP back with unzip and SQLite. The others
 * cover a database being written during the copy, refused configurations, a failure half-way and a
 * name that is already taken. Success must leave just the finished archive, failure nothing at
 * all.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <regex>
#include <thread>

#include "app/http/error_status.hpp"
#include "app/http/http_error.hpp"
#include "app/json.hpp"
#include "app/services/backup/backups.hpp"
#include "support/system_fixture.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {
namespace {

using namespace teskar::api;
namespace fs = std::filesystem;

// Both values are distinctive enough that finding one in an archive can only mean that its file
// was copied.
constexpr const char* kSigningKey =
    "signing-key-5f1c0e9a7b3d4c2e8f6a1b0c9d8e7f6a5b4c3d2e1f0a9b8c7d6e5f4";
constexpr const char* kSmtpPassword = "smtp-password-Qx7Lm2Np";

// A desktop data directory: live database, evidence, backups, and the secrets that a
// backup must never hold.
class BackupCreation : public ::testing::Test {
  protected:
    // Storage starts out empty, so a test that adds no evidence sees the state of a fresh
    // installation.
    void SetUp() override {
        fs::create_directories(data() / "storage");
        fs::create_directories(data() / "backups");
        make_sample_database(database());
        write_file(data() / ".desktop-jwt-secret", kSigningKey);
        write_file(data() / ".env", std::string("SMTP_PASSWORD=") + kSmtpPassword + "\n");
    }

    fs::path data() const { return temp_ / "data"; }
    fs::path database() const { return data() / "teskar_platform.db"; }
    fs::path evidence() const { return data() / "storage"; }
    fs::path backups() const { return data() / "backups"; }

    // Returned by value, so a test can alter one field without affecting others. An absolute path
    // brings its own leading slash and the URL then has four; after three slashes alone the path
    // is relative, as in the refusal cases.
    BackupJob job() const {
        return {"sqlite", "sqlite:///" + database().string(), backups(), evidence(), "manager", {}};
    }
    // The key may contain folders, which are created first. It is the path below the storage
    // folder and reappears in the archive after "storage/".
    void add_evidence(const std::string& key, const std::string& content) const {
        fs::create_directories((evidence() / key).parent_path());
        write_file(evidence() / key, content);
    }
    // Lists everything, including hidden folders and .tmp files, so leftovers cannot go unnoticed.
    // The iterator gives no fixed order, hence the sort.
    std::vector<std::string> backup_folder_entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(backups()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Accepts only a DomainError. Any other exception leaves this function and fails the test.
    static void expect_refusal(const BackupJob& job, int status, const std::string& detail) {
        try {
            create_backup(job);
            ADD_FAILURE() << "no refusal";
        } catch (const DomainError& error) {
            EXPECT_EQ(http::status_of(error.kind()), status);
            EXPECT_EQ(error.detail(), detail);
        }
    }

    TempDir temp_;
};

TEST_F(BackupCreation, FreshInstallationHoldsTheDatabaseCopyAndTheManifestOnly) {
    const BackupInfo backup = create_backup(job());

    EXPECT_TRUE(
        std::regex_match(backup.filename, std::regex(R"(TESKAR_Backup_\d{8}_\d{6}_\d{6}\.zip)")))
        << backup.filename;
    EXPECT_TRUE(backup.includes_database);
    // The storage folder exists but holds no file, and that counts as not included.
    EXPECT_FALSE(backup.includes_storage);
    const fs::path zip = backups() / backup.filename;
    EXPECT_EQ(backup.size_bytes, fs::file_size(zip));
    // A work folder or temporary archive left behind would appear here as a second entry.
    EXPECT_EQ(backup_folder_entries(), std::vector<std::string>{backup.filename});

    const auto [tested, status] = shell("unzip -t " + quoted(zip));
    EXPECT_EQ(status, 0) << tested;
    EXPECT_EQ(unzip_names(zip),
              (std::vector<std::string>{"backup_manifest.json", "database/teskar_platform.db"}));

    const Json manifest = Json::parse(unzip_member(zip, "backup_manifest.json"));
    // Compares the set of keys as a whole, so a key added to or dropped from the manifest fails
    // here even if no line below looks at it.
    EXPECT_EQ(keys_of(manifest), kManifestKeys);
    EXPECT_EQ(manifest["version"], "1.0.0");
    // The fraction may be absent, but the offset must be written as +00:00 and not as Z.
    EXPECT_TRUE(std::regex_match(manifest["created_at"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?\+00:00)")))
        << manifest["created_at"];
    EXPECT_EQ(manifest["created_by"], "manager");
    EXPECT_EQ(manifest["database_backend"], "sqlite");
    EXPECT_EQ(manifest["database_format"], "sqlite-online-snapshot");
    EXPECT_EQ(manifest["database_file"], "database/teskar_platform.db");
    // The recorded size is that of the unpacked database, not of its compressed member.
    EXPECT_EQ(manifest["database_size_bytes"],
              unzip_member(zip, "database/teskar_platform.db").size());
    // Built from the SQLite library loaded in the test itself, so an upgrade of the library needs
    // no change here.
    EXPECT_EQ(manifest["database_client"], std::string("sqlite3 ") + sqlite3_libversion());
    EXPECT_EQ(manifest["includes_environment_secrets"], false);
    EXPECT_EQ(manifest["evidence_file_count"], 0);
    // Two-space indentation.
    EXPECT_NE(unzip_member(zip, "backup_manifest.json").find("\n  \"version\": \"1.0.0\""),
              std::string::npos);
}

TEST_F(BackupCreation, DatabaseMemberOpensWithEveryTableAndRow) {
    const BackupInfo backup = create_backup(job());
    // SQLite opens files, so the member is written out before it is queried.
    const fs::path copy = temp_ / "restored.db";
    write_file(copy, unzip_member(backups() / backup.filename, "database/teskar_platform.db"));

    SqliteFile restored(copy);
    EXPECT_EQ(restored.scalar("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(restored.scalar("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
                              "WHERE type='table' ORDER BY name)"),
              "sites,users");
    EXPECT_EQ(restored.scalar("SELECT group_concat(username) FROM users ORDER BY id"),
              "admin,manager,dispatcher");
}

TEST_F(BackupCreation, EvidenceFilesKeepTheirStorageKeys) {
    const std::string first = "reports/RPT-20260501-1A2B3C4D/9f3c0a1b2d4e_front_gate.jpg";
    const std::string second = "reports/RPT-20260502-5E6F7A8B/0a1b2c3d4e5f_statement.pdf";
    add_evidence(first, "jpeg bytes");
    add_evidence(second, "pdf bytes");
    // A folder without files must add neither a member nor to the count.
    fs::create_directories(evidence() / "reports/RPT-EMPTY");
    // A relative link is backed up with its target's content.
    fs::create_symlink("0a1b2c3d4e5f_statement.pdf",
                       evidence() / "reports/RPT-20260502-5E6F7A8B/1a2b3c4d5e6f_copy.pdf");

    const BackupInfo backup = create_backup(job());
    EXPECT_TRUE(backup.includes_storage);
    const fs::path zip = backups() / backup.filename;
    EXPECT_EQ(
        unzip_names(zip),
        (std::vector<std::string>{"backup_manifest.json", "database/teskar_platform.db",
                                  "storage/" + first, "storage/" + second,
                                  "storage/reports/RPT-20260502-5E6F7A8B/1a2b3c4d5e6f_copy.pdf"}));
    EXPECT_EQ(unzip_member(zip, "storage/" + first), "jpeg bytes");
    EXPECT_EQ(unzip_member(zip, "storage/" + second), "pdf bytes");
    EXPECT_EQ(unzip_member(zip, "storage/reports/RPT-20260502-5E6F7A8B/1a2b3c4d5e6f_copy.pdf"),
              "pdf bytes");
    // Two regular files and the link make 3; the database and the manifest are not counted.
    EXPECT_EQ(Json::parse(unzip_member(zip, "backup_manifest.json"))["evidence_file_count"], 3);
}

TEST_F(BackupCreation, BackupFolderInsideTheEvidenceFolderIsLeftOut) {
    add_evidence("reports/R/aaaaaaaaaaaa_note.txt", "note");
    BackupJob inside = job();
    // Places the backup folder where the evidence copy would walk through it.
    inside.backup_folder = evidence() / "backups";
    const BackupInfo earlier = create_backup(inside);
    // By now the first archive lies inside the evidence folder. Without the exclusion this run
    // would pack it, and each later backup would contain the earlier ones.
    const BackupInfo later = create_backup(inside);

    const auto names = unzip_names(inside.backup_folder / later.filename);
    EXPECT_EQ(names,
              (std::vector<std::string>{"backup_manifest.json", "database/teskar_platform.db",
                                        "storage/reports/R/aaaaaaaaaaaa_note.txt"}));
    // Two backups made right after each other must still get separate names.
    EXPECT_NE(earlier.filename, later.filename);
}

TEST_F(BackupCreation, NeverHoldsSettingsOrSecrets) {
    add_evidence("reports/R/aaaaaaaaaaaa_note.txt", "note");
    const fs::path zip = backups() / create_backup(job()).filename;
    for (const auto& name : unzip_names(zip)) {
        EXPECT_EQ(name.find(".env"), std::string::npos) << name;
        EXPECT_EQ(name.find("jwt"), std::string::npos) << name;
        // Searches the unpacked content, because compression would hide a plain string in the raw
        // archive bytes.
        const std::string content = unzip_member(zip, name);
        EXPECT_EQ(content.find(kSigningKey), std::string::npos) << name;
        EXPECT_EQ(content.find(kSmtpPassword), std::string::npos) << name;
    }
}

TEST_F(BackupCreation, SnapshotIsConsistentWhileTheServiceKeepsWriting) {
    {
        // This connection closes at the end of the block, before the writer thread opens its own.
        SqliteFile db(database());
        db.execute("CREATE TABLE ledger (id INTEGER PRIMARY KEY, amount INTEGER NOT NULL)");
        db.execute("CREATE TABLE ledger_total (total INTEGER NOT NULL)");
        // The UPDATE in the writer changes existing rows only, so the total needs its one row from
        // the start.
        db.execute("INSERT INTO ledger_total VALUES (0)");
    }
    // Each transaction keeps the two tables in step; a torn copy would break that.
    std::atomic<bool> stop{false};
    // Counted after each commit. The main thread waits for 50 of them, so the writer is known to
    // be active before the first backup begins.
    std::atomic<int> commits{0};
    std::thread writer([&] {
        SqliteFile db(database());
        while (!stop) {
            // Every transaction adds a row of 3 and raises the total by 3: after 50 commits both
            // the sum and the total are 150. IMMEDIATE takes the write lock at the start instead
            // of at the first change.
            db.execute(
                "BEGIN IMMEDIATE; INSERT INTO ledger (amount) VALUES (3);"
                "UPDATE ledger_total SET total = total + 3; COMMIT;");
            ++commits;
        }
    });
    while (commits < 50) std::this_thread::yield();
    std::vector<BackupInfo> made;
    for (int i = 0; i < 3; ++i) made.push_back(create_backup(job()));
    // The writer must be stopped and joined before its variables go out of scope.
    stop = true;
    writer.join();

    for (const auto& backup : made) {
        const fs::path copy = temp_ / ("copy-" + backup.filename + ".db");
        write_file(copy, unzip_member(backups() / backup.filename, "database/teskar_platform.db"));
        SqliteFile restored(copy);
        EXPECT_EQ(restored.scalar("PRAGMA integrity_check"), "ok");
        // The number of commits in each copy is unknown, so the two sides are compared with each
        // other and not with a fixed value. coalesce turns the NULL sum of an empty table into 0.
        EXPECT_EQ(restored.scalar("SELECT coalesce(sum(amount), 0) FROM ledger"),
                  restored.scalar("SELECT total FROM ledger_total"));
    }
}

TEST_F(BackupCreation, RefusalsAnswerTheirStatusAndLeaveNothing) {
    struct Case {
        const char* name;
        std::string backend;
        std::string url;
        int status;
        std::string detail;
    };
    const fs::path missing = data() / "gone.db";
    // A relative path is reported as absolute, without its "./". Where the URL names no file, in
    // memory or with no path, the message says None. A backend other than SQLite is a 501, not a
    // 500.
    const Case cases[] = {
        {"missing file", "sqlite", "sqlite:///" + missing.string(), 500,
         "Database file not found: " + missing.string()},
        {"relative missing file", "sqlite", "sqlite:///./nowhere/x.db", 500,
         "Database file not found: " + (fs::current_path() / "nowhere/x.db").string()},
        {"memory database", "sqlite", "sqlite:///:memory:", 500, "Database file not found: None"},
        {"no path", "sqlite", "sqlite://", 500, "Database file not found: None"},
        {"other backend", "mysql", "mysql://u:p@h/d", 501,
         "Automated database backup is not available for mysql."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackupJob refused = job();
        refused.backend = c.backend;
        refused.database_url = c.url;
        expect_refusal(refused, c.status, c.detail);
        // Checked inside the loop, so a leftover is reported under the case that caused it.
        EXPECT_TRUE(backup_folder_entries().empty());
    }
}

TEST_F(BackupCreation, FailureHalfWayLeavesNoWorkFolderOrTemporaryZip) {
    // The database copy is made before the evidence copy meets the broken link.
    add_evidence("reports/R/aaaaaaaaaaaa_good.txt", "good");
    // The link's target never exists, so copying this entry must fail while the other evidence
    // file is readable.
    fs::create_symlink(temp_ / "vanished.jpg", evidence() / "reports/R/bbbbbbbbbbbb_broken.jpg");
    EXPECT_THROW(create_backup(job()), std::runtime_error);
    // The good file and the database copy were possible, yet none of that partial work may stay.
    EXPECT_TRUE(backup_folder_entries().empty());

    // Nothing of the failed run is in the way of the next one.
    fs::remove(evidence() / "reports/R/bbbbbbbbbbbb_broken.jpg");
    // With the broken link gone the same job succeeds, which shows that the failure left no
    // lasting state.
    const BackupInfo first = create_backup(job());
    EXPECT_EQ(backup_folder_entries(), std::vector<std::string>{first.filename});
}

TEST_F(BackupCreation, PublishingNeverReplacesAnExistingBackup) {
    const std::string taken = "TESKAR_Backup_20250314_081502_004211.zip";
    // Occupies the wanted name, as if another backup had been published first.
    write_file(backups() / taken, "earlier backup");
    write_file(backups() / (taken + ".tmp"), "new backup");

    // Returns the name really used, which the caller must take instead of the one it asked for.
    const std::string published = publish_backup(backups() / (taken + ".tmp"), backups(), taken);
    EXPECT_NE(published, taken);
    // The substitute must still match the backup name pattern.
    EXPECT_TRUE(is_backup_name(published));
    EXPECT_EQ(read_file(backups() / taken), "earlier backup");
    EXPECT_EQ(read_file(backups() / published), "new backup");
    // The temporary file is moved to its new name and not left beside it.
    EXPECT_FALSE(fs::exists(backups() / (taken + ".tmp")));
}

TEST_F(BackupCreation, MissingBackupFolderIsCreated) {
    BackupJob nested = job();
    // Three levels are missing here, so creating just the last folder would not be enough.
    nested.backup_folder = temp_ / "new" / "deeper" / "backups";
    const BackupInfo backup = create_backup(nested);
    EXPECT_TRUE(fs::is_regular_file(nested.backup_folder / backup.filename));
}

}  // namespace
}  // namespace teskar::test
