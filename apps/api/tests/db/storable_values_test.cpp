// Values no database column can hold, on SQLite and PostgreSQL alike: a date-time
// outside the years 1 to 9999 (in a body or a query) is a validation answer 422 and
// writes nothing; a user name longer than any account's answers as no account.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/gps.hpp"
#include "app/models/report.hpp"
#include "support/backend_fixtures.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace api;

// Shared helpers for the tests below, which send requests through app_ and compare row counts
// taken before and after to show that a refusal left nothing behind.
class StorableValues : public SeededAppTest {
  protected:
    http::Reply call(const std::string& method, const std::string& target, const Json& body,
                     const std::string& who = "manager") const {
        // A null body is sent as empty text; dumping it would send the word null instead.
        return app_->call(method, "/api/v1" + target, app_->token_for(who, who),
                          body.is_null() ? "" : body.dump());
    }
    // Creates a report from two base fields, with extra adding to them or replacing them. A fatal
    // assertion cannot be used in a function that returns a value, so a failure yields an empty id
    // and callers must check for it before going on.
    std::string report_with(const Json& extra) const {
        Json body{{"site", "Main Facility"}, {"comments", "Gate open"}};
        body.update(extra);
        const auto created = call("POST", "/reports", body);
        EXPECT_EQ(created.status, 201) << created.body;
        return created.status == 201 ? Json::parse(created.body)["report_id"].get<std::string>()
                                     : "";
    }
    // Counts of every row a refused request could have written.
    std::string written() const {
        // Each call opens its own session and closes it on return, so none stays open while
        // requests run. The four counts are joined into text such as 3/0/5/0, so one comparison
        // covers all the tables and a failure shows which one changed.
        db::Session s(app_->engine(), db::TransactionMode::Read);
        return std::to_string(s.query<Report>().count()) + "/" +
               std::to_string(s.query<ReportFollowUp>().count()) + "/" +
               std::to_string(s.query<AuditEvent>().count()) + "/" +
               std::to_string(s.query<GPSHistory>().count());
    }
};

