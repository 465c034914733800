// The data directory on a small tmpfs that fills up: a write that finds no space is
// answered 503 with a sentence saying so and keeps nothing of itself; an SOS raise, a
// new dispatch order and removing evidence still commit on the space reserve; the
// health report and readiness say the disk is full; all of it recovers once space is
// free again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/json.hpp"
#include "app/security/tokens.hpp"
#include "support/db_test_database.hpp"
#include "support/held_on_disk.hpp"
#include "support/http_client.hpp"
#include "support/in_process_server.hpp"
#include "support/report_fixture.hpp"
#include "support/service_process.hpp"
#include "support/temp_dir.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using api::Json;
namespace fs = std::filesystem;

constexpr const char* kSigningKey = "disk-full-test-signing-key-0123456789abcdef";
constexpr const char* kFull =
    "The data directory is full: nothing was saved. Free some disk space, then try again.";
constexpr std::uintmax_t kMiB = 1 << 20;
constexpr std::uintmax_t kReserveSize = 16 * kMiB;

// A 64 MiB tmpfs mounted for the test (skipped without root) and what fills it.
class SmallDisk {
  public:
    // Why the disk could not be had, when it could not.
    std::optional<std::string> mount(const fs::path& folder) {
        if (::geteuid() != 0) return "mounting a small tmpfs as the data directory needs root";
        fs::create_directories(folder);
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64m") != 0)
            return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        folder_ = folder;
        return std::nullopt;
    }
    ~SmallDisk() {
        if (!folder_.empty()) ::umount2(folder_.c_str(), MNT_DETACH);
    }

    fs::path filler() const { return folder_ / "filler.bin"; }

