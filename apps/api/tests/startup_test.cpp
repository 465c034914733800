/*
 * Starts the real service as a child process on a temporary data directory and judges it from
 * outside: by its health answer, exit status, output streams and the files it leaves. The fixture
 * supplies the paths and start options, and each test prepares files or environment variables
 * before it constructs a ServiceProcess. Successful starts are awaited with wait_until_healthy(),
 * failing ones with wait_for_exit(), and the logs are read after that. Tests that start the
 * service more than once share one directory, so what an earlier start left there matters to the
 * next.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "support/http_client.hpp"
#include "support/service_process.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {
namespace {

class Startup : public ::testing::Test {
protected:
    // A folder below temp_ that does not exist at first, so the service has to create it unless a
    // test does so beforehand.
    std::filesystem::path data_dir() const { return temp_ / "data"; }
    std::filesystem::path key_file() const { return data_dir() / ".desktop-jwt-secret"; }
    std::filesystem::path log_file() const { return data_dir() / "logs" / "desktop-api.log"; }
    std::filesystem::path fatal_log() const { return data_dir() / "logs" / "desktop-api-fatal.log"; }

    // Port 0 names no fixed port, so a test asks service.url() for the address instead of assuming
    // one.
    ServiceOptions options(std::map<std::string, std::string> environment = {}) const {
        return ServiceOptions{data_dir(), 0, std::move(environment), false};
    }

    TempDir temp_;
};

TEST_F(Startup, FreshStartPreparesTheDataDirectoryAndServesHealth) {
    ServiceProcess service(options());
    ASSERT_TRUE(service.wait_until_healthy()) << service.standard_error();

    for (const char* folder : {"storage", "backups", "logs"})
        EXPECT_TRUE(std::filesystem::is_directory(data_dir() / folder)) << folder;

    const std::string key = read_file(key_file());
    // regex_match covers the whole content, so even a trailing newline in the file fails. A
    // failure prints only the size, which keeps the key out of the test output.
    EXPECT_TRUE(std::regex_match(key, std::regex("[A-Za-z0-9_-]{86}"))) << key.size();
    struct stat info{};
    ASSERT_EQ(::stat(key_file().c_str(), &info), 0);
    // The mask drops the file type bits of st_mode, leaving the permissions: read and write for
    // the owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const auto health = http_get(service.url("/health"));
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, R"({"status":"ok","service":"Y.M.I.R. FOLM Local Hub API","version":"1.0.0"})");
    EXPECT_EQ(health.header("content-type"), "application/json");

    // The key never reaches the log or the output.
    EXPECT_EQ(read_file(log_file()).find(key), std::string::npos);
    EXPECT_EQ(service.standard_output().find(key), std::string::npos);
}

TEST_F(Startup, FirstLogLinesHaveTheOperatorFormat) {
    ServiceProcess service(options());
    ASSERT_TRUE(service.wait_until_healthy());
    service.stop();
    std::istringstream lines(read_file(log_file()));
    std::string first, second, third;
    std::getline(lines, first);
    std::getline(lines, second);
    std::getline(lines, third);
    const std::string stamp = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3})";
    // The log shows the resolved path, so symbolic links in the temporary directory's path must be
    // resolved here as well.
    const std::string resolved = std::filesystem::weakly_canonical(data_dir()).string();
    // The path becomes part of a pattern, so its special characters are escaped first: "/tmp/a.b"
    // turns into "/tmp/a\.b" and the dot matches only a dot.
    EXPECT_TRUE(std::regex_match(first, std::regex(stamp + " INFO teskar\\.desktop Desktop data directory: " +
                                                   std::regex_replace(resolved, std::regex(R"([.^$|()\[\]{}*+?\\])"), "\\$&"))))
        << first;
    EXPECT_TRUE(std::regex_match(
        second, std::regex(stamp + " INFO teskar\\.desktop TESKAR desktop API bootstrap version 0\\.8\\.3")))
        << second;
    EXPECT_TRUE(std::regex_match(third, std::regex(stamp + " INFO teskar\\.desktop .+"))) << third;
    // The same lines go to standard output.
    EXPECT_NE(service.standard_output().find(second), std::string::npos);
}

TEST_F(Startup, RestartKeepsTheKeyAndAppendsToTheLog) {
    std::string key;
    std::uintmax_t log_size = 0;
    {
        ServiceProcess first(options());
        ASSERT_TRUE(first.wait_until_healthy());
        key = read_file(key_file());
        first.stop();
        // Measured after stop(), so that lines the first process writes while ending are counted
        // and growth beyond this size comes from the second one.
        log_size = std::filesystem::file_size(log_file());
    }
    ServiceProcess second(options());
    ASSERT_TRUE(second.wait_until_healthy());
    EXPECT_EQ(read_file(key_file()), key);
    EXPECT_GT(std::filesystem::file_size(log_file()), log_size);
}

TEST_F(Startup, UnusableKeyFileIsReplacedWithAWarning) {
    // Three ways to be unusable: empty, too short, and the right length of 86 but with a character
    // outside the key's alphabet.
    for (const std::string& content : {std::string(""), std::string("short-key"), std::string(86, '*')}) {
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
        // The log is appended to across starts, so a warning left from this round would satisfy
        // the check of the next one.
        std::filesystem::remove(log_file());
    }
}

TEST_F(Startup, JwtSecretFromTheEnvironmentStillCreatesTheKeyFile) {
    ServiceProcess service(options({{"JWT_SECRET", "parent-given-secret"}}));
    ASSERT_TRUE(service.wait_until_healthy());
    // The given secret has 19 characters, so a size of 86 shows that the file holds a generated
    // key and not a copy of the variable.
    EXPECT_EQ(read_file(key_file()).size(), 86u);
}

TEST_F(Startup, RunsWithStandardStreamsClosed) {
    ServiceOptions closed = options();
    closed.close_standard_streams = true;
    ServiceProcess service(closed);
    EXPECT_TRUE(service.wait_until_healthy());
    // With no output streams to look at, the log file is the evidence that the start went through
    // its usual steps.
    EXPECT_NE(read_file(log_file()).find("bootstrap version"), std::string::npos);
}

// Each case must stop the start on the fatal path: ERROR line, fatal log, non-zero exit.
TEST_F(Startup, FatalPath) {
    struct Case {
        std::string name;
        std::map<std::string, std::string> environment;
        // Content of the .env file in the data directory; when empty, no file is written.
        std::string dotenv;
        // Searched for as a part of the fatal log, so a setting's name is enough where the full
        // message does not matter.
        std::string expected_error;
    };
    const std::vector<Case> cases = {
        {"production inherited from the parent", {{"ENVIRONMENT", "production"}}, "",
         "Production mode requires PostgreSQL; SQLite is not permitted."},
        // The desktop database location cannot be moved by .env, so the SQLite rule still fires.
        {"production from .env", {}, "ENVIRONMENT=production\nDATABASE_URL=postgresql://db/x\n",
         "Production mode requires PostgreSQL; SQLite is not permitted."},
        {"lower-case database_url from the parent", {{"environment", "production"}, {"database_url", "postgresql://db/x"}},
         "", "Production mode requires PostgreSQL; SQLite is not permitted."},
        {"port that is no number", {{"TESKAR_DESKTOP_API_PORT", "abc"}}, "", "TESKAR_DESKTOP_API_PORT"},
        {"empty port", {{"TESKAR_DESKTOP_API_PORT", ""}}, "", "TESKAR_DESKTOP_API_PORT"},
        {"setting that does not parse", {{"ACCESS_TOKEN_MINUTES", "soon"}}, "", "access_token_minutes"},
        {"empty signing key from .env", {}, "JWT_SECRET=\n", "JWT_SECRET"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the logs and .env of the case before, which could otherwise satisfy this case's
        // checks or change its settings.
        std::filesystem::remove_all(data_dir());
        std::filesystem::create_directories(data_dir());
        if (!c.dotenv.empty()) write_file(data_dir() / ".env", c.dotenv);
        ServiceProcess service(options(c.environment));
        const auto status = service.wait_for_exit();
        // No value means the service did not exit in time; ASSERT then ends the whole test, so the
        // remaining cases do not run.
        ASSERT_TRUE(status.has_value()) << "still running";
        EXPECT_NE(*status, 0);
        const std::string log = read_file(log_file());
        EXPECT_NE(log.find(" ERROR teskar.desktop TESKAR desktop API failed to start"), std::string::npos) << log;
        ASSERT_TRUE(std::filesystem::exists(fatal_log()));
        const std::string fatal = read_file(fatal_log());
        EXPECT_NE(fatal.find(c.expected_error), std::string::npos) << fatal;
        EXPECT_NE(fatal.find("Call stack at the throw site"), std::string::npos) << fatal;
    }
}

TEST_F(Startup, PortInUseTakesTheFatalPath) {
    // The address leaves the port at 0, so the kernel picks a free one and getsockname() writes it
    // back. The socket stays open until the service has exited, which keeps the port taken
    // throughout the start.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    ServiceOptions busy = options();
    // sin_port is in network byte order, while the option takes a plain number.
    busy.port = ntohs(address.sin_port);
    ServiceProcess service(busy);
    const auto status = service.wait_for_exit();
    ::close(listener);
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    EXPECT_NE(read_file(fatal_log()).find("Address already in use"), std::string::npos);
    EXPECT_NE(read_file(log_file()).find("TESKAR desktop API failed to start"), std::string::npos);
}

TEST_F(Startup, FatalLogIsReplacedNotAppended) {
    std::filesystem::create_directories(data_dir() / "logs");
    // Planted before the start, so that its absence afterwards proves replacement; the invalid
    // port makes the service fail and write its own fatal log.
    write_file(fatal_log(), "an old failure\n");
    ServiceProcess service(options({{"TESKAR_DESKTOP_API_PORT", "abc"}}));
    ASSERT_TRUE(service.wait_for_exit().has_value());
    const std::string fatal = read_file(fatal_log());
    EXPECT_EQ(fatal.find("an old failure"), std::string::npos);
    EXPECT_NE(fatal.find("TESKAR_DESKTOP_API_PORT"), std::string::npos);
}

}  // namespace
}  // namespace teskar::test