TEST_P(StorableValues, DateTimesOutsideYearsOneToNineThousandAreRefused) {
    const std::string report_id = report_with(Json::object());
    ASSERT_FALSE(report_id.empty());
    // Taken after the report is created, because that report is needed by the PATCH and follow-up
    // cases and its own rows must not count as a change.
    const std::string before = written();
    struct Case {
        std::string name, method, target;
        Json body;
        Json loc;
    };
    const Json fix{{"latitude", 40.7}, {"longitude", -74.0}};
    // Both the written year and the year in UTC must be in range. 0001-01-01T00:30 at +01:00 falls
    // at 23:30 on the day before year 1, and 9999-12-31T23:30 at -01:00 reaches year 10000.
    // 0000-12-31T23:00 at -02:00 is already year 1 in UTC, yet it is refused for the year as
    // written.
    const std::vector<Case> cases = {
        {"year 0000 due date",
         "POST",
         "/reports",
         {{"site", "Main Facility"}, {"comments", "x"}, {"due_date", "0000-01-01T00:00:00Z"}},
         {"body", "due_date"}},
        {"a day before year 1 once in UTC",
         "POST",
         "/reports",
         {{"site", "Main Facility"},
          {"comments", "x"},
          {"occurred_at", "0001-01-01T00:30:00+01:00"}},
         {"body", "occurred_at"}},
        {"year 10000 once in UTC",
         "PATCH",
         "/reports/" + report_id,
         {{"due_date", "9999-12-31T23:30:00-01:00"}},
         {"body", "due_date"}},
        {"year 0000 written, year 1 in UTC",
         "POST",
         "/reports/" + report_id + "/follow-ups",
         {{"note", "x"}, {"due_date", "0000-12-31T23:00:00-02:00"}},
         {"body", "due_date"}},
        {"a fix captured in year 0000",
         "PUT",
         "/gps/me",
         {{"latitude", 40.7}, {"longitude", -74.0}, {"captured_at", "0000-06-01T12:00:00Z"}},
         {"body", "captured_at"}},
        {"a roster query from year 0000",
         "GET",
         "/roster?start=0000-01-01T00:00:00Z",
         nullptr,
         {"query", "start"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = call(c.method, c.target, c.body);
        // Stops the test here on another status, since the lines below expect the shape of a
        // validation answer.
        ASSERT_EQ(answer.status, 422) << answer.body;
        const Json error = Json::parse(answer.body)["detail"][0];
        EXPECT_EQ(error["type"], "datetime_parsing");
        EXPECT_EQ(error["loc"], c.loc);
        EXPECT_EQ(error["msg"], "Input should be a valid datetime");
        EXPECT_EQ(error["ctx"], Json({{"error", "year must be from 1 to 9999"}}));
    }
    // Compared once after the loop, so a row written by any of the cases would show.
    EXPECT_EQ(written(), before);

    // A text that is no date-time at all keeps its answer without the year reason.
    const auto malformed = call(
        "POST", "/reports", {{"site", "Main Facility"}, {"comments", "x"}, {"due_date", "soon"}});
    ASSERT_EQ(malformed.status, 422);
    EXPECT_FALSE(Json::parse(malformed.body)["detail"][0].contains("ctx"));
}

// The counterpart of the refusals: both ends of the range are accepted. occurred_at must come back
// to the last microsecond, while for due_date only the day is compared.
TEST_P(StorableValues, TheFirstAndLastStorableMomentsAreStoredAndReadBack) {
    const std::string first = report_with(
        {{"due_date", "0001-01-01T00:00:00Z"}, {"occurred_at", "9999-12-31T23:59:59.999999Z"}});
    ASSERT_FALSE(first.empty());
    const Json detail = Json::parse(call("GET", "/reports/" + first, nullptr).body);
    EXPECT_EQ(detail["report"]["occurred_at"], "9999-12-31T23:59:59.999999Z") << detail.dump();
    EXPECT_TRUE(detail["report"]["due_date"].get<std::string>().starts_with("0001-01-01"))
        << detail.dump();
    EXPECT_EQ(
        call("GET", "/roster?start=0001-01-01T00:00:00Z&end=9999-12-31T23:59:59Z", nullptr).status,
        200);
}

// Length is counted in characters, not bytes. Names of 81 and 300 letters are refused, and so is
// one of 81 accented characters.
TEST_P(StorableValues, ClearingTheHistoryOfANameLongerThanAnyAccountFindsNoAccount) {
    const std::string before = written();
    std::string accented;  // 81 characters in 162 bytes, as a client sends them
    for (int i = 0; i < 81; ++i) accented += "%C3%A9";
    for (const std::string& name : {std::string(81, 'a'), std::string(300, 'x'), accented}) {
        // The sizes are 81, 300 and 486, the last because each accented character takes six
        // characters in the path, so the number alone identifies the case.
        SCOPED_TRACE(name.size());
        const auto answer = call("DELETE", "/gps/history/" + name, nullptr, "admin");
        ASSERT_EQ(answer.status, 404) << answer.body;
        EXPECT_EQ(Json::parse(answer.body)["detail"], "User not found");
    }
    EXPECT_EQ(written(), before);

    // Up to the column's width in characters an unknown name is cleared as before.
    const std::string longest = std::string(79, 'a') + "\xC3\xA9";
    // The name has 80 characters but 81 bytes once decoded, so a limit counted in bytes would
    // wrongly refuse it. The path carries the percent-encoded form, while the audit row is looked
    // up by the decoded one.
    const auto cleared =
        call("DELETE", "/gps/history/" + std::string(79, 'a') + "%C3%A9", nullptr, "admin");
    ASSERT_EQ(cleared.status, 204) << cleared.body;
    db::Session s(app_->engine(), db::TransactionMode::Read);
    const auto audit = s.query<AuditEvent>()
                           .where(db::eq(&AuditEvent::entity_id, longest))
                           .order_by(&AuditEvent::id)
                           .all();
    // An unknown name within the limit still leaves exactly one audit entry, which reports that no
    // points were removed.
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0].note, "0 point(s) removed");
}

// A parameterised suite runs only once it is instantiated; without this line none of the tests
// above would run.
TESKAR_ON_BOTH_BACKENDS(Backends, StorableValues);

}  // namespace
}  // namespace teskar::test