    // Writes to the filler file until the file system has no byte left.
    void fill() const {
        const int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ASSERT_GE(fd, 0);
        for (std::size_t chunk = 1 << 20; chunk >= 512; chunk /= 2) {
            const std::string bytes(chunk, 'f');
            while (::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {
            }
        }
        ::close(fd);
    }
    // Adds to the filler until about `left` bytes are available.
    void fill_leaving(std::uintmax_t left) const {
        const std::uintmax_t available = fs::space(folder_).available;
        ASSERT_GT(available, left);
        const int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ASSERT_GE(fd, 0);
        const std::string bytes(available - left, 'f');
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
    void free_space() const { fs::remove(filler()); }

  private:
    fs::path folder_;
};

// What both services are asked, over HTTP.
class DiskFullService : public ::testing::Test {
  protected:
    virtual std::string url(const std::string& path) const = 0;
    virtual std::string token(const std::string& username) const = 0;

    HttpResponse call(const std::string& method, const std::string& path,
                      const std::string& username, const Json& body = nullptr) const {
        HttpRequest request{method, url(path), {"Authorization: Bearer " + token(username)}, ""};
        if (!body.is_null()) {
            request.headers.push_back("Content-Type: application/json");
            request.body = body.dump();
        }
        return send_request(request);
    }
    HttpResponse upload(const std::string& report_id, const std::string& name) const {
        const FormBody form = form_body({{name, "text/plain", "gate photo notes"}});
        HttpRequest request{"POST",
                            url("/api/v1/reports/" + report_id + "/evidence"),
                            {"Authorization: Bearer " + token("manager")},
                            form.body};
        for (const auto& [header, value] : form.headers)
            request.headers.push_back(header + ": " + value);
        return send_request(request);
    }
    // A report of the manager with one evidence file: the report id and the evidence id.
    std::pair<std::string, long long> report_with_evidence() const {
        const auto report = call("POST", "/api/v1/reports", "manager",
                                 {{"site", "North Gate"}, {"comments", "Water on the stairs"}});
        EXPECT_EQ(report.status, 201) << report.body;
        const std::string report_id = Json::parse(report.body)["report_id"];
        const auto evidence = upload(report_id, "stairs.txt");
        EXPECT_EQ(evidence.status, 201) << evidence.body;
        return {report_id, Json::parse(evidence.body)[0]["id"].get<long long>()};
    }

    HttpResponse raise_sos() const {
        return call("POST", "/api/v1/mobile/sos", "staff", {{"note", "Flooding in the basement"}});
    }
    HttpResponse create_order() const {
        return call("POST", "/api/v1/dispatch", "manager",
                    {{"site", "North Gate"},
                     {"title", "Check the basement"},
                     {"assigned_to", "staff"},
                     {"assignment_override_reason", "Nearest officer"}});
    }
    HttpResponse remove_evidence(const std::string& report_id, long long evidence_id) const {
        return call("DELETE",
                    "/api/v1/reports/" + report_id + "/evidence/" + std::to_string(evidence_id),
                    "manager");
    }
    Json health() const {
        const auto answer = call("GET", "/api/v1/system/health", "manager");
        EXPECT_EQ(answer.status, 200) << answer.body;
        return Json::parse(answer.body);
    }
    HttpResponse ready() const { return http_get(url("/ready")); }

    // A refusal for lack of space, in the service's words.
    static void expect_full(const HttpResponse& answer) {
        EXPECT_EQ(answer.status, 503) << answer.body.substr(0, 300);
        EXPECT_EQ(answer.body, Json({{"detail", kFull}}).dump());
    }
    // The health report's one warning begins with `start` (none when `start` is empty).
    static void expect_disk_warning(const Json& report, const std::string& start) {
        if (start.empty()) {
            EXPECT_EQ(report["status"], "ok") << report.dump();
            EXPECT_EQ(report["warnings"], Json::array()) << report.dump();
            return;
        }
        EXPECT_EQ(report["status"], "warning") << report.dump();
        ASSERT_EQ(report["warnings"].size(), 1u) << report.dump();
        EXPECT_EQ(report["warnings"][0].get<std::string>().rfind(start, 0), 0u) << report.dump();
    }
    static void expect_ready(const HttpResponse& answer, bool ready) {
        if (ready) {
            EXPECT_EQ(answer.status, 200) << answer.body;
            return;
        }
        EXPECT_EQ(answer.status, 503) << answer.body;
        EXPECT_EQ(answer.body,
                  Json({{"detail",
                         {{"status", "not-ready"},
                          {"checks", {{"database", "ok"}, {"evidence_storage", "failed"}}}}}})
                      .dump());
    }

    SmallDisk disk_;
};

// The real program on SQLite, its whole data directory on the small disk.
class DiskFull : public DiskFullService {
  protected:
    void SetUp() override {
        if (auto reason = disk_.mount(data())) GTEST_SKIP() << *reason;
        service_ = std::make_unique<ServiceProcess>(ServiceOptions{
            data(), 0, {{"JWT_SECRET", kSigningKey}, {"TESKAR_SIMULATE_PUSH", "1"}}, false});
        ASSERT_TRUE(service_->wait_until_healthy()) << service_->standard_error();
    }
    void TearDown() override { service_.reset(); }

    std::string url(const std::string& path) const override { return service_->url(path); }
    std::string token(const std::string& username) const override {
        return api::AccessTokens(kSigningKey, 480).create(username, username, api::utc_now());
    }

    fs::path data() const { return temp_ / "data"; }

    std::uintmax_t reserve_held() const { return held_on_disk(data() / ".teskar-space-reserve"); }

    // Folds the service's write-ahead log into the database and empties it, so that the
    // next commit needs new room on the disk, then fills the disk.
    void fill_with_an_empty_log() const {
        disk_.free_space();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2((data() / "teskar_platform.db").c_str(), &db,
                                  SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        sqlite3_busy_timeout(db, 20000);
        // Through the statement: it first opens the log, which a bare checkpoint call on a
        // fresh connection does not.
        sqlite3_stmt* folding = nullptr;
        int busy = -1;
        if (sqlite3_prepare_v2(db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &folding, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(folding) == SQLITE_ROW)
            busy = sqlite3_column_int(folding, 0);
        sqlite3_finalize(folding);
        sqlite3_close(db);
        ASSERT_EQ(busy, 0);
        ASSERT_EQ(fs::file_size(data() / "teskar_platform.db-wal"), 0u);
        disk_.fill();
    }

    std::size_t categories() const {
        return Json::parse(call("GET", "/api/v1/categories?include_inactive=true", "manager").body)
            .size();
    }
    std::size_t backup_folder_entries() const {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(data() / "backups"))
            ++count;
        return count;
    }

    TempDir temp_;
    std::unique_ptr<ServiceProcess> service_;
};

TEST_F(DiskFull, WritesAnswer503WhileFullAndWorkAgainOnceSpaceIsFree) {
    // Nearly as large as a JSON body may be.
    const Json category{{"category", "Flooded stairwell"},
                        {"sop", std::string((1 << 20) - 4096, 's')}};
    const std::size_t before = categories();
    disk_.fill();

    expect_full(call("POST", "/api/v1/categories", "manager", category));
    expect_full(call("POST", "/api/v1/system/backups", "manager"));
    // Nothing half-written: no row, no work folder, no unfinished ZIP.
    EXPECT_EQ(categories(), before);
    EXPECT_EQ(backup_folder_entries(), 0u);
    EXPECT_EQ(http_get(service_->url("/health")).status, 200);
    // Only the three emergency writes draw on the reserve.
    EXPECT_EQ(reserve_held(), kReserveSize);

    disk_.free_space();
    EXPECT_EQ(call("POST", "/api/v1/categories", "manager", category).status, 201);
    EXPECT_EQ(categories(), before + 1);
    EXPECT_EQ(call("POST", "/api/v1/system/backups", "manager").status, 201);
}

// Each stage starts from a full disk and an empty log, so each write needs new room.
TEST_F(DiskFull, EmergencyWritesCommitOnTheReserveWhileOtherWritesWait) {
    EXPECT_EQ(reserve_held(), kReserveSize);
    const auto [report_id, evidence_id] = report_with_evidence();
    const std::size_t before = categories();

    fill_with_an_empty_log();
    expect_full(call("POST", "/api/v1/categories", "manager", {{"category", "Leak"}}));
    EXPECT_EQ(reserve_held(), kReserveSize);
    const auto sos = raise_sos();
    ASSERT_EQ(sos.status, 201) << sos.body;
    EXPECT_EQ(Json::parse(sos.body)["status"], "Active");
    EXPECT_EQ(reserve_held(), kReserveSize - kMiB);

    fill_with_an_empty_log();
    expect_full(upload(report_id, "second.txt"));
    const auto order = create_order();
    ASSERT_EQ(order.status, 201) << order.body;
    EXPECT_EQ(Json::parse(order.body)["status"], "New");
    EXPECT_EQ(reserve_held(), kReserveSize - 2 * kMiB);

    fill_with_an_empty_log();
    expect_full(call("POST", "/api/v1/mobile/devices/register", "manager",
                     {{"expo_push_token", "ExponentPushToken[disk-full-test-0001]"}}));
    EXPECT_EQ(remove_evidence(report_id, evidence_id).status, 204);
    EXPECT_EQ(reserve_held(), kReserveSize - 3 * kMiB);

    // All three are stored; the refused writes left nothing.
    const Json active = Json::parse(call("GET", "/api/v1/mobile/sos/active", "manager").body);
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0]["sos_id"], Json::parse(sos.body)["sos_id"]);
    const std::string order_id = Json::parse(order.body)["dispatch_id"];
    EXPECT_EQ(call("GET", "/api/v1/dispatch/" + order_id, "manager").status, 200);
    const auto removed =
        call("GET", "/api/v1/reports/" + report_id + "/evidence/" + std::to_string(evidence_id),
             "manager");
    EXPECT_EQ(removed.status, 404) << removed.body;
    EXPECT_EQ(categories(), before);
    const Json detail = Json::parse(call("GET", "/api/v1/reports/" + report_id, "manager").body);
    EXPECT_EQ(detail["report"]["image_names"], Json::array()) << detail.dump();
    EXPECT_EQ(detail["evidence"], Json::array()) << detail.dump();

    expect_disk_warning(health(), "The data disk is full: ");
    expect_ready(ready(), false);

    disk_.free_space();
    expect_disk_warning(health(), "");
    EXPECT_EQ(reserve_held(), kReserveSize);
    expect_ready(ready(), true);

    disk_.fill_leaving(5 * kMiB);
    expect_disk_warning(health(), "The data disk is low on space: ");
    expect_ready(ready(), true);
}

TEST_F(DiskFull, AFullDiskWithTheReserveStillWholeIsReportedFull) {
    disk_.fill();
    expect_disk_warning(health(), "The data disk is full: ");
    expect_ready(ready(), false);
    EXPECT_EQ(reserve_held(), kReserveSize);
}

// On PostgreSQL the rows live on the server: only the evidence and backup folders are
// on the small disk, and no reserve is kept there.
class DiskFullOnPostgresql : public DiskFullService {
  protected:
    void SetUp() override {
        TESKAR_REQUIRE_BACKEND(Backend::Postgresql);
        if (auto reason = disk_.mount(temp_ / "disk")) GTEST_SKIP() << *reason;
        app_.emplace(Backend::Postgresql,
                     std::map<std::string, std::string>{
                         {"report_storage_dir", (temp_ / "disk" / "storage").string()},
                         {"backup_storage_dir", (temp_ / "disk" / "backups").string()}});
        app_->seed();
        server_.emplace(app_->application().routes(), app_->context());
    }
    void TearDown() override {
        server_.reset();
        app_.reset();
    }

