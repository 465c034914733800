// The officer status routes through the service's HTTP server on a loopback port, with a
// WebSocket client watching the events, on a real SQLite file and on the test
// PostgreSQL server.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "app/db/query.hpp"
#include "app/db/row_json.hpp"
#include "app/db/session.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/officer_status.hpp"
#include "support/api_client.hpp"
#include "support/backend_fixtures.hpp"
#include "support/http_client.hpp"
#include "support/in_process_server.hpp"
#include "support/sample_accounts.hpp"
#include "support/stored_rows.hpp"
#include "support/test_app.hpp"
#include "support/ws_client.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;
using api::Json;

// The clock's first reading in each case. Cases move the clock forward from here, so an expected
// "12:01:00Z" is this instant plus 60 seconds.
const api::DateTime kStart = *api::parse_datetime("2025-03-01T12:00:00Z");

// Each case gets its own app, HTTP server and one dispatcher's WebSocket. Requests go in over
// HTTP, and their effects are checked in three places: the stored row, the audit rows and the
// events on the socket.
class OfficerStatusRoutes : public SeededAppTest {
  protected:
    OfficerStatusRoutes() : SeededAppTest(kStart) {}

    void SetUp() override {
        SeededAppTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so control
        // still arrives here. Without an app there is nothing to serve.
        if (!app_) return;
        // The sample officers' rows aside, so that each case says which rows exist.
        replace_rows(app_->engine(), std::vector<api::OfficerStatus>{});
        // The server has to exist before the socket, whose constructor needs its port.
        server_.emplace(app_->application().routes(), app_->context());
        socket_ = std::make_unique<WsClient>(loop_, server_->port(),
                                             "/api/v1/ws/operations?token=" + token("dispatcher"));
        // The greeting is taken off the socket here, so the first next_event() of a case returns a
        // status change and not "connected".
        const auto greeting = socket_->next_text(5s);
        ASSERT_TRUE(greeting);
        ASSERT_EQ(Json::parse(*greeting)["type"], "connected");
    }

    std::string token(const std::string& account) const {
        return app_->token_for(account, sample_role(account));
    }
    HttpResponse call(const std::string& method, const std::string& path,
                      const std::string& account, const std::string& body = "") const {
        HttpRequest request{
            .method = method,
            .url = "http://127.0.0.1:" + std::to_string(server_->port()) + "/api/v1" + path,
            .headers = {"Authorization: Bearer " + token(account)},
            .body = body};
        // An empty body stands for a request without one, as in the GET of the list, and then no
        // content type is sent.
        if (!body.empty()) request.headers.push_back("Content-Type: application/json");
        return send_request(request);
    }
    HttpResponse patch(const std::string& account, const std::string& username,
                       const Json& body) const {
        return call("PATCH", "/officers/status/" + username, account, body.dump());
    }
    // Takes one event off the socket, so calls must follow the order of the changes. Nothing
    // within `wait` gives nullopt: cases that expect silence pass a short wait and check for that.
    std::optional<Json> next_event(std::chrono::milliseconds wait = 5s) {
        const auto text = socket_->next_text(wait);
        if (!text) return std::nullopt;
        return Json::parse(*text);
    }

    // Opens a new session for each read, so the result comes from what the request committed and
    // not from an object held since an earlier read.
    std::optional<api::OfficerStatus> row(const std::string& username) const {
        api::db::Session s(app_->engine(), api::db::TransactionMode::Read);
        return s.get<api::OfficerStatus>(username);
    }
    // "actor: old -> new" for each status audit row of `username`, oldest first.
    std::string stored(const std::string& username) const {
        // A missing row becomes "none", so a single string comparison shows both that an existing
        // row kept its values and that an absent one was not created.
        const auto found = row(username);
        return found ? api::db::row_to_json(*found).dump() : "none";
    }
    // Returns one "actor: old -> new" line per audit row, ordered by id. An empty old value leaves
    // two spaces, as in "admin:  -> Available". Each read also checks the action and field of the
    // rows it passes.
    std::vector<std::string> audit_of(const std::string& username) const {
        api::db::Session s(app_->engine(), api::db::TransactionMode::Read);
        std::vector<std::string> lines;
        for (const api::AuditEvent& event :
             s.query<api::AuditEvent>()
                 .where(api::db::eq(&api::AuditEvent::entity_type, std::string("officer_status")))
                 .where(api::db::eq(&api::AuditEvent::entity_id, username))
                 .order_by(&api::AuditEvent::id)
                 .all()) {
            EXPECT_EQ(event.action, "Updated");
            EXPECT_EQ(event.field, "status");
            lines.push_back(event.actor + ": " + event.old_value + " -> " + event.new_value);
        }
        return lines;
    }
    // Stores the row directly instead of through the route, so it leaves no audit row and sends no
    // event that a case would have to discount.
    void put_row(const api::OfficerStatus& status) const {
        api::db::Session s(app_->engine());
        api::OfficerStatus copy = status;
        s.add(copy);
        s.commit();
    }

