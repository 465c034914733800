#include <gtest/gtest.h>

#include <regex>

#include "support/system_fixture.hpp"

namespace teskar::test {
namespace {

using api::Json;
namespace fs = std::filesystem;

constexpr const char* kSmtpPassword = "smtp-secret-in-dotenv-7Hq2";

std::vector<std::string> folder_entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void add_evidence(const SystemService& service, const std::string& key,
                  const std::string& content) {
    fs::create_directories((service.storage() / key).parent_path());
    write_file(service.storage() / key, content);
}

// Complete backups through the real service, with a settings file holding a secret.
class BackupRoutes : public ::testing::Test {
  protected:
    static SystemService::Options with_dotenv() {
        SystemService::Options options;
        options.prepare = [](const fs::path& data) {
            write_file(data / ".env", std::string("SMTP_PASSWORD=") + kSmtpPassword + "\n");
        };
        return options;
    }
    std::string audit_rows() const {
        SqliteFile db(service_.database());
        return db.scalar(
            "SELECT group_concat(entity_type || '|' || entity_id || '|' || actor || '|' || action "
            "|| '|' || note, "
            "char(10)) FROM audit_events WHERE entity_type = 'system'");
    }

    SystemService service_{with_dotenv()};
};

TEST_F(BackupRoutes, CreatesAVerifiedCompleteBackupAndAuditsIt) {
    const auto created = service_.post("/system/backups");
    ASSERT_EQ(created.status, 201) << created.body;
    const Json backup = json_of(created);
    EXPECT_EQ(keys_of(backup), (std::vector<std::string>{"filename", "created_at", "size_bytes",
                                                         "includes_database", "includes_storage"}));
    const std::string name = backup["filename"];
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(TESKAR_Backup_\d{8}_\d{6}_\d{6}\.zip)")))
        << name;
    EXPECT_EQ(backup["includes_database"], true);
    EXPECT_EQ(backup["includes_storage"], false);
    const fs::path zip = service_.backups() / name;
    EXPECT_EQ(backup["size_bytes"], fs::file_size(zip));
    EXPECT_EQ(folder_entries(service_.backups()), std::vector<std::string>{name});

    const auto [tested, status] = shell("unzip -t " + quoted(zip));
    EXPECT_EQ(status, 0) << tested;
    EXPECT_EQ(unzip_names(zip),
              (std::vector<std::string>{"backup_manifest.json", "database/teskar_platform.db"}));
    const fs::path copy = service_.data_dir().parent_path() / "restored.db";
    write_file(copy, unzip_member(zip, "database/teskar_platform.db"));
    const auto [users, opened] =
        shell("sqlite3 " + quoted(copy) + " 'SELECT username FROM users ORDER BY username'");
    ASSERT_EQ(opened, 0) << users;
    EXPECT_EQ(users, "admin\nclient\ndispatcher\nmanager\nstaff\nsuper-admin\nsupervisor\nuser1\n");

    const Json manifest = Json::parse(unzip_member(zip, "backup_manifest.json"));
    EXPECT_EQ(keys_of(manifest), kManifestKeys);
    EXPECT_EQ(manifest["created_by"], "manager");
    EXPECT_EQ(manifest["database_backend"], "sqlite");
    EXPECT_EQ(manifest["evidence_file_count"], 0);

    // Neither the settings file, the signing key nor the SMTP password is in the archive.
    const std::string signing_key = read_file(service_.data_dir() / ".desktop-jwt-secret");
    for (const auto& member : unzip_names(zip)) {
        const std::string content = unzip_member(zip, member);
        EXPECT_EQ(content.find(kSmtpPassword), std::string::npos) << member;
        EXPECT_EQ(content.find(signing_key), std::string::npos) << member;
        EXPECT_EQ(content.find(shared_signing_key()), std::string::npos) << member;
    }

    EXPECT_EQ(audit_rows(),
              "system|" + name +
                  "|manager|Complete backup created|sqlite database and evidence storage "
                  "included; environment secrets excluded");
}

TEST_F(BackupRoutes, EvidenceOfTwoReportsIsIncludedUnderItsStorageKeys) {
    const std::string first = "reports/RPT-20260501-1A2B3C4D/9f3c0a1b2d4e_front_gate.jpg";
    const std::string second = "reports/RPT-20260502-5E6F7A8B/0a1b2c3d4e5f_statement.pdf";
    add_evidence(service_, first, "jpeg bytes");
    add_evidence(service_, second, "pdf bytes");

    const Json backup = json_of(service_.post("/system/backups", api::roles::kSuperAdmin));
    EXPECT_EQ(backup["includes_storage"], true);
    const fs::path zip = service_.backups() / backup["filename"].get<std::string>();
    EXPECT_EQ(unzip_names(zip),
              (std::vector<std::string>{"backup_manifest.json", "database/teskar_platform.db",
                                        "storage/" + first, "storage/" + second}));
    EXPECT_EQ(Json::parse(unzip_member(zip, "backup_manifest.json"))["evidence_file_count"], 2);
}

TEST_F(BackupRoutes, FailedBackupLeavesNothingAndNoAuditEvent) {
    add_evidence(service_, "reports/R/aaaaaaaaaaaa_ok.txt", "ok");
    fs::create_symlink(service_.data_dir() / "gone.jpg",
                       service_.storage() / "reports/R/bbbbbbbbbbbb_gone.jpg");

    const auto failed = service_.post("/system/backups");
    EXPECT_EQ(failed.status, 500) << failed.body;
    EXPECT_TRUE(folder_entries(service_.backups()).empty());
    EXPECT_EQ(audit_rows(), "");
}

TEST_F(BackupRoutes, ListsNewestFirstWithLimitsAndFlags) {
    const std::string first = json_of(service_.post("/system/backups"))["filename"];
    const std::string second = json_of(service_.post("/system/backups"))["filename"];
    // Named like a backup but not a ZIP; dated back so the real ones come first.
    write_file(service_.backups() / "TESKAR_Backup_20200101_000000_000000.zip", "not a zip");
    fs::last_write_time(service_.backups() / "TESKAR_Backup_20200101_000000_000000.zip",
                        fs::last_write_time(service_.backups() / first) - std::chrono::hours(24));
    write_file(service_.backups() / "TESKAR_Backup_20990101_000000_000000.zip.tmp", "unfinished");

    const auto listed = service_.get("/system/backups");
    ASSERT_EQ(listed.status, 200) << listed.body;
    const Json backups = json_of(listed);
    ASSERT_EQ(backups.size(), 3u) << backups.dump(2);
    EXPECT_EQ(backups[0]["filename"], second);
    EXPECT_EQ(backups[1]["filename"], first);
    EXPECT_EQ(backups[2], Json::parse(R"({"filename":"TESKAR_Backup_20200101_000000_000000.zip",
        "created_at":")" + backups[2]["created_at"].get<std::string>() +
                                      R"(",
        "size_bytes":9,"includes_database":false,"includes_storage":false})"));
    EXPECT_EQ(backups[0]["includes_database"], true);

    const Json one = json_of(service_.get("/system/backups?limit=1"));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0]["filename"], second);
    EXPECT_EQ(json_of(service_.get("/system/backups?limit=500")).size(), 3u);