    std::string url(const std::string& path) const override {
        return "http://127.0.0.1:" + std::to_string(server_->port()) + path;
    }
    std::string token(const std::string& username) const override {
        return app_->token_for(username, username);
    }

    TempDir temp_;
    std::optional<TestApp> app_;
    std::optional<InProcessServer> server_;
};

TEST_F(DiskFullOnPostgresql, RowWritesCommitWhileFilesWaitAndTheReportSaysFull) {
    const auto [report_id, evidence_id] = report_with_evidence();
    disk_.fill();

    expect_full(upload(report_id, "second.txt"));
    EXPECT_EQ(raise_sos().status, 201);
    EXPECT_EQ(create_order().status, 201);
    EXPECT_EQ(remove_evidence(report_id, evidence_id).status, 204);
    expect_disk_warning(health(), "The data disk is full: ");
    expect_ready(ready(), false);

    disk_.free_space();
    expect_disk_warning(health(), "");
    expect_ready(ready(), true);
    EXPECT_FALSE(fs::exists(temp_ / "disk" / ".teskar-space-reserve"));
}

// The dump finds no room, from its first byte or part way: the same answer as on SQLite,
// and nothing left in the backup folder.
TEST_F(DiskFullOnPostgresql, ABackupIsAnswered503LikeOnSqliteAndLeavesNothing) {
    const fs::path backups = temp_ / "disk" / "backups";
    const std::function<void()> fills[] = {[this] { disk_.fill(); },
                                           [this] { disk_.fill_leaving(24 * 1024); }};
    for (const auto& fill : fills) {
        fill();
        expect_full(call("POST", "/api/v1/system/backups", "manager"));
        EXPECT_TRUE(fs::is_empty(backups));
        disk_.free_space();
    }
    EXPECT_EQ(call("POST", "/api/v1/system/backups", "manager").status, 201);
}

}  // namespace
}  // namespace teskar::test
