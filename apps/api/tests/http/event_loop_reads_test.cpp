// The signed-in reads that SQLite answers on the event loop when nothing is in the way:
// the same answers as from the workers, and where the loop would have to wait (a lock,
// no idle connection) the workers answer instead while the loop goes on serving.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/db/session.hpp"
#include "app/models/user.hpp"
#include "support/backend_fixtures.hpp"
#include "support/http_client.hpp"
#include "support/in_process_server.hpp"
#include "support/raw_tcp.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;

// Far longer than answering /health takes, far shorter than a loop stuck on the lock
// (15 s busy wait) or on the pool (30 s checkout wait) would take to answer it.
constexpr auto kLoopAnswers = 10s;

// Another process in the middle of a WAL recovery, as after a crash: it holds the WAL
// index's write and recovery locks and the index header reads as unwritten, so every
// reader of the database meets SQLITE_BUSY until it is done (released here).
class HeldRecovery {
  public:
    explicit HeldRecovery(const std::string& shm_file) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe failed");
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const char held = hold(shm_file) ? 'y' : 'n';
            [[maybe_unused]] auto written = ::write(ready[1], &held, 1);
            char none;
            [[maybe_unused]] auto read =
                ::read(release[0], &none, 1);  // until the parent closes it
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char held = 'n';
        held_ = ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    ~HeldRecovery() { release(); }

    bool held() const { return held_; }
    void release() {
        if (child_ <= 0) return;
        ::close(release_);
        ::waitpid(child_, nullptr, 0);
        child_ = -1;
    }

  private:
    // In the child: only calls that are safe after fork() in a threaded process.
    static bool hold(const std::string& shm_file) {
        const int fd = ::open(shm_file.c_str(), O_RDWR);
        if (fd < 0) return false;
        // SQLite's WAL index locks are bytes 120 (writer) and 122 (recovery).
        for (const off_t lock_byte : {120, 122}) {
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = lock_byte;
            lock.l_len = 1;
            if (::fcntl(fd, F_SETLK, &lock) != 0) return false;
        }
        // Both copies of the index header: readers find it in need of recovery.
        const char zeros[96] = {};
        return ::pwrite(fd, zeros, sizeof zeros, 0) == static_cast<ssize_t>(sizeof zeros);
    }

    pid_t child_ = -1;
    int release_ = -1;
    bool held_ = false;
};

class EventLoopReads : public SeededAppTest {
  protected:
    void SetUp() override {
        SeededAppTest::SetUp();
        if (!app_) return;
        api::db::Session s(app_->engine());
        auto staff = s.query<api::User>()
                         .where(api::db::eq(&api::User::username, std::string("staff")))
                         .first();
        ASSERT_TRUE(staff);
        staff->active = false;
        s.update_columns(*staff, &api::User::active);
        s.commit();
        // One event loop thread: a request that held it up would hold up every other.
        auto options = InProcessServer::default_options();
        options.io_threads = 1;
        server_.emplace(app_->application().routes(), app_->context(), options);
    }