    // Members are destroyed in reverse order: the socket first, then the loop it was built on,
    // then the server it is connected to. Keep this order.
    std::optional<InProcessServer> server_;
    WsLoop loop_;
    std::unique_ptr<WsClient> socket_;
};

TEST_P(OfficerStatusRoutes, WhoMayChangeWhichRow) {
    struct Case {
        std::string caller;
        std::string target;
        long status;
        std::string detail;  // of a refusal
    };
    // The cases share one database and run in order. The first creates the staff row, and the last
    // finds it there, so its audit line reads "user1: On Patrol by staff -> On Patrol by user1".
    const std::vector<Case> cases{
        {"staff", "staff", 200, ""},
        {"staff", "manager", 403, "Officers may update only their own status"},
        {"client", "client", 200, ""},
        {"client", "staff", 403, "Insufficient role"},
        {"dispatcher", "supervisor", 200, ""},
        {"user1", "staff", 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caller + " -> " + c.target);
        // Read before the request: it supplies the old value expected in the audit line, or an
        // empty one when the target has no row yet.
        const auto before = row(c.target);
        const std::size_t audits_before = audit_of(c.target).size();
        const std::string status = "On Patrol by " + c.caller;
        const auto answer = patch(c.caller, c.target, {{"status", status}, {"site", "North Gate"}});
        ASSERT_EQ(answer.status, c.status) << answer.body;
        if (c.status != 200) {
            EXPECT_EQ(Json::parse(answer.body), Json({{"detail", c.detail}}));
            EXPECT_EQ(row(c.target).has_value(), before.has_value());
            EXPECT_EQ(audit_of(c.target).size(), audits_before);
            continue;
        }
        const Json out = Json::parse(answer.body);
        EXPECT_EQ(out["username"], c.target);
        EXPECT_EQ(out["status"], status);
        EXPECT_EQ(out["site"], "North Gate");
        EXPECT_EQ(row(c.target)->status, status);
        EXPECT_EQ(audit_of(c.target).back(),
                  c.caller + ": " + (before ? before->status : "") + " -> " + status);
        // The next event is this change: the refusals before it sent none.
        EXPECT_EQ(next_event(),
                  Json({{"type", "officer.status"}, {"entity_id", c.target}, {"status", status}}));
    }
    // Inside the loop, a surplus event would show up at the next successful change. After the last
    // change only this wait can reveal one.
    EXPECT_FALSE(next_event(300ms));
}

