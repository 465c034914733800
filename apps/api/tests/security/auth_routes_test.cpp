/*
 * Exercises sign-in and the current-user route over HTTP against a service running as its own
 * process. The AuthRoutes tests share one service, seeded with a known password, and post JSON or
 * form credentials to it, then use the returned token as a bearer header. One of them also opens
 * the service's SQLite file directly to hold its write lock while requests run. The FirstStart
 * test starts its own service twice on one data folder, to follow the generated password from the
 * first start to the next.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "app/db/engine.hpp"
#include "app/db/session.hpp"
#include "support/http_client.hpp"
#include "support/service_process.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {
namespace {

using nlohmann::json;

// Handed to the service as TESKAR_SEED_PASSWORD, after which all seven sample accounts sign in
// with it.
constexpr const char* kPassword = "night-shift-password";

// The body is sent exactly as given, so malformed JSON can be posted too.
HttpResponse post_json(const ServiceProcess& service, const std::string& path,
                       const std::string& body) {
    return send_request({"POST", service.url(path), {"Content-Type: application/json"}, body});
}

// The caller supplies text that is already form-encoded; nothing is escaped here. kPassword holds
// only letters and hyphens, so it can be pasted in as it is.
HttpResponse post_form(const ServiceProcess& service, const std::string& body) {
    return send_request({"POST",
                         service.url("/api/v1/auth/token"),
                         {"Content-Type: application/x-www-form-urlencoded"},
                         body});
}

// Building the object and dumping it escapes quotes and backslashes, which joining strings would
// not.
std::string login_body(const std::string& username, const std::string& password) {
    return json{{"username", username}, {"password", password}}.dump();
}

// One seeded service for the suite: the routes only read.
class AuthRoutes : public ::testing::Test {
  protected:
    // The folder comes first because the service keeps its data inside it.
    static void SetUpTestSuite() {
        temp_ = new TempDir();
        service_ =
            new ServiceProcess({*temp_ / "data", 0, {{"TESKAR_SEED_PASSWORD", kPassword}}, false});
        // wait_until_healthy() has to succeed before the first request; otherwise the tests would
        // race the start-up of the process. On failure the service's own error output becomes the
        // message.
        ASSERT_TRUE(service_->wait_until_healthy()) << service_->standard_error();
    }
    static void TearDownTestSuite() {
        // Reverse order of creation: the service has to be gone before the folder holding its open
        // database is removed.
        delete service_;
        delete temp_;
    }
    static TempDir* temp_;
    static ServiceProcess* service_;
};
TempDir* AuthRoutes::temp_ = nullptr;
ServiceProcess* AuthRoutes::service_ = nullptr;

TEST_F(AuthRoutes, EverySampleAccountSignsInAndReadsItself) {
    for (const char* name :
         {"admin", "user1", "manager", "supervisor", "dispatcher", "client", "staff"}) {
        SCOPED_TRACE(name);
        const auto login = post_json(*service_, "/api/v1/auth/login", login_body(name, kPassword));
        ASSERT_EQ(login.status, 200) << login.body;
        const json token = json::parse(login.body);
        EXPECT_EQ(token.begin().key(), "access_token");
        EXPECT_EQ(token["token_type"], "bearer");

        // The token goes straight back to the service, which shows that it is usable and belongs
        // to the account that signed in.
        const auto me =
            http_get(service_->url("/api/v1/auth/me"),
                     {"Authorization: Bearer " + token["access_token"].get<std::string>()});
        ASSERT_EQ(me.status, 200) << me.body;
        const json user = json::parse(me.body);
        EXPECT_EQ(user["username"], name);
        // The user record carries a hash internally, and it must not reach the client even when
        // users read themselves.
        EXPECT_FALSE(user.contains("password_hash"));
    }
}

TEST_F(AuthRoutes, RefusedSignInsShareOneAnswer) {
    // A wrong password, an unknown name, a name in another case and a name with a trailing blank.
    // The last two also show that names are neither case-folded nor trimmed at sign-in.
    const std::vector<std::pair<std::string, std::string>> cases = {{"admin", "wrong-password"},
                                                                    {"nobody", kPassword},
                                                                    {"Admin", kPassword},
                                                                    {"admin ", kPassword}};
    for (const auto& [name, password] : cases) {
        SCOPED_TRACE(name + "/" + password);
        const auto response =
            post_json(*service_, "/api/v1/auth/login", login_body(name, password));
        EXPECT_EQ(response.status, 401);
        // Comparing the whole body keeps the answers identical, so a caller cannot learn from them
        // whether an account exists.
        EXPECT_EQ(response.body, R"({"detail":"Invalid username or password"})");
        EXPECT_EQ(response.header("www-authenticate"), "");
    }
}

TEST_F(AuthRoutes, MalformedLoginBodiesAre422) {
    // Covers text that is not JSON, JSON of the wrong shape, each field missing in turn, and a
    // username of the wrong type.
    for (const char* body : {"not json", "[]", R"({"username":"admin"})", R"({"password":"x"})",
                             R"({"username":5,"password":"x"})"}) {
        SCOPED_TRACE(body);
        const auto response = post_json(*service_, "/api/v1/auth/login", body);
        EXPECT_EQ(response.status, 422);
        // Validation errors come as a list of problems, unlike the single text that a refused
        // sign-in carries in the same field.
        EXPECT_TRUE(json::parse(response.body)["detail"].is_array()) << response.body;
    }
}

TEST_F(AuthRoutes, PasswordGrantForm) {
    const std::string password = std::string("password=") + kPassword;
    // grant_type may be left out, but if present it must be "password"; scope and client_id are
    // tolerated. An incomplete form gives 422, while a complete one with a wrong password gives
    // 401.
    const std::vector<std::pair<std::string, long>> cases = {
        {"username=admin&" + password, 200},
        {"grant_type=password&username=admin&" + password + "&scope=&client_id=x", 200},
        {"grant_type=client_credentials&username=admin&" + password, 422},
        {"username=admin", 422},
        {"username=admin&password=wrong", 401},
    };
    for (const auto& [body, status] : cases) {
        SCOPED_TRACE(body);
        const auto response = post_form(*service_, body);
        EXPECT_EQ(response.status, status) << response.body;
        if (status == 200) {
            EXPECT_EQ(json::parse(response.body)["token_type"], "bearer");
        }
    }
}

TEST_F(AuthRoutes, CurrentUserNeedsAValidToken) {
    // The empty header list stands for a request without any Authorization header, which is
    // reported differently from a token that fails its check.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "Not authenticated"},
        {{"Authorization: Bearer not-a-token"}, "Could not validate credentials"},
    };
    for (const auto& [headers, detail] : cases) {
        const auto response = http_get(service_->url("/api/v1/auth/me"), headers);
        EXPECT_EQ(response.status, 401);
        EXPECT_EQ(json::parse(response.body)["detail"], detail);
        EXPECT_EQ(response.header("www-authenticate"), "Bearer");
    }
}

// Reads never wait for the writer: while another connection holds SQLite's write lock
// (a request waiting for it would fail after the 15 s busy time-out), signed-in reads
// still answer.
TEST_F(AuthRoutes, ReadsAnswerWhileAWriterHoldsTheDatabaseLock) {
    // Signing in happens before the lock is taken, so the threads below need nothing but reads.
    const auto login = post_json(*service_, "/api/v1/auth/login", login_body("admin", kPassword));
    ASSERT_EQ(login.status, 200);
    const std::string bearer =
        "Authorization: Bearer " + json::parse(login.body)["access_token"].get<std::string>();

    // A second connection to the very file the service is using, opened from the test process.
    api::db::Engine engine("sqlite:///" + (*temp_ / "data" / "teskar_platform.db").string());
    api::db::Session writer(engine);
    // Setting the column to itself changes no value but still makes SQLite take the write lock,
    // which stays held because nothing is committed until the rollback.
    writer.execute("UPDATE sites SET geofence_radius_m = geofence_radius_m");

    // Sized before the threads start and never resized, so each thread can write its own element
    // without a mutex.
    std::vector<long> statuses(20);
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < statuses.size(); ++i)
        readers.emplace_back([&, i] {
            // Even numbers list users and odd ones read the caller, so the 20 threads make ten
            // requests of each kind.
            const char* path = i % 2 ? "/api/v1/auth/me" : "/api/v1/users?include_inactive=true";
            statuses[i] = http_get(service_->url(path), {bearer}).status;
        });
    // Joining before the rollback is the point of the test: all the answers must arrive while the
    // lock is still held. It also makes the statuses ready to read.
    for (auto& reader : readers) reader.join();
    writer.rollback();
    EXPECT_EQ(statuses, std::vector<long>(statuses.size(), 200));
}

TEST(FirstStart, WithoutASeedPasswordTheInitialPasswordGoesToAnOwnerOnlyFile) {
    TempDir temp;
    const auto data = temp / "data";
    std::string password;
    {
        // The inner block ends this process before the second one starts on the same folder.
        ServiceProcess service({data, 0, {}, false});
        ASSERT_TRUE(service.wait_until_healthy()) << service.standard_error();
        const auto file = data / "initial-password.txt";
        // Used for the login below exactly as read, without trimming.
        password = read_file(file);
        EXPECT_GE(password.size(), 20u);
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        // st_mode also holds the file type, so the mask keeps just the permission bits; 0600 means
        // read and write for the owner and nothing for group or others.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(post_json(service, "/api/v1/auth/login", login_body("admin", password)).status,
                  200);
        EXPECT_NE(service.standard_output().find("Development data ready. Login: admin"),
                  std::string::npos);
        // The generated password may stand in its file only: neither output stream nor the log may
        // repeat it.
        for (const auto& text : {service.standard_output(), service.standard_error(),
                                 read_file(data / "logs" / "desktop-api.log")})
            EXPECT_EQ(text.find(password), std::string::npos);
    }
    // A later start seeds nothing and keeps the file.
    ServiceProcess again({data, 0, {}, false});
    // Same folder and again no seed password, so the existing data is the only difference from the
    // first start.
    ASSERT_TRUE(again.wait_until_healthy());
    EXPECT_EQ(read_file(data / "initial-password.txt"), password);
    EXPECT_EQ(again.standard_output().find("Development data ready"), std::string::npos);
}

}  // namespace
}  // namespace teskar::test
