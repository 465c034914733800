// The escalation settings routes in process, on SQLite and PostgreSQL: reading repairs
// and commits, a refused change leaves row and trail as they were, and an accepted one
// re-levels the active orders under the editor's name.
#include <gtest/gtest.h>

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/settings_tables.hpp"
#include "support/backend_fixtures.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace api;

constexpr const char* kPath = "/api/v1/dispatch/escalations/settings";

// A body the route accepts. Each test changes only the fields it is about, so a refusal can be put
// down to that change. The table names one priority only, and the answer must still be complete.
Json full_body() {
    return Json::parse(R"({"enabled":true,"watch_percent":80,"critical_multiplier":2.0,
                           "thresholds":{"Routine":{"acknowledge":10,"en_route":20,"on_scene":45,"complete":240}}})");
}

class DispatchSettingsRoutes : public SeededAppTest {
  protected:
    void SetUp() override {
        SeededAppTest::SetUp();
        // The base SetUp can return without an app, and its return does not end this method.
        // Without the check the next line would use an empty app_.
        if (!app_) return;
        manager_ = app_->token_for("manager", "manager");
        // The row is made by its first read.
        ASSERT_EQ(app_->call("GET", kPath, manager_).status, 200);
    }

    // Counts the events of every kind, so a refused change that leaves any trace in the trail is
    // noticed.
    std::int64_t audit_rows() {
        db::Session session(app_->engine());
        return session.query<AuditEvent>().count();
    }
    // Reads the row directly instead of through the route, because a read through the route
    // repairs it and would hide what was stored. The row must exist, which the read in SetUp
    // ensures.
    DispatchEscalationSettings stored() {
        db::Session session(app_->engine());
        return *session.get<DispatchEscalationSettings>(1);
    }

    std::string manager_;
};

TEST_P(DispatchSettingsRoutes, ReadingRepairsAZeroWatchPercentAndStoresIt) {
    {
        db::Session session(app_->engine());
        auto row = *session.get<DispatchEscalationSettings>(1);
        // Written straight to the table, so the value reaches the route unrepaired.
        row.watch_percent = 0;
        session.update(row);
        session.commit();
    }
    // Asked as a client, so the repair must also work when the reader is not a manager.
    const Json answer = app_->call_json("GET", kPath, app_->token_for("client", "client"));
    EXPECT_EQ(answer["watch_percent"], 80);
    EXPECT_EQ(answer.begin().key(), "id");
    EXPECT_EQ(answer["thresholds"].size(), 4u);
    // A new session sees only what was committed, which shows the repair went beyond the answer.
    EXPECT_EQ(stored().watch_percent, 80);
}

TEST_P(DispatchSettingsRoutes, RefusedChangesLeaveRowAndTrailAsTheyWere) {
    const auto before = stored();
    // Taken after the read in SetUp, so events from making the row are already counted.
    const std::int64_t trail = audit_rows();
    std::vector<std::pair<std::string, Json>> cases;
    Json body = full_body();
    body["watch_percent"] = 100;
    cases.emplace_back("watch_percent 100", body);
    body = full_body();
    // Just under 1.1, the smallest multiplier the rules work with.
    body["critical_multiplier"] = 1.05;
    cases.emplace_back("multiplier 1.05", body);
    body = full_body();
    body.erase("enabled");
    cases.emplace_back("enabled missing", body);
    body = full_body();
    // Text is refused in a request even when it holds a whole number, while normalized_thresholds
    // accepts such text from a stored table.
    body["thresholds"]["Routine"]["acknowledge"] = "5";
    cases.emplace_back("threshold as text", body);
    for (const auto& [name, sent] : cases) {
        SCOPED_TRACE(name);
        const auto answer = app_->call("PUT", kPath, manager_, sent.dump());
        EXPECT_EQ(answer.status, 422) << answer.body;
    }
    EXPECT_EQ(audit_rows(), trail);
    const auto after = stored();
    EXPECT_EQ(after.watch_percent, before.watch_percent);
    EXPECT_EQ(after.thresholds, before.thresholds);
}

TEST_P(DispatchSettingsRoutes, APartialTableAnswersTheFullTable) {
    Json body = full_body();
    // Zero is accepted and answered as 80, unlike the 100 of the refused cases.
    body["watch_percent"] = 0;
    body["thresholds"] = Json::parse(R"({"Urgent":{"acknowledge":3}})");
    const auto answer = app_->call("PUT", kPath, manager_, body.dump());
    ASSERT_EQ(answer.status, 200) << answer.body;
    const Json settings = Json::parse(answer.body);
    EXPECT_EQ(settings["watch_percent"], 80);
    EXPECT_EQ(settings["updated_by"], "manager");
    EXPECT_EQ(settings["thresholds"].size(), 4u);
    EXPECT_EQ(settings["thresholds"]["Urgent"]["acknowledge"], 3);
    EXPECT_EQ(settings["thresholds"]["Routine"].size(), 4u);
}

TEST_P(DispatchSettingsRoutes, TurningEscalationOffReturnsAnActiveOrderToNoneAsTheEditor) {
    {
        db::Session session(app_->engine());
        // Three hours is past every default threshold, the longest being 90 minutes, so the level
        // can only drop to None because escalation is switched off.
        DispatchOrder order{.dispatch_id = "DSP-20260301-0000AAAA",
                            .created_at = app_->clock().now().plus_seconds(-3 * 3600),
                            .site = "North Gate",
                            .title = "Check fence",
                            .assigned_to = "staff",
                            .created_by = "dispatcher",
                            .escalation_level = "Overdue"};
        session.add(order);
        session.commit();
    }
    Json body = full_body();
    body["enabled"] = false;
    ASSERT_EQ(app_->call("PUT", kPath, manager_, body.dump()).status, 200);
    db::Session session(app_->engine());
    EXPECT_EQ(session.get<DispatchOrder>("DSP-20260301-0000AAAA")->escalation_level, "None");
    const auto change =
        session.query<AuditEvent>()
            .where(db::eq(&AuditEvent::action, std::string("Dispatch escalation changed")))
            .first();
    // Stops here when no event was found, since the next lines dereference it.
    ASSERT_TRUE(change);
    EXPECT_EQ(change->actor, "manager");
    EXPECT_EQ(change->old_value, "Overdue");
    EXPECT_EQ(change->new_value, "None");
    // The settings change has its own event, recorded once, apart from the one for the order.
    EXPECT_EQ(session.query<AuditEvent>()
                  .where(db::eq(&AuditEvent::action, std::string("Escalation settings updated")))
                  .count(),
              1);
}

// A TEST_P suite runs only when it is instantiated; this line runs every test above on each
// backend.
TESKAR_ON_BOTH_BACKENDS(Backends, DispatchSettingsRoutes);

}  // namespace
}  // namespace teskar::test
