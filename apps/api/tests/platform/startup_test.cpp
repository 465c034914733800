/*
 * Runs the service as a separate process on a data directory of its own and judges the start from
 * outside: by exit status, files and their modes, log text and HTTP answers. A test first puts in
 * place whatever the start should find, such as a key file, a .env or leftovers, and only then
 * creates the ServiceProcess. Tests of a good start wait until the service is healthy before they
 * look at files; tests of a failed start wait for the process to exit and then read the fatal log.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>
#include <vector>

#include "app/security/tokens.hpp"
#include "support/http_client.hpp"
#include "support/service_process.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {
namespace {

// GoogleTest builds a new fixture for each test, so no key, log or database passes from one test
// to the next. Within a test, successive processes share the directory, which the restart test
// relies on.
class Startup : public ::testing::Test {
  protected:
    // A subfolder of the temporary folder that does not exist at first, so a fresh start has to
    // create it. Files that must lie outside the data directory can go beside it.
    std::filesystem::path data_dir() const { return temp_ / "data"; }
    std::filesystem::path key_file() const { return data_dir() / ".desktop-jwt-secret"; }
    std::filesystem::path log_file() const { return data_dir() / "logs" / "desktop-api.log"; }
    std::filesystem::path fatal_log() const {
        return data_dir() / "logs" / "desktop-api-fatal.log";
    }

    // The usual launch. Tests that need a fixed port or closed streams change the copy returned
    // here.
    ServiceOptions options(std::map<std::string, std::string> environment = {}) const {
        return ServiceOptions{data_dir(), 0, std::move(environment), false};
    }

    // As a fixture member it outlives the ServiceProcess objects, which are local to the test
    // bodies.
    TempDir temp_;
};

TEST_F(Startup, FreshStartPreparesTheDataDirectoryAndServesHealth) {
    ServiceProcess service(options());
    ASSERT_TRUE(service.wait_until_healthy()) << service.standard_error();

    for (const char* folder : {"storage", "backups", "logs"})
        EXPECT_TRUE(std::filesystem::is_directory(data_dir() / folder)) << folder;

    const std::string key = read_file(key_file());
    // On a mismatch only the length is printed, so the key itself stays out of the test output.
    EXPECT_TRUE(std::regex_match(key, std::regex("[A-Za-z0-9_-]{86}"))) << key.size();
    struct stat info {};
    ASSERT_EQ(::stat(key_file().c_str(), &info), 0);
    // The mask removes the file type bits from st_mode; what remains must be read and write for
    // the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const auto health = http_get(service.url("/health"));
    EXPECT_EQ(health.status, 200);
    // Compared as exact text, so the order of the fields and the lack of spaces matter too.
    EXPECT_EQ(health.body,
              R"({"status":"ok","service":"Y.M.I.R. FOLM Local Hub API","version":"1.0.0"})");
    EXPECT_EQ(health.header("content-type"), "application/json");

    // The key never reaches the log or the output.
    EXPECT_EQ(read_file(log_file()).find(key), std::string::npos);
    EXPECT_EQ(service.standard_output().find(key), std::string::npos);
}

TEST_F(Startup, FirstLogLinesHaveTheOperatorFormat) {
    ServiceProcess service(options());
    ASSERT_TRUE(service.wait_until_healthy());
    // Stopping first means that the log no longer grows while it is read.
    service.stop();
    std::istringstream lines(read_file(log_file()));
    std::string first, second, third;
    std::getline(lines, first);
    std::getline(lines, second);
    std::getline(lines, third);
    const std::string stamp = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3})";
    // The log shows the resolved path, so the expected one is resolved as well; a temporary folder
    // reached through a link would not match otherwise. Below, the path's special characters are
    // escaped before it joins the pattern: "/tmp/a.b" becomes "/tmp/a\.b", where the dot matches
    // only a dot.
    const std::string resolved = std::filesystem::weakly_canonical(data_dir()).string();
    EXPECT_TRUE(std::regex_match(
        first,
        std::regex(stamp + " INFO teskar\\.desktop Desktop data directory: " +
                   std::regex_replace(resolved, std::regex(R"([.^$|()\[\]{}*+?\\])"), "\\$&"))))
        << first;
    EXPECT_TRUE(std::regex_match(
        second,
        std::regex(stamp +
                   " INFO teskar\\.desktop TESKAR desktop API bootstrap version 0\\.8\\.3")))
        << second;
    EXPECT_TRUE(std::regex_match(third, std::regex(stamp + " INFO teskar\\.desktop .+"))) << third;
    // The same lines go to standard output.
    EXPECT_NE(service.standard_output().find(second), std::string::npos);
}

TEST_F(Startup, RestartKeepsTheKeyAndAppendsToTheLog) {
    std::string key;
    std::uintmax_t log_size = 0;
    {
        // The inner block ends the first process before the second opens the same directory. The
        // log is measured after stop(), so only lines of the second run can make it grow.
        ServiceProcess first(options());
        ASSERT_TRUE(first.wait_until_healthy());
        key = read_file(key_file());
        first.stop();
        log_size = std::filesystem::file_size(log_file());
    }
    ServiceProcess second(options());
    ASSERT_TRUE(second.wait_until_healthy());
    EXPECT_EQ(read_file(key_file()), key);
    EXPECT_GT(std::filesystem::file_size(log_file()), log_size);
}

TEST_F(Startup, UnusableKeyFileIsReplacedWithAWarning) {
    // Empty, too short, and of the right length but made of characters outside the key alphabet:
    // the last shows that 86 characters alone do not make a key usable.
    for (const std::string& content :
         {std::string(""), std::string("short-key"), std::string(86, '*')}) {
        SCOPED_TRACE("key file: '" + content + "'");
        std::filesystem::create_directories(data_dir());
        write_file(key_file(), content);
        ServiceProcess service(options());
        ASSERT_TRUE(service.wait_until_healthy());
        const std::string key = read_file(key_file());
        EXPECT_TRUE(std::regex_match(key, std::regex("[A-Za-z0-9_-]{86}")));
        const std::string log = read_file(log_file());
        EXPECT_NE(log.find(" WARNING teskar.desktop Signing key file"), std::string::npos) << log;
        EXPECT_EQ(log.find(key), std::string::npos);
        service.stop();
        // The data directory is kept between rounds. Without this, the warning of the first round
        // would satisfy the search in the later ones.
        std::filesystem::remove(log_file());
    }
}

TEST_F(Startup, JwtSecretFromTheEnvironmentStillCreatesTheKeyFile) {
    ServiceProcess service(options({{"JWT_SECRET", "parent-given-secret"}}));
    ASSERT_TRUE(service.wait_until_healthy());
    // The given secret has 19 characters, so a file of 86 cannot be a copy of it.
    EXPECT_EQ(read_file(key_file()).size(), 86u);
}

TEST_F(Startup, RunsWithStandardStreamsClosed) {
    // With the standard descriptors closed, files opened later may be given their numbers. The
    // start must still succeed, and its lines must reach the log file.
    ServiceOptions closed = options();
    closed.close_standard_streams = true;
    ServiceProcess service(closed);
    EXPECT_TRUE(service.wait_until_healthy());
    EXPECT_NE(read_file(log_file()).find("bootstrap version"), std::string::npos);
}

// Each case must stop the start on the fatal path: ERROR line, fatal log, non-zero exit.
TEST_F(Startup, FatalPath) {
    // An empty `dotenv` means that no .env file is written. `expected_error` need only be a part
    // of the fatal log's first line.
    struct Case {
        std::string name;
        std::map<std::string, std::string> environment;
        std::string dotenv;
        std::string expected_error;
    };
    const std::vector<Case> cases = {
        {"production inherited from the parent",
         {{"ENVIRONMENT", "production"}},
         "",
         "Production mode requires PostgreSQL; SQLite is not permitted."},
        // The desktop database location cannot be moved by .env, so the SQLite rule still fires.
        {"production from .env",
         {},
         "ENVIRONMENT=production\nDATABASE_URL=postgresql://db/x\n",
         "Production mode requires PostgreSQL; SQLite is not permitted."},
        {"lower-case database_url from the parent",
         {{"environment", "production"}, {"database_url", "postgresql://db/x"}},
         "",
         "Production mode requires PostgreSQL; SQLite is not permitted."},
        {"port that is no number",
         {{"TESKAR_DESKTOP_API_PORT", "abc"}},
         "",
         "TESKAR_DESKTOP_API_PORT"},
        {"empty port", {{"TESKAR_DESKTOP_API_PORT", ""}}, "", "TESKAR_DESKTOP_API_PORT"},
        {"setting that does not parse",
         {{"ACCESS_TOKEN_MINUTES", "soon"}},
         "",
         "access_token_minutes"},
        {"empty signing key from .env", {}, "JWT_SECRET=\n", "JWT_SECRET"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the logs of the case before, which would otherwise meet the checks below even if
        // this start wrote nothing.
        std::filesystem::remove_all(data_dir());
        std::filesystem::create_directories(data_dir());
        // The file has to be there before the process starts.
        if (!c.dotenv.empty()) write_file(data_dir() / ".env", c.dotenv);
        ServiceProcess service(options(c.environment));
        const auto status = service.wait_for_exit();
        // An empty result means that the process did not exit in time. The assertion must come
        // before `status` is dereferenced.
        ASSERT_TRUE(status.has_value()) << "still running";
        EXPECT_NE(*status, 0);
        const std::string log = read_file(log_file());
        EXPECT_NE(log.find(" ERROR teskar.desktop TESKAR desktop API failed to start"),
                  std::string::npos)
            << log;
        ASSERT_TRUE(std::filesystem::exists(fatal_log()));
        const std::string fatal = read_file(fatal_log());
        // One line with the reason first, then the trace.
        const std::string first_line = fatal.substr(0, fatal.find('\n'));
        EXPECT_TRUE(first_line.starts_with("TESKAR desktop API failed to start: ")) << fatal;
        EXPECT_NE(first_line.find(c.expected_error), std::string::npos) << fatal;
        // The search begins where the first line ends, so the trace has to follow the reason and
        // cannot be part of it.
        EXPECT_NE(fatal.find("Call stack at the throw site", first_line.size()), std::string::npos)
            << fatal;
    }
}

TEST_F(Startup, PortInUseTakesTheFatalPath) {
    // This socket occupies a port for the service to collide with. The address leaves the port at
    // 0, so the kernel picks a free one, and getsockname() then tells which.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    ServiceOptions busy = options();
    // sockaddr_in keeps the port in network byte order, hence the conversion.
    busy.port = ntohs(address.sin_port);
    ServiceProcess service(busy);
    // The listener stays open until the service has exited, or the port could become free in time
    // for it to start. It is closed before the assertions, so a failing one does not leak the
    // descriptor.
    const auto status = service.wait_for_exit();
    ::close(listener);
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    const std::string fatal = read_file(fatal_log());
    // The first line names the reason and the program file and function that failed.
    const std::string first_line = fatal.substr(0, fatal.find('\n'));
    EXPECT_NE(first_line.find("Address already in use"), std::string::npos) << fatal;
    EXPECT_NE(first_line.find("thrown in "), std::string::npos) << fatal;
    EXPECT_NE(first_line.find("teskar-api)"), std::string::npos) << fatal;
    EXPECT_NE(read_file(log_file()).find("TESKAR desktop API failed to start"), std::string::npos);
}

TEST_F(Startup, FatalLogIsReplacedNotAppended) {
    // The folder is made here because the old fatal log has to exist before the service has run.
    std::filesystem::create_directories(data_dir() / "logs");
    write_file(fatal_log(), "an old failure\n");
    // A port that is no number is a sure way to the fatal path, as the FatalPath cases show.
    ServiceProcess service(options({{"TESKAR_DESKTOP_API_PORT", "abc"}}));
    ASSERT_TRUE(service.wait_for_exit().has_value());
    const std::string fatal = read_file(fatal_log());
    EXPECT_EQ(fatal.find("an old failure"), std::string::npos);
    EXPECT_NE(fatal.find("TESKAR_DESKTOP_API_PORT"), std::string::npos);
}

// Any local account could otherwise read every password hash in the database.
TEST_F(Startup, DataDirectoryAndEverythingInItArePrivateToTheOwner) {
    // Folders left by an older version with open modes are narrowed too.
    std::filesystem::create_directories(data_dir() / "logs");
    // Both folders exist with open modes before the start, so modes applied only when a folder is
    // created would not pass.
    std::filesystem::permissions(data_dir(), std::filesystem::perms(0755));
    std::filesystem::permissions(data_dir() / "logs", std::filesystem::perms(0755));
    // Given through the environment so that the test knows the signing key and can make its own
    // manager token, without an account or a sign-in.
    const std::string key = "modes-test-signing-key-0123456789abcdef";
    ServiceProcess service(options({{"JWT_SECRET", key}}));
    ASSERT_TRUE(service.wait_until_healthy()) << service.standard_error();
    // A backup and a write, so that backups, the WAL and the logs exist.
    const std::string token =
        api::AccessTokens(key, 480).create("manager", "manager", api::utc_now());
    EXPECT_EQ(
        send_request(
            {"POST", service.url("/api/v1/system/backups"), {"Authorization: Bearer " + token}, ""})
            .status,
        201);
    EXPECT_EQ(send_request({"PUT",
                            service.url("/api/v1/preferences/me"),
                            {"Authorization: Bearer " + token, "Content-Type: application/json"},
                            R"({"theme":"day"})"})
                  .status,
              200);

    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data_dir())) {
        // symlink_status() describes the entry itself, not the target of a link. The permissions
        // include the set-id and sticky bits, so the exact comparisons below rule those out as
        // well.
        const auto mode = static_cast<unsigned>(entry.symlink_status().permissions());
        if (entry.is_directory()) {
            EXPECT_EQ(mode, 0700u) << entry.path();
        } else {
            EXPECT_EQ(mode, 0600u) << entry.path();
            ++files;
        }
    }
    // The recursive iterator yields what lies inside the folder but not the folder itself, so its
    // mode is checked separately.
    EXPECT_EQ(static_cast<unsigned>(std::filesystem::status(data_dir()).permissions()), 0700u);
    for (const char* name : {"teskar_platform.db", "teskar_platform.db-wal", "logs/desktop-api.log",
                             ".desktop-jwt-secret"})
        EXPECT_TRUE(std::filesystem::exists(data_dir() / name)) << name;
    // The four files named above and the backup make five. The count also keeps the loop from
    // passing because it found nothing to check.
    EXPECT_GE(files, 5u);
}

// What a backup killed half-way leaves: a work folder with a whole copy of the database
// and unfinished ZIPs. The next start removes them and nothing else; the list shows
// regular files only.
TEST_F(Startup, LeftoversOfAnInterruptedBackupAreRemovedAtTheNextStart) {
    namespace fs = std::filesystem;
    const fs::path backups = data_dir() / "backups";
    // The work folder holds a file at two levels, so removing it takes a recursive delete.
    fs::create_directories(backups / ".teskar_backup_0f1e2d3c4b5a6978/database");
    write_file(backups / ".teskar_backup_0f1e2d3c4b5a6978/database/teskar_platform.db", "copy");
    write_file(backups / ".teskar_backup_0f1e2d3c4b5a6978/backup_manifest.json", "{}");
    write_file(backups / "TESKAR_Backup_20250101_000000_000000.zip.tmp", "unfinished");
    write_file(backups / "TESKAR_Backup_20250101_000000_000000.zip.tmp.part0", "part");
    write_file(backups / "TESKAR_Backup_20250101_000000_000000.zip.tmp.a1B2c3", "libzip's own");
    // Kept: a finished backup, a file of someone else; a link is removed, never followed.
    write_file(backups / "TESKAR_Backup_20250102_000000_000000.zip", "kept");
    write_file(backups / "notes.txt", "kept");
    fs::create_directories(temp_ / "elsewhere");
    write_file(temp_ / "elsewhere" / "precious.txt", "not ours");
    // Named like a work folder, but a link: a removal that followed it would delete precious.txt,
    // which is checked further down.
    fs::create_directory_symlink(temp_ / "elsewhere", backups / ".teskar_backup_link");
    write_file(temp_ / "outside.zip", "outside");
    // Unlike the link above, this one is named like a finished backup and survives the start. It
    // must be neither listed nor served, since its target lies outside the data directory.
    fs::create_symlink(temp_ / "outside.zip", backups / "TESKAR_Backup_20250103_000000_000000.zip");

    const std::string key = "leftovers-test-signing-key-0123456789abcdef";
    ServiceProcess service(options({{"JWT_SECRET", key}}));
    ASSERT_TRUE(service.wait_until_healthy()) << service.standard_error();

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(backups))
        left.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order. Sorting goes by character code, which puts the
    // upper-case "TESKAR" names before "notes.txt".
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
              (std::vector<std::string>{"TESKAR_Backup_20250102_000000_000000.zip",
                                        "TESKAR_Backup_20250103_000000_000000.zip", "notes.txt"}));
    EXPECT_EQ(read_file(temp_ / "elsewhere" / "precious.txt"), "not ours");

    const std::string token =
        api::AccessTokens(key, 480).create("manager", "manager", api::utc_now());
    const auto listed =
        http_get(service.url("/api/v1/system/backups"), {"Authorization: Bearer " + token});
    ASSERT_EQ(listed.status, 200) << listed.body;
    const auto names = nlohmann::json::parse(listed.body);
    // Three entries remain in the folder, yet only one is listed: notes.txt is no backup and the
    // other ZIP name is a link.
    ASSERT_EQ(names.size(), 1u) << listed.body;
    EXPECT_EQ(names[0]["filename"], "TESKAR_Backup_20250102_000000_000000.zip");
    // Asking for the link by name must fail as well, or leaving it out of the list would not keep
    // the outside file from being read.
    EXPECT_EQ(
        http_get(service.url("/api/v1/system/backups/TESKAR_Backup_20250103_000000_000000.zip"),
                 {"Authorization: Bearer " + token})
            .status,
        404);
}

}  // namespace
}  // namespace teskar::test
