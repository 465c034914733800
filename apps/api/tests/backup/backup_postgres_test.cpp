#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <regex>

#include "app/http/error_status.hpp"
#include "app/http/http_error.hpp"
#include "app/json.hpp"
#include "app/services/backup/backups.hpp"
#include "app/text.hpp"
#include "support/system_fixture.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {
namespace {

using namespace teskar::api;
namespace fs = std::filesystem;

// Replaces PATH for one test; the old value comes back afterwards.
class SearchPath {
  public:
    explicit SearchPath(const std::string& value) {
        if (const char* old = std::getenv("PATH")) old_ = old;
        ::setenv("PATH", value.c_str(), 1);
    }
    ~SearchPath() { ::setenv("PATH", old_.c_str(), 1); }
    SearchPath(const SearchPath&) = delete;
    SearchPath& operator=(const SearchPath&) = delete;

  private:
    std::string old_ = "/usr/bin:/bin";
};

class PostgresBackup : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(evidence());
        fs::create_directories(tools());
        const char* url = std::getenv("TESKAR_TEST_POSTGRES_URL");
        if (url) url_ = url;
    }

    fs::path backups() const { return temp_ / "backups"; }
    fs::path evidence() const { return temp_ / "storage"; }
    fs::path tools() const { return temp_ / "bin"; }

    BackupJob job(const std::string& url) const {
        return {"postgresql", url, backups(), evidence(), "admin", {}};
    }
    void fake_tool(const std::string& name, const std::string& body) const {
        write_file(tools() / name, "#!/bin/sh\n" + body + "\n");
        fs::permissions(tools() / name, fs::perms::owner_all);
    }
    std::vector<std::string> backup_folder_entries() const {
        std::vector<std::string> names;
        if (fs::exists(backups()))
            for (const auto& entry : fs::directory_iterator(backups()))
                names.push_back(entry.path().filename().string());
        return names;
    }
    void expect_refusal(const BackupJob& refused, int status, const std::string& detail) const {
        try {
            create_backup(refused);
            ADD_FAILURE() << "no refusal";
        } catch (const DomainError& error) {
            EXPECT_EQ(http::status_of(error.kind()), status);
            EXPECT_EQ(error.detail(), detail);
        }
        EXPECT_TRUE(backup_folder_entries().empty());
    }

    TempDir temp_;
    std::string url_;
};

TEST_F(PostgresBackup, DumpOfTheRealServerIsReadableByPgRestore) {
    if (url_.empty()) GTEST_SKIP() << "TESKAR_TEST_POSTGRES_URL is not set";
    const auto [created, status] =
        shell("psql '" + url_ +
              "' -v ON_ERROR_STOP=1 -q -c 'DROP TABLE IF EXISTS backup_probe;"
              " CREATE TABLE backup_probe (id serial PRIMARY KEY, name text);"
              " INSERT INTO backup_probe (name) VALUES ($$probe row$$);'");
    ASSERT_EQ(status, 0) << created;
    write_file(evidence() / "a.txt", "evidence");

    const BackupInfo backup = create_backup(job(url_));
    EXPECT_TRUE(backup.includes_database);
    EXPECT_TRUE(backup.includes_storage);
    const fs::path zip = backups() / backup.filename;
    EXPECT_EQ(unzip_names(zip),
              (std::vector<std::string>{"backup_manifest.json", "database/teskar_postgresql.dump",
                                        "storage/a.txt"}));
    const Json manifest = Json::parse(unzip_member(zip, "backup_manifest.json"));
    EXPECT_EQ(manifest["database_backend"], "postgresql");
    EXPECT_EQ(manifest["database_format"], "postgresql-custom");
    EXPECT_EQ(manifest["database_file"], "database/teskar_postgresql.dump");
    EXPECT_EQ(manifest["database_client"], trim(shell("pg_dump --version").first));
    EXPECT_EQ(manifest["evidence_file_count"], 1);

    const fs::path dump = temp_ / "restored.dump";
    write_file(dump, unzip_member(zip, "database/teskar_postgresql.dump"));
    EXPECT_EQ(manifest["database_size_bytes"], fs::file_size(dump));
    const auto [listing, listed] = shell("pg_restore --list " + quoted(dump));
    ASSERT_EQ(listed, 0) << listing;
    EXPECT_NE(listing.find("TABLE public backup_probe"), std::string::npos) << listing;
    EXPECT_NE(listing.find("TABLE DATA public backup_probe"), std::string::npos) << listing;
    EXPECT_EQ(std::string(backup_folder_entries().front()), backup.filename);
    EXPECT_EQ(backup_folder_entries().size(), 1u);
}

