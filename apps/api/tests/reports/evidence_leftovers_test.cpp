// Evidence files a killed process left behind, removed when the service starts: on
// SQLite and PostgreSQL through the start-up of the application, and in the real
// teskar-api, whose log counts them. Files a record names, files young enough to
// belong to a write still under way, and files outside the reports tree stay.
#include "app/services/reports/evidence_leftovers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/db/session.hpp"
#include "app/models/report.hpp"
#include "app/services/storage.hpp"
#include "support/backend_fixtures.hpp"
#include "support/report_fixture.hpp"
#include "support/system_fixture.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

namespace fs = std::filesystem;
using namespace api;
using namespace std::chrono_literals;

// Writes a file at `relative` below `root`, last written `age` ago.
fs::path plant(const fs::path& root, const std::string& relative, std::chrono::hours age) {
    const fs::path path = root / relative;
    fs::create_directories(path.parent_path());
    write_file(path, "bytes of " + relative);
    // The age is set after the write because writing the file stamps it with the present time.
    // Swapping the two lines would make each planted file look new.
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
    return path;
}

// One hour on either side of the limit. Both values are derived from the service's own constant,
// so the tests follow it when it changes, and the hour's margin outlasts the run time of a test.
const auto kOld = reports::kEvidenceLeftoverAge + 1h;
const auto kRecent = reports::kEvidenceLeftoverAge - 1h;

class EvidenceLeftovers : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        TESKAR_REQUIRE_BACKEND(GetParam());
        app_.emplace(GetParam());
        root_ = storage_root(app_->settings().report_storage_path());
        add_report(*app_, "RPT-20260301-00000001", "staff");
    }

    // Empty until SetUp has passed the backend check, so it must not be used before then.
    std::optional<TestApp> app_;
    fs::path root_;
};

TEST_P(EvidenceLeftovers, StartUpRemovesOldFilesThatNoRecordNames) {
    const ReportPhoto kept = add_evidence(*app_, "RPT-20260301-00000001", "gate.jpg", "jpeg");
    // The recorded file is made old too. Left fresh, it would stay because of its age, and the
    // test would not show that its record protects it.
    fs::last_write_time(root_ / kept.storage_key, fs::file_time_type::clock::now() - kOld);
    // A row whose key takes a detour still names its file.
    const fs::path detour =
        plant(root_, "reports/RPT-20260301-00000001/0a0b0c0d0e0f_plan.pdf", kOld);
    // The key resolves to the planted file: "other/.." cancels out, leaving
    // reports/RPT-20260301-00000001/0a0b0c0d0e0f_plan.pdf. A sweep that compared keys as plain
    // text would find no match and delete a file that is still in use.
    ReportPhoto detour_row{.report_id = "RPT-20260301-00000001",
                           .storage_key =
                               "reports/other/../RPT-20260301-00000001/"
                               "0a0b0c0d0e0f_plan.pdf",
                           .original_name = "plan.pdf"};
    {
        db::Session session(app_->engine());
        session.add(detour_row);
        session.commit();
    }
    // Three kinds of leftover: a finished file beside recorded ones, a half-written .tmp file, and
    // a file in the directory of a report that was never added.
    const std::vector<fs::path> orphans = {
        plant(root_, "reports/RPT-20260301-00000001/111111111111_lost.jpg", kOld),
        plant(root_, "reports/RPT-20260301-00000001/222222222222_half.png.tmp", kOld),
        plant(root_, "reports/RPT-20260302-00000009/333333333333_gone.pdf", kOld),
    };
    // Two files are named by rows, two are an hour short of the limit, and the last is old and
    // unnamed but lies outside the reports tree.
    const std::vector<fs::path> staying = {
        root_ / kept.storage_key,
        detour,
        plant(root_, "reports/RPT-20260301-00000001/444444444444_fresh.jpg", kRecent),
        plant(root_, "reports/RPT-20260301-00000001/555555555555_fresh.jpg.tmp", kRecent),
        plant(root_, "readme.txt", kOld),
    };

    app_->application().run_startup_hook();

    for (const fs::path& orphan : orphans) EXPECT_FALSE(fs::exists(orphan)) << orphan;
    for (const fs::path& file : staying) EXPECT_TRUE(fs::exists(file)) << file;
    // The sweep deletes files, not rows, so gate.jpg and the detour row are both still there.
    db::Session session(app_->engine(), db::TransactionMode::Read);
    EXPECT_EQ(session.query<ReportPhoto>().count(), 2);
}

TEST_P(EvidenceLeftovers, AStoreWithoutReportsOrLeftoversIsLeftAlone) {
    // Without the directory the sweep has to return zero rather than fail. The second call then
    // finds a directory whose one file is recorded.
    fs::remove_all(root_ / "reports");
    EXPECT_EQ(reports::remove_evidence_leftovers(app_->engine(), root_), 0u);
    const ReportPhoto kept = add_evidence(*app_, "RPT-20260301-00000001", "gate.jpg", "jpeg");
    EXPECT_EQ(reports::remove_evidence_leftovers(app_->engine(), root_), 0u);
    EXPECT_TRUE(fs::exists(root_ / kept.storage_key));
}

TESKAR_ON_BOTH_BACKENDS(Backends, EvidenceLeftovers);

TEST(EvidenceLeftoversAtStart, TheServiceLogsHowManyItRemoved) {
    std::vector<fs::path> planted;
    // The callback fills the vector by reference while the service is being set up, so the vector
    // is declared first. The files have to be in place before the process makes its start-up
    // sweep.
    SystemService service(
        {.environment = {}, .run_as_user = {}, .prepare = [&](const fs::path& data) {
             for (const char* name :
                  {"reports/RPT-1/666666666666_a.jpg", "reports/RPT-1/777777777777_b.jpg",
                   "reports/RPT-2/888888888888_c.pdf.tmp"})
                 planted.push_back(plant(data / "storage", name, kOld));
         }});
    for (const fs::path& file : planted) EXPECT_FALSE(fs::exists(file)) << file;
    const std::string log = service.process().standard_output();
    // The count also guards the loop above, which would pass without checking anything if no file
    // had been planted.
    EXPECT_NE(log.find("Removed 3 evidence file(s) that no record names"), std::string::npos)
        << log;
}

}  // namespace
}  // namespace teskar::test