    for (const char* limit : {"0", "501", "-1", "ten"}) {
        SCOPED_TRACE(limit);
        const auto refused = service_.get(std::string("/system/backups?limit=") + limit);
        EXPECT_EQ(refused.status, 422) << refused.body;
        EXPECT_EQ(json_of(refused)["detail"][0]["loc"], Json::parse(R"(["query","limit"])"));
    }
}

TEST_F(BackupRoutes, DownloadsOnlyFinalBackupsByTheirBareName) {
    const std::string name = json_of(service_.post("/system/backups"))["filename"];
    write_file(service_.backups() / (name + ".tmp"), "unfinished");
    write_file(service_.backups() / "foo.zip", "other");

    const auto download = service_.get("/system/backups/" + name);
    ASSERT_EQ(download.status, 200) << download.body;
    EXPECT_EQ(download.header("content-type"), "application/zip");
    EXPECT_EQ(download.header("content-disposition"), "attachment; filename=\"" + name + "\"");
    EXPECT_EQ(download.body, read_file(service_.backups() / name));

    for (const std::string& refused :
         {std::string("..%2Fteskar_platform.db"), name + ".tmp", std::string("foo.zip"),
          std::string("TESKAR_Backup_20990101_000000_000000.zip"),
          std::string("TESKAR_Backup_x%2F..%2F..%2Fteskar_platform.db"),
          std::string("..%2Fbackups%2F") + name}) {
        SCOPED_TRACE(refused);
        const auto response = service_.get("/system/backups/" + refused);
        EXPECT_EQ(response.status, 404) << response.body;
        EXPECT_EQ(response.body, R"({"detail":"Backup not found"})");
    }
}

TEST_F(BackupRoutes, OnlySettingsEditorsReachTheBackups) {
    for (const std::string_view role :
         {api::roles::kSupervisor, api::roles::kDispatcher, api::roles::kStaff, api::roles::kClient,
          std::string_view()}) {
        SCOPED_TRACE(std::string(role));
        const long expected = role.empty() ? 401 : 403;
        EXPECT_EQ(service_.post("/system/backups", role).status, expected);
        EXPECT_EQ(service_.get("/system/backups", role).status, expected);
        EXPECT_EQ(service_.get("/system/backups/TESKAR_Backup_x.zip", role).status, expected);
    }
    EXPECT_TRUE(folder_entries(service_.backups()).empty());
}

}  // namespace
}  // namespace teskar::test