    std::string bearer(const std::string& user) const {
        return "Authorization: Bearer " + app_->token_for(user);
    }
    HttpResponse get(const std::string& target, const std::string& authorization) const {
        return http_get("http://127.0.0.1:" + std::to_string(server_->port()) + target,
                        {authorization});
    }
    // `target` sent on a connection of its own, left to be answered.
    std::unique_ptr<TcpConnection> send_get(const std::string& target,
                                            const std::string& authorization) const {
        auto connection = std::make_unique<TcpConnection>(server_->port());
        EXPECT_TRUE(connection->send_all("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                         authorization + "\r\nConnection: close\r\n\r\n"));
        return connection;
    }
    // /health on a new connection answers while the loop is not held up.
    void expect_the_loop_answers() const {
        const RawAnswer health{raw_exchange(
            server_->port(), "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
            kLoopAnswers)};
        EXPECT_EQ(health.status(), 200);
    }
    // What the frame answers `target` with, without a socket (the workers' way).
    api::http::Reply expected(const std::string& target, const std::string& user) const {
        return app_->call("GET", target, user.empty() ? "" : app_->token_for(user));
    }

    std::optional<InProcessServer> server_;
};

// Every answer of these routes, signed in or refused, is the one the frame gives on a
// worker thread, byte for byte.
TEST_P(EventLoopReads, AnswersAreTheWorkersAnswers) {
    struct Case {
        const char* name;
        std::string target;
        std::string user;  // signs the token; "" to send `authorization` instead
        std::string authorization;
        long status;
    };
    const std::vector<Case> cases{
        {"signed in", "/api/v1/auth/me", "supervisor", "", 200},
        {"a token that does not verify", "/api/v1/auth/me", "", "Bearer x.y.z", 401},
        {"another scheme", "/api/v1/auth/me", "", "Basic YWRtaW46YWRtaW4=", 401},
        {"an inactive user", "/api/v1/auth/me", "staff", "", 401},
        {"a user that does not exist", "/api/v1/auth/me", "nobody", "", 401},
        {"the active users", "/api/v1/users", "admin", "", 200},
        {"every user", "/api/v1/users?include_inactive=true", "dispatcher", "", 200},
        {"a bad query value", "/api/v1/users?include_inactive=perhaps", "admin", "", 422},
        {"a role that may not list users", "/api/v1/users", "client", "", 403},
        {"an inactive user listing", "/api/v1/users", "staff", "", 401},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string authorization =
            c.user.empty() ? c.authorization : "Bearer " + app_->token_for(c.user);
        const HttpResponse answer = get(c.target, "Authorization: " + authorization);
        const api::http::Reply want =
            app_->call("GET", c.target, "", "", {{"Authorization", authorization}});
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.status, want.status);
        EXPECT_EQ(answer.body, want.body);
        EXPECT_EQ(answer.header("content-type"), want.content_type);
        if (c.status == 401) {
            EXPECT_EQ(answer.header("www-authenticate"), "Bearer");
        }
    }
    // The list holds the inactive account only when asked to.
    EXPECT_EQ(get("/api/v1/users", bearer("admin")).body.find("\"staff\""), std::string::npos);
    EXPECT_NE(get("/api/v1/users?include_inactive=true", bearer("admin")).body.find("\"staff\""),
              std::string::npos);
}

// SQLite's file locks.
class EventLoopReadsOnSqlite : public EventLoopReads {};

// A database in recovery: the read meets the lock, is answered by the workers once the
// recovery is done, and the loop serves other requests meanwhile.
TEST_P(EventLoopReadsOnSqlite, ALockedDatabaseHoldsUpTheReadNotTheLoop) {
    const api::http::Reply want = expected("/api/v1/auth/me", "supervisor");
    ASSERT_EQ(want.status, 200);
    HeldRecovery recovery(app_->engine().sqlite_path() + "-shm");
    ASSERT_TRUE(recovery.held());
    const auto me = send_get("/api/v1/auth/me", bearer("supervisor"));
    const auto users = send_get("/api/v1/users", bearer("admin"));
    expect_the_loop_answers();
    // Neither read can have been answered while every reader meets the lock.
    EXPECT_EQ(me->read_until("\r\n", 0ms), "");
    EXPECT_EQ(users->read_until("\r\n", 0ms), "");
    recovery.release();
    const RawAnswer answered{me->read_until_closed(60s)};
    EXPECT_EQ(answered.status(), 200);
    EXPECT_EQ(answered.body(), want.body);
    const RawAnswer listed{users->read_until_closed(60s)};
    EXPECT_EQ(listed.status(), 200);
    EXPECT_EQ(listed.body(), expected("/api/v1/users", "admin").body);
}

// Every connection the pool may open is taken: the read waits on a worker for one to
// come back, not on the loop.
TEST_P(EventLoopReads, WithEveryConnectionTakenTheReadWaitsForOneOnAWorker) {
    const api::http::Reply want = expected("/api/v1/auth/me", "supervisor");
    ASSERT_EQ(want.status, 200);
    api::db::Engine& engine = app_->engine();
    const int capacity = engine.pool().options().pool_size + engine.pool().options().max_overflow;
    std::vector<api::db::PooledConnection> taken;
    for (int i = 0; i < capacity; ++i) taken.push_back(engine.connect());
    const auto me = send_get("/api/v1/auth/me", bearer("supervisor"));
    expect_the_loop_answers();
    EXPECT_EQ(me->read_until("\r\n", 0ms), "");
    taken.pop_back();
    const RawAnswer answered{me->read_until_closed(60s)};
    EXPECT_EQ(answered.status(), 200);
    EXPECT_EQ(answered.body(), want.body);
}

TESKAR_ON_BOTH_BACKENDS(Backends, EventLoopReads);
INSTANTIATE_TEST_SUITE_P(Backends, EventLoopReadsOnSqlite, ::testing::Values(Backend::Sqlite),
                         backend_param_name);

}  // namespace
}  // namespace teskar::test