TEST_P(OfficerStatusRoutes, RefusedBodiesAndUnknownUsersChangeNothing) {
    put_row({.username = "staff", .status = "On Break", .note = "coffee"});
    struct Case {
        std::string target;
        std::string body;
        long status;
    };
    // In turn: no status, a status that is not a string, a status of 41 characters, and a
    // well-formed body for a user who does not exist.
    const std::vector<Case> cases{
        {"staff", R"({"site":"North Gate"})", 422},
        {"staff", R"({"status":7})", 422},
        {"staff", R"({"status":")" + std::string(41, 'x') + R"("})", 422},
        {"nobody.here", R"({"status":"Available"})", 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string before = stored(c.target);
        const auto answer = call("PATCH", "/officers/status/" + c.target, "dispatcher", c.body);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        if (c.status == 404) {
            EXPECT_EQ(answer.body, R"({"detail":"User not found"})");
        }
        // For "nobody.here" this compares "none" with "none", so the 404 must not have created a
        // row.
        EXPECT_EQ(stored(c.target), before);
        EXPECT_TRUE(audit_of(c.target).empty());
    }
    EXPECT_FALSE(next_event(300ms));
}

TEST_P(OfficerStatusRoutes, AnUpdateReplacesTheManualFieldsAndKeepsTheOrder) {
    put_row({.username = "staff",
             .status = "On Scene",
             .site = "North Gate",
             .post_assignment = "Main Gate",
             .current_dispatch_id = "DSP-7",
             .note = "from dispatch"});

    // Moving the clock by 60 seconds lets last_updated show that this request set it.
    app_->clock().set(kStart.plus_seconds(60));
    // Only the status is sent. The omitted site, post and note come back empty, while the dispatch
    // id stays "DSP-7". The status text is accepted although it is no known word.
    auto answer = patch("dispatcher", "staff", {{"status", "Not A Vocabulary Word"}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(Json::parse(answer.body), Json({{"username", "staff"},
                                              {"status", "Not A Vocabulary Word"},
                                              {"site", ""},
                                              {"post_assignment", ""},
                                              {"current_dispatch_id", "DSP-7"},
                                              {"note", ""},
                                              {"last_updated", "2025-03-01T12:01:00Z"}}));
    EXPECT_EQ(audit_of("staff"),
              (std::vector<std::string>{"dispatcher: On Scene -> Not A Vocabulary Word"}));
}

TEST_P(OfficerStatusRoutes, LastUpdatedMovesOnlyWhenTheRowIsCreatedOrAValueChanges) {
    const Json body{{"status", "Available"}, {"post_assignment", "Dock"}, {"note", "start"}};
    ASSERT_EQ(patch("supervisor", "supervisor", body).status, 200);
    EXPECT_EQ(row("supervisor")->last_updated, kStart);

    // The same body five minutes later: the request succeeds, but last_updated must stay at
    // 12:00:00Z, both in the answer and in the row.
    app_->clock().set(kStart.plus_seconds(300));
    const auto same = patch("supervisor", "supervisor", body);
    ASSERT_EQ(same.status, 200);
    EXPECT_EQ(Json::parse(same.body)["last_updated"], "2025-03-01T12:00:00Z");
    EXPECT_EQ(row("supervisor")->last_updated, kStart);

    app_->clock().set(kStart.plus_seconds(600));
    Json changed = body;
    // Only the note differs, which is enough to move last_updated to 12:10:00Z. The status is
    // unchanged, so the audit line still reads "Available -> Available".
    changed["note"] = "relieved";
    ASSERT_EQ(patch("supervisor", "supervisor", changed).status, 200);
    EXPECT_EQ(row("supervisor")->last_updated, kStart.plus_seconds(600));

    // A new row's old value is empty; unchanged updates are audited too.
    EXPECT_EQ(audit_of("supervisor"), (std::vector<std::string>{
                                          "supervisor:  -> Available",
                                          "supervisor: Available -> Available",
                                          "supervisor: Available -> Available",
                                      }));
    // Three requests, three events: the repeated update is announced too, although it changed no
    // value.
    for (int i = 0; i < 3; ++i) EXPECT_EQ((*next_event())["status"], "Available");
}

TEST_P(OfficerStatusRoutes, EveryRoleListsEveryRowByUserName) {
    // Inserted out of alphabetical order, so a list in insertion order would fail the comparison
    // below.
    put_row({.username = "supervisor", .status = "On Break"});
    put_row({.username = "dispatcher", .status = "Available", .site = "North Gate"});
    put_row({.username = "staff", .status = "Off Duty"});
    for (const char* account : kSampleAccounts) {
        SCOPED_TRACE(account);
        const auto answer = call("GET", "/officers/status", account);
        ASSERT_EQ(answer.status, 200) << answer.body;
        std::vector<std::string> names;
        for (const Json& out : Json::parse(answer.body)) names.push_back(out["username"]);
        EXPECT_EQ(names, (std::vector<std::string>{"dispatcher", "staff", "supervisor"}));
    }
}

TEST_P(OfficerStatusRoutes, TwoFirstUpdatesAtOnceBothSucceedOnOneRow) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // Rounds 0, 2 and 4 use user1, rounds 1 and 3 manager.
        const std::string target = round % 2 ? "manager" : "user1";
        {
            api::db::Session s(app_->engine());
            // Targets repeat between rounds, so rows and audits are cleared each time. Otherwise
            // round 2 would update the row left by round 0 and never test two competing inserts.
            s.query<api::OfficerStatus>().remove_all();
            s.query<api::AuditEvent>().remove_all();
            s.commit();
        }
        std::promise<void> go;
        // Both threads block on this future until set_value() releases them together, which makes
        // their requests likely to overlap.
        std::shared_future<void> start = go.get_future().share();
        auto send = [&](const std::string& status) {
            // The status is copied because the parameter is gone once send returns. The target and
            // the start signal are captured by reference and outlive both threads, since get() is
            // awaited within the round.
            return std::async(std::launch::async, [&, status] {
                start.wait();
                return patch("admin", target, {{"status", status}}).status;
            });
        };
        auto first = send("Available");
        auto second = send("Unavailable");
        go.set_value();
        EXPECT_EQ(first.get(), 200);
        EXPECT_EQ(second.get(), 200);

        const auto lines = audit_of(target);
        // Fatal, because lines[0] is read next.
        ASSERT_EQ(lines.size(), 2u);
        // One created the row, the other changed what the first stored.
        const bool available_first = lines[0] == "admin:  -> Available";
        EXPECT_EQ(lines, available_first
                             ? (std::vector<std::string>{"admin:  -> Available",
                                                         "admin: Available -> Unavailable"})
                             : (std::vector<std::string>{"admin:  -> Unavailable",
                                                         "admin: Unavailable -> Available"}));
        // The later update is the one that remains: if Available came first, the row ends as
        // Unavailable.
        EXPECT_EQ(row(target)->status, available_first ? "Unavailable" : "Available");
    }
}

// TEST_P cases run only once instantiated; this runs each of them against both databases.
TESKAR_ON_BOTH_BACKENDS(Databases, OfficerStatusRoutes);

}  // namespace
}  // namespace teskar::test
