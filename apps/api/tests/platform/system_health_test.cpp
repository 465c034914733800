/*
 * Exercises the /system/health route against a running service with its own data directory. The
 * tests change the environment, the database or the folders, then request the JSON again and
 * compare status, warnings and the affected section. The expected status is "warning" as soon as
 * there is a warning text and "ok" otherwise. Database counts are checked against queries made
 * directly on the service's SQLite file, so the answer is not compared with itself.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <regex>

#include "support/system_fixture.hpp"

namespace teskar::test {
namespace {

using api::Json;
namespace fs = std::filesystem;

// Hands the data directory to an unprivileged user and makes the backup folder
// read-only for it; as root the service then runs as that user, since root passes
// every write-permission test.
struct ReadOnlyBackups {
    // Set when the tests run as root and names the account that takes over the files; without a
    // value, ownership stays as it is.
    std::optional<std::string> user;

    // Returns void because the fatal ASSERT macros need that; a failed one leaves this function
    // only, not the test that caused the call.
    void operator()(const fs::path& data) const {
        fs::create_directories(data / "backups");
        if (user) {
            const passwd* account = ::getpwnam(user->c_str());
            ASSERT_NE(account, nullptr);
            // The iterator visits what lies below the parent but not the parent itself, which
            // therefore gets its own chown afterwards. lchown changes a symbolic link rather than
            // the file it points to.
            for (const auto& entry : fs::recursive_directory_iterator(data.parent_path()))
                ASSERT_EQ(::lchown(entry.path().c_str(), account->pw_uid, account->pw_gid), 0);
            ASSERT_EQ(::chown(data.parent_path().c_str(), account->pw_uid, account->pw_gid), 0);
        }
        // Replaces the whole mode, leaving the owner able to list and enter the folder but not to
        // create files in it. This comes after the folder has been created and handed over.
        fs::permissions(data / "backups", fs::perms::owner_read | fs::perms::owner_exec);
    }
};

TEST(SystemHealth, FreshInstallationIsOkWithTheDatabaseAndItsCounts) {
    SystemService service;
    const auto response = service.get("/system/health");
    ASSERT_EQ(response.status, 200) << response.body;
    const Json health = json_of(response);

    // The list comparison pins the order of the keys as well as their presence.
    EXPECT_EQ(keys_of(health),
              (std::vector<std::string>{"status", "version", "generated_at", "database", "storage",
                                        "backups", "email", "counts", "warnings"}));
    EXPECT_EQ(health["status"], "ok") << health.dump(2);
    EXPECT_EQ(health["warnings"], Json::array());
    EXPECT_EQ(health["version"], "1.0.0");
    // The fraction of a second is either absent or exactly six digits, and the time must end in Z.
    EXPECT_TRUE(std::regex_match(health["generated_at"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?Z)")));
    // Made canonical so that the text matches the resolved paths in the answer even when the
    // temporary folder is reached through a link.
    const std::string data = fs::canonical(service.data_dir()).string();
    EXPECT_EQ(health["database"], Json::parse(R"({"status":"ok","backend":"sqlite","location":")" +
                                              data + R"(/teskar_platform.db"})"));
    EXPECT_EQ(health["storage"],
              Json::parse(R"({"path":")" + data + R"(/storage","exists":true,"writable":true})"));
    EXPECT_EQ(health["backups"],
              Json::parse(R"({"path":")" + data + R"(/backups","writable":true,"count":0})"));
    EXPECT_EQ(health["email"],
              Json::parse(R"({"enabled":false,"host_configured":false,"sender_configured":false,
                              "password_source":"Not configured"})"));

    // Every count is the table's row count, as the database itself reports it.
    const std::vector<std::pair<std::string, std::string>> tables = {
        {"users", "users"},
        {"sites", "sites"},
        {"categories", "category_definitions"},
        {"reports", "reports"},
        {"dispatch_orders", "dispatch_orders"},
        {"shifts", "shifts"},
        {"end_of_shift_reports", "end_of_shift_reports"},
        {"push_devices", "push_devices"},
        {"emergency_events", "emergency_events"},
        {"audit_events", "audit_events"},
    };
    SqliteFile db(service.database());
    db.execute("UPDATE users SET active = 0 WHERE username = 'client'");  // inactive still counts
    // Requested again after the update, so that the counts and the queries below see the same
    // rows.
    const Json counts = json_of(service.get("/system/health"))["counts"];
    std::vector<std::string> keys;
    for (const auto& [key, table] : tables) {
        keys.push_back(key);
        // Both sides are compared as text: dump() writes the JSON number as digits, and the query
        // result is compared in that form.
        EXPECT_EQ(counts[key].dump(), db.scalar("SELECT COUNT(*) FROM " + table)) << key;
    }
    // The loop would not notice an additional count; comparing the complete key list does, and
    // fixes the order too.
    EXPECT_EQ(keys_of(counts), keys);
    EXPECT_GE(counts["users"], 7);
}

TEST(SystemHealth, OnlySettingsEditorsMayReadIt) {
    SystemService service;
    // A known role without the right gets 403, whereas the empty role expects 401, the answer to a
    // caller who is not signed in.
    const std::pair<std::string_view, long> cases[] = {
        {api::roles::kSuperAdmin, 200}, {api::roles::kAdmin, 200},
        {api::roles::kManager, 200},    {api::roles::kSupervisor, 403},
        {api::roles::kDispatcher, 403}, {api::roles::kStaff, 403},
        {api::roles::kClient, 403},     {"", 401},
    };
    for (const auto& [role, status] : cases) {
        SCOPED_TRACE(std::string(role));
        const auto response = service.get("/system/health", role);
        EXPECT_EQ(response.status, status) << response.body;
        if (status == 403) {
            EXPECT_EQ(json_of(response)["detail"], "Insufficient role");
        }
    }
}

TEST(SystemHealth, UnwritableBackupFolderIsAWarning) {
    // Write permission bits do not stop root, so under root the service has to run as "nobody" for
    // the folder to be unwritable. An ordinary user is already bound by them and needs no switch.
    const bool root = ::geteuid() == 0;
    const ReadOnlyBackups read_only{root ? std::optional<std::string>("nobody") : std::nullopt};
    SystemService service({{}, read_only.user, read_only});

    const Json health = json_of(service.get("/system/health"));
    EXPECT_EQ(health["status"], "warning");
    EXPECT_EQ(health["backups"]["writable"], false);
    // Storage stays writable, which shows that the warning comes from the backup folder alone.
    EXPECT_EQ(health["storage"]["writable"], true);
    EXPECT_EQ(health["warnings"], Json::array({"Backup storage is not writable."}));
}

TEST(SystemHealth, EmailWarningsFollowTheEffectiveSettings) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        std::vector<std::string> warnings;
        std::string password_source;
    };
    // A missing host or sender matters only while e-mail is enabled, so the disabled case expects
    // no warning. The password check differs: a user name without a password warns even though
    // that case never sets SMTP_ENABLED.
    const Case cases[] = {
        {"enabled without sender",
         {{"SMTP_ENABLED", "true"}, {"SMTP_HOST", "smtp.example.com"}},
         {"Email is enabled, but the SMTP host or sender email is missing."},
         "Not configured"},
        {"disabled without host",
         {{"SMTP_ENABLED", "false"}, {"SMTP_SENDER_EMAIL", "ops@example.com"}},
         {},
         "Not configured"},
        {"user name, password in the environment",
         {{"SMTP_USERNAME", "mailer"}, {"TESKAR_SMTP_PASSWORD", "pw-from-env"}},
         {},
         "Environment variable"},
        {"user name without a password",
         {{"SMTP_USERNAME", "mailer"}},
         {"SMTP authentication is configured, but no password is available."},
         "Not configured"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SystemService service({c.environment, std::nullopt, {}});
        {
            // The sample installation brings its own e-mail row; without one the row is
            // made from the SMTP settings on first read.
            api::db::Engine engine("sqlite:///" + service.database().string());
            api::db::Session session(engine);
            // Has to be committed before the health request, or the service would still read the
            // sample row and ignore this case's environment. The block also closes the session and
            // engine first.
            session.execute("DELETE FROM email_settings");
            session.commit();
        }
        const Json health = json_of(service.get("/system/health"));
        EXPECT_EQ(health["warnings"], Json(c.warnings)) << health.dump(2);
        EXPECT_EQ(health["status"], c.warnings.empty() ? "ok" : "warning");
        EXPECT_EQ(health["email"]["password_source"], c.password_source);
        // Searches the entire answer, not just the e-mail section: the source of the password may
        // be reported, its value may not.
        EXPECT_EQ(health.dump().find("pw-from-env"), std::string::npos);
    }
}

TEST(SystemHealth, BackupCountTakesFinalBackupNamesOnly) {
    SystemService service;
    // Two of the five names count. The others miss one condition each: a ".tmp" ending on an
    // otherwise full name, no backup prefix, or a prefix without the .zip ending.
    for (const char* name :
         {"TESKAR_Backup_20250101_000000_000000.zip", "TESKAR_Backup_20250102_000000_000000.zip",
          "TESKAR_Backup_20250103_000000_000000.zip.tmp", "other.zip", "TESKAR_Backup_notes.txt"})
        write_file(service.backups() / name, "x");
    EXPECT_EQ(json_of(service.get("/system/health"))["backups"]["count"], 2);
}

}  // namespace
}  // namespace teskar::test
