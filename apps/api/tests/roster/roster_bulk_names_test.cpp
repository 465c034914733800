// POST /roster/bulk with long name lists, in process on SQLite and PostgreSQL: names
// trimmed, blanks and repeats dropped keeping the first occurrence, shifts made in that
// order; the first failing name, wherever it stands, refuses the whole request.
#include <gtest/gtest.h>

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/roster.hpp"
#include "support/backend_fixtures.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace api;

class RosterBulkNames : public SeededAppTest {
  protected:
    void SetUp() override {
        SeededAppTest::SetUp();
        // The base SetUp can return without an app; stopping here keeps the next line from
        // dereferencing an empty pointer.
        if (!app_) return;
        // One hour before the 08:00 start that bulk() sends, so the requested shifts lie in the
        // future.
        app_->clock().set(*parse_datetime("2026-03-02 07:00:00"));
    }
    // Every request uses the same hours and site, so the list of names is what decides between
    // success and refusal.
    http::Reply bulk(const std::vector<std::string>& names) const {
        const Json body{{"start_at", "2026-03-02T08:00:00Z"},
                        {"end_at", "2026-03-02T16:00:00Z"},
                        {"usernames", names},
                        {"site", "Main Facility"}};
        return app_->call("POST", "/api/v1/roster/bulk",
                          app_->token_for("dispatcher", "dispatcher"), body.dump());
    }
    // Shifts and audit events are joined into one text such as "3/5", so a refused request that
    // left either kind of row behind changes the value.
    std::string stored() const {
        db::Session s(app_->engine(), db::TransactionMode::Read);
        return std::to_string(s.query<Shift>().count()) + "/" +
               std::to_string(s.query<AuditEvent>().count());
    }
    // Keeps the order of the reply's array, which lets the caller check the order of creation as
    // well as the names.
    static std::vector<std::string> assignees(const std::string& body) {
        std::vector<std::string> names;
        for (const Json& shift : Json::parse(body)) names.push_back(shift["username"]);
        return names;
    }
};

TEST_P(RosterBulkNames, RepeatsAndBlanksAmongManyNamesLeaveOneShiftEachInFirstOrder) {
    std::vector<std::string> names;
    // After trimming, these seven spellings hold two blanks and three distinct names, first seen
    // in the order supervisor, staff, manager. Repeated 20,000 times they make 140,000 entries
    // that must still end as three shifts.
    const char* spellings[] = {" supervisor", "staff ", "", "supervisor", "  ", "manager", "staff"};
    for (int round = 0; round < 20'000; ++round)
        for (const char* name : spellings) names.emplace_back(name);
    const auto shifts = [this] {
        db::Session s(app_->engine(), db::TransactionMode::Read);
        return s.query<Shift>().count();
    };
    const auto before = shifts();
    const auto created = bulk(names);
    ASSERT_EQ(created.status, 201) << created.body.substr(0, 300);
    EXPECT_EQ(assignees(created.body),
              (std::vector<std::string>{"supervisor", "staff", "manager"}));
    EXPECT_EQ(shifts(), before + 3);
}

TEST_P(RosterBulkNames, TheFirstFailingNameRefusesTheWholeList) {
    std::vector<std::string> many_unknown;
    for (int i = 0; i < 100'000; ++i) many_unknown.push_back("ghost." + std::to_string(i));
    struct Case {
        std::string name;
        std::vector<std::string> names;
        long status;
        std::string detail;
    };
    std::vector<std::string> valid_then_unknown{"staff", "manager"};
    valid_then_unknown.insert(valid_then_unknown.end(), many_unknown.begin(), many_unknown.end());
    std::vector<std::string> unknown_then_valid = many_unknown;
    // Puts the valid name behind ghost.0 to ghost.49999, so ghost.0 is still the first name to
    // fail.
    unknown_then_valid.insert(unknown_then_valid.begin() + 50'000, "staff");
    const std::vector<Case> cases = {
        {"valid names, then 100,000 unknown", valid_then_unknown, 422,
         "Officer does not exist or is inactive: ghost.0"},
        {"an unknown name first", unknown_then_valid, 422,
         "Officer does not exist or is inactive: ghost.0"},
        {"a valid name, then one not assignable",
         {"staff", "dispatcher", "ghost.1"},
         422,
         "dispatcher does not have a field-assignment role"},
        {"only blanks", std::vector<std::string>(100'000, " "), 422, "Select at least one officer"},
    };
    // Taken once for all cases: since no refusal may write anything, the counts must still match
    // after the last one.
    const std::string before = stored();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refused = bulk(c.names);
        ASSERT_EQ(refused.status, c.status) << refused.body.substr(0, 300);
        // The detail names the first failing entry in list order. In the third case dispatcher
        // exists but has the wrong role, and it is reported ahead of the unknown ghost.1 behind
        // it.
        EXPECT_EQ(Json::parse(refused.body)["detail"], c.detail);
        EXPECT_EQ(stored(), before);
    }

    // An overlap of a later officer refuses the earlier ones too.
    ASSERT_EQ(bulk({"manager"}).status, 201);
    // Taken after manager's shift is stored, so the comparison below covers just what the
    // overlapping request might add.
    const std::string with_one = stored();
    // The repeated staff is dropped and staff and supervisor are free at these hours. The conflict
    // comes from manager, the last name, who already holds a shift for the same time.
    const auto overlap = bulk({"staff", "supervisor", "staff", "manager"});
    ASSERT_EQ(overlap.status, 409) << overlap.body;
    EXPECT_EQ(stored(), with_one);
}

TESKAR_ON_BOTH_BACKENDS(Backends, RosterBulkNames);

}  // namespace
}  // namespace teskar::test