TEST_F(PostgresBackup, ConnectionReachesPgDumpOnlyThroughItsEnvironment) {
    const fs::path seen = temp_ / "seen";
    fake_tool("pg_dump",
              "if [ \"$1\" = --version ]; then echo ' pg_dump (PostgreSQL) 15.99 '; exit 0; fi\n"
              "echo \"args=$*\" > '" +
                  seen.string() +
                  "'\n"
                  "echo "
                  "\"env=$PGDATABASE|$PGHOST|$PGPORT|$PGUSER|$PGCONNECT_TIMEOUT|${PGPASSWORD-unset}"
                  "\" >> '" +
                  seen.string() +
                  "'\n"
                  "printf 'PGDMP-fake' > \"$6\"");
    fake_tool("pg_restore", "exit 0");
    ::unsetenv("PGPASSWORD");

    const std::pair<std::string, std::string> cases[] = {
        {"postgresql://backup%40user:s3cr%3Ap@db.example:6543/teskar%20site",
         "env=teskar site|db.example|6543|backup@user|15|s3cr:p"},
        {"postgresql+psycopg://teskar@/teskar_site",
         "env=teskar_site|localhost|5432|teskar|15|unset"},
    };
    for (const auto& [url, environment] : cases) {
        SCOPED_TRACE(url);
        BackupInfo backup;
        {
            SearchPath path(tools().string());
            backup = create_backup(job(url));
        }
        const std::string lines = read_file(seen);
        const std::string args = lines.substr(0, lines.find('\n'));
        EXPECT_TRUE(std::regex_match(
            args,
            std::regex("args=--format=custom --no-owner --no-privileges --no-password --file " +
                       backups().string() +
                       R"(/\.teskar_backup_[0-9a-f]+/database/teskar_postgresql\.dump)")))
            << args;
        EXPECT_EQ(lines.substr(lines.find('\n') + 1), environment + "\n");
        const Json manifest =
            Json::parse(unzip_member(backups() / backup.filename, "backup_manifest.json"));
        EXPECT_EQ(manifest["database_client"], "pg_dump (PostgreSQL) 15.99");
    }
}

TEST_F(PostgresBackup, ToolFailuresAnswerTheirStatusAndLeaveNothing) {
    const std::string url = "postgresql://teskar:pw@127.0.0.1:5/teskar_test";
    const std::string version =
        "if [ \"$1\" = --version ]; then echo 'pg_dump (PostgreSQL) 15'; exit 0; fi\n";
    struct Case {
        const char* name;
        std::string pg_dump;     // empty: not on the search path
        std::string pg_restore;  // empty: not on the search path
        int status;
        std::string detail;
    };
    const Case cases[] = {
        {"no pg_dump", "", "exit 0", 500,
         "The PostgreSQL backup utilities are unavailable in the API service."},
        {"no pg_restore", version + "printf PGDMP > \"$6\"", "", 500,
         "The PostgreSQL backup utilities are unavailable in the API service."},
        {"dump fails with a message",
         version + "echo 'pg_dump: warning: first' >&2\n"
                   "echo 'pg_dump: error: connection refused' >&2\n"
                   "echo '' >&2; exit 1",
         "exit 0", 500, "PostgreSQL backup failed: pg_dump: error: connection refused"},
        {"dump fails silently", version + "exit 2", "exit 0", 500,
         "PostgreSQL backup failed: The PostgreSQL backup utility returned an error."},
        {"version fails", "exit 1", "exit 0", 500,
         "PostgreSQL backup failed: The PostgreSQL backup utility returned an error."},
        {"restore list fails", version + "printf PGDMP > \"$6\"",
         "echo 'pg_restore: error: input file is too short' >&2; exit 1", 500,
         "PostgreSQL backup failed: pg_restore: error: input file is too short"},
        {"empty dump", version + ": > \"$6\"", "exit 0", 500,
         "PostgreSQL backup validation produced an empty archive."},
        {"no dump file", version + "exit 0", "exit 0", 500,
         "PostgreSQL backup validation produced an empty archive."},
        {"slow dump", version + "exec /bin/sleep 30", "exit 0", 504,
         "The PostgreSQL backup operation timed out."},
        {"slow version", "/bin/sleep 30", "exit 0", 504,
         "The PostgreSQL backup operation timed out."},
        {"slow restore", version + "printf PGDMP > \"$6\"", "/bin/sleep 30", 504,
         "The PostgreSQL backup operation timed out."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(tools());
        fs::create_directories(tools());
        if (!c.pg_dump.empty()) fake_tool("pg_dump", c.pg_dump);
        if (!c.pg_restore.empty()) fake_tool("pg_restore", c.pg_restore);
        SearchPath path(tools().string());
        // The slow tools sleep 30 s and are cut off after 1 s; the others answer at once,
        // which a loaded machine may stretch well past a second.
        const std::chrono::seconds limit(c.status == 504 ? 1 : 60);
        BackupJob slow = job(url);
        slow.postgres_limits = {limit, limit, limit};
        const auto started = std::chrono::steady_clock::now();
        expect_refusal(slow, c.status, c.detail);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    }
}

TEST_F(PostgresBackup, IncompleteConnectionDetailsAreRefusedBeforeAnyTool) {
    for (const char* url : {"postgresql://teskar@127.0.0.1:5432", "postgresql://127.0.0.1/teskar",
                            "postgresql:///teskar"}) {
        SCOPED_TRACE(url);
        SearchPath path(tools().string());  // no tools: reaching one would answer otherwise
        expect_refusal(job(url), 500, "PostgreSQL connection details are incomplete.");
    }
}

}  // namespace
}  // namespace teskar::test
