// The data directory on a small tmpfs that fills up: a write that finds no space is
// answered 503 with a sentence saying so, keeps nothing of itself, and works once
// space is free again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/json.hpp"
#include "app/security/tokens.hpp"
#include "support/http_client.hpp"
#include "support/service_process.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {
namespace {

using api::Json;
namespace fs = std::filesystem;

constexpr const char* kSigningKey = "disk-full-test-signing-key-0123456789abcdef";
constexpr const char* kFull =
    "The data directory is full: nothing was saved. Free some disk space, then try again.";

class DiskFull : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a small tmpfs as the data directory needs root";
        fs::create_directories(data());
        if (::mount("tmpfs", data().c_str(), "tmpfs", 0, "size=32m") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
        mounted_ = true;
        service_ = std::make_unique<ServiceProcess>(
            ServiceOptions{data(), 0, {{"JWT_SECRET", kSigningKey}}, false});
        ASSERT_TRUE(service_->wait_until_healthy()) << service_->standard_error();
    }
    void TearDown() override {
        service_.reset();
        if (mounted_) ::umount2(data().c_str(), MNT_DETACH);
    }

    fs::path data() const { return temp_ / "data"; }
    fs::path filler() const { return data() / "filler.bin"; }

    // Writes to the filler file until the file system has no byte left.
    void fill_the_disk() const {
        const int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ASSERT_GE(fd, 0);
        for (std::size_t chunk = 1 << 20; chunk >= 512; chunk /= 2) {
            const std::string bytes(chunk, 'f');
            while (::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {
            }
        }
        ::close(fd);
    }

    HttpResponse post(const std::string& path, const Json& body = nullptr) const {
        HttpRequest request{"POST", service_->url("/api/v1" + path), {}, ""};
        request.headers.push_back(
            "Authorization: Bearer " +
            api::AccessTokens(kSigningKey, 480).create("manager", "manager", api::utc_now()));
        if (!body.is_null()) {
            request.headers.push_back("Content-Type: application/json");
            request.body = body.dump();
        }
        return send_request(request);
    }
    std::size_t categories() const {
        return Json::parse(http_get(service_->url("/api/v1/categories?include_inactive=true"),
                                    {"Authorization: Bearer " +
                                     api::AccessTokens(kSigningKey, 480)
                                         .create("manager", "manager", api::utc_now())})
                               .body)
            .size();
    }
    std::size_t backup_folder_entries() const {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(data() / "backups"))
            ++count;
        return count;
    }

    TempDir temp_;
    bool mounted_ = false;
    std::unique_ptr<ServiceProcess> service_;
};

TEST_F(DiskFull, WritesAnswer503WhileFullAndWorkAgainOnceSpaceIsFree) {
    const Json category{{"category", "Flooded stairwell"}, {"sop", std::string(1 << 20, 's')}};
    const std::size_t before = categories();
    fill_the_disk();

    const auto refused = post("/categories", category);
    EXPECT_EQ(refused.status, 503) << refused.body.substr(0, 300);
    EXPECT_EQ(refused.body, Json({{"detail", kFull}}).dump());
    const auto no_backup = post("/system/backups");
    EXPECT_EQ(no_backup.status, 503) << no_backup.body.substr(0, 300);
    EXPECT_EQ(no_backup.body, Json({{"detail", kFull}}).dump());
    // Nothing half-written: no row, no work folder, no unfinished ZIP.
    EXPECT_EQ(categories(), before);
    EXPECT_EQ(backup_folder_entries(), 0u);
    EXPECT_EQ(http_get(service_->url("/health")).status, 200);

    fs::remove(filler());
    EXPECT_EQ(post("/categories", category).status, 201);
    EXPECT_EQ(categories(), before + 1);
    EXPECT_EQ(post("/system/backups").status, 201);
}

}  // namespace
}  // namespace teskar::test
