// Guard posts through their routes in process on SQLite and PostgreSQL: the twin check
// (trimmed, without regard to case, active posts only), clock texts, the audit texts,
// the "roster.post" events after the commit and refusals that change and send nothing;
// and two racing creations of one post.
#include <gtest/gtest.h>

#include <future>

#include "app/db/query.hpp"
#include "app/db/row_json.hpp"
#include "app/db/session.hpp"
#include "app/errors.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/roster.hpp"
#include "app/models/site.hpp"
#include "app/schemas/roster.hpp"
#include "app/services/roster/posts.hpp"
#include "support/backend_fixtures.hpp"
#include "support/recording_socket.hpp"
#include "support/session_waits.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace api;

// A site of the seeded data, with two active posts of its own that the list test expects to find.
constexpr const char* kSite = "Main Facility";

// Requests go through send() with the manager's token, while the checks read the tables through
// sessions of their own, so they see what a request has committed and not just what it replied.
class RosterPosts : public SeededAppTest {
  protected:
    void SetUp() override {
        SeededAppTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so without
        // this test the lines below would use an app that is not there.
        if (!app_) return;
        manager_ = app_->token_for("manager", "manager");
        add_site("Harbour", true);
        add_site("Closed Depot", false);
        socket_ = RecordingSocket::joined(app_->context().realtime);
    }

    // Writes the row directly and not through a route, since the tests need sites as a starting
    // point and not as behaviour to check.
    void add_site(const std::string& name, bool active) {
        db::Session session(app_->engine());
        Site site{.name = name, .active = active};
        session.add(site);
        session.commit();
    }
    void set_site_active(const std::string& name, bool active) {
        db::Session session(app_->engine());
        // value() throws when no site has this name, so a misspelt name ends the test instead of
        // passing unnoticed.
        Site site = session.query<Site>().where(db::eq(&Site::name, name)).first().value();
        site.active = active;
        session.update(site);
        session.commit();
    }
    http::Reply send(const std::string& method, const std::string& path,
                     const Json& body = nullptr) {
        // A null body is sent as empty text and not as the JSON word null, which lets GET and
        // DELETE share this helper.
        return app_->call(method, "/api/v1" + path, manager_, body.is_null() ? "" : body.dump());
    }
    // For setup steps that must succeed. Each call also leaves a "created" event in the socket,
    // which has to be taken before expect_refused is used.
    Json created(const Json& body) {
        const auto reply = send("POST", "/posts", body);
        EXPECT_EQ(reply.status, 201) << reply.body;
        return Json::parse(reply.body);
    }
    // Every post and audit row, to show that a refusal changed nothing.
    std::string snapshot() {
        // The posts go in with all their fields in a fixed order, so two dumps can be compared as
        // text. For audit rows the count is enough to show that one was added.
        db::Session session(app_->engine());
        Json all = db::rows_to_json(session.query<Post>().order_by(&Post::post_id).all());
        all.push_back(session.query<AuditEvent>().count());
        return all.dump();
    }
    // Needs an empty socket on entry, because it expects no event at the end and cannot tell an
    // old one from a new one. An empty detail means that the text is not compared, as for the
    // record checks, which answer with a list.
    void expect_refused(const std::string& method, const std::string& path, const Json& body,
                        int status, const std::string& detail) {
        SCOPED_TRACE(method + " " + path + " " + body.dump());
        const std::string before = snapshot();
        const auto reply = send(method, path, body);
        EXPECT_EQ(reply.status, status) << reply.body;
        if (!detail.empty()) {
            EXPECT_EQ(Json::parse(reply.body)["detail"], detail);
        }
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(socket_->take().empty());
    }
    // Ordered by id, so index 0 is the creation and back() the latest change.
    std::vector<AuditEvent> trail(const std::string& post_id) {
        db::Session session(app_->engine());
        return session.query<AuditEvent>()
            .where(db::eq(&AuditEvent::entity_type, std::string("post")))
            .where(db::eq(&AuditEvent::entity_id, post_id))
            .order_by(&AuditEvent::id)
            .all();
    }

    std::string manager_;
    std::shared_ptr<RecordingSocket> socket_;
};

TEST_P(RosterPosts, APostIsCreatedTrimmedWithItsDefaultsAuditedAndAnnounced) {
    // The fields left out here show the defaults: one person as minimum staff, not critical,
    // active, and an end of 16:00.
    const Json post = created({{"site", " Harbour "},
                               {"post_name", "  Pier Gate "},
                               {"description", " Night watch "},
                               {"default_start", " 6:30 "}});
    const std::string id = post["post_id"];
    EXPECT_EQ(id.substr(0, 5), "POST-");
    EXPECT_EQ(post["site"], "Harbour");
    EXPECT_EQ(post["post_name"], "Pier Gate");
    EXPECT_EQ(post["description"], "Night watch");
    EXPECT_EQ(post["minimum_staff"], 1);
    EXPECT_EQ(post["critical_post"], false);
    // A one-digit hour is accepted and is stored trimmed but not padded to 06:30.
    EXPECT_EQ(post["default_start"], "6:30");
    EXPECT_EQ(post["default_end"], "16:00");
    EXPECT_EQ(post["active"], true);
    EXPECT_EQ(post["created_by"], "manager");
    EXPECT_EQ(post["updated_by"], "manager");
    // The order of the keys is part of the reply: sorted by name, "active" would come before
    // "post_id".
    EXPECT_EQ(post.begin().key(), "post_id");

    const auto events = trail(id);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].action, "Post created");
    EXPECT_EQ(events[0].actor, "manager");
    // The audit note is built from the trimmed values, joined by a middle dot.
    EXPECT_EQ(events[0].note, "Harbour \u00b7 Pier Gate");
    EXPECT_EQ(socket_->take(),
              std::vector<Json>{
                  Json({{"type", "roster.post"}, {"entity_id", id}, {"action", "created"}})});
}

TEST_P(RosterPosts, CreationRefusalsComeInOrderAndChangeNothing) {
    created({{"site", "Harbour"}, {"post_name", "Pier Gate"}});
    // Takes the event of the creation above, so that the first refusal starts with an empty
    // socket.
    socket_->take();
    // Two cases carry two faults each and so fix the order: a closed site wins over a blank name,
    // and a twin wins over the bad clock "25:00". The site must match with its exact case, whereas
    // the twin check ignores case. "24:00" is refused, so the last hour is 23.
    const std::vector<std::tuple<const char*, Json, int, std::string>> cases{
        {"inactive site before an empty name",
         {{"site", "Closed Depot"}, {"post_name", " "}},
         422,
         "Active site not found: Closed Depot"},
        {"unknown site",
         {{"site", "Nowhere"}, {"post_name", "Gate"}},
         422,
         "Active site not found: Nowhere"},
        {"site in other case",
         {{"site", "harbour"}, {"post_name", "Gate"}},
         422,
         "Active site not found: harbour"},
        {"blank name", {{"site", "Harbour"}, {"post_name", "   "}}, 422, "Post name is required"},
        {"twin in other case with blanks before bad clocks",
         {{"site", "Harbour"}, {"post_name", "  pier GATE "}, {"default_start", "25:00"}},
         409,
         "An active post with this name already exists at the selected site"},
        {"bad start",
         {{"site", "Harbour"}, {"post_name", "Boathouse"}, {"default_start", "8.00"}},
         422,
         "Default start must use 24-hour HH:MM format"},
        {"bad end after a good start",
         {{"site", "Harbour"}, {"post_name", "Boathouse"}, {"default_end", "24:00"}},
         422,
         "Default end must use 24-hour HH:MM format"},
    };
    for (const auto& [what, body, status, detail] : cases) {
        SCOPED_TRACE(what);
        expect_refused("POST", "/posts", body, status, detail);
    }
    // Record checks answer 422 with their own list before any rule.
    expect_refused("POST", "/posts", {{"site", "Harbour"}}, 422, "");
    expect_refused("POST", "/posts",
                   {{"site", "Harbour"}, {"post_name", "X"}, {"minimum_staff", 101}}, 422, "");
    socket_->take();
}

TEST_P(RosterPosts, AnInactiveTwinDoesNotBlockButReactivatingOntoAnActiveOneDoes) {
    const std::string first = created({{"site", "Harbour"}, {"post_name", "Pier Gate"}})["post_id"];
    // DELETE deactivates the post and keeps its row, which is why the first post can be patched
    // again further down.
    ASSERT_EQ(send("DELETE", "/posts/" + first).status, 204);
    const std::string second =
        created({{"site", "Harbour"}, {"post_name", " PIER gate "}})["post_id"];
    EXPECT_NE(first, second);
    // The same name at another site is no twin.
    created({{"site", kSite}, {"post_name", "Pier Gate"}});
    socket_->take();

    // Setting active back to true runs the twin check again, and the second post now holds the
    // name.
    expect_refused("PATCH", "/posts/" + first, {{"active", true}}, 409,
                   "An active post with this name already exists at the selected site");
    // Renaming onto the twin is refused too; the post itself is never its own twin.
    const std::string third = created({{"site", "Harbour"}, {"post_name", "Boathouse"}})["post_id"];
    socket_->take();
    expect_refused("PATCH", "/posts/" + third, {{"post_name", "pier gate"}}, 409,
                   "An active post with this name already exists at the selected site");
    // Without regard to case and blanks the new name equals the post's current one, so this works
    // only if the post is left out of its own twin check. The new case is stored.
    const auto renamed = send("PATCH", "/posts/" + third, {{"post_name", " BOATHOUSE "}});
    EXPECT_EQ(renamed.status, 200) << renamed.body;
    EXPECT_EQ(Json::parse(renamed.body)["post_name"], "BOATHOUSE");
}

TEST_P(RosterPosts, PatchChangesTheSentFieldsAndAuditsBeforeAndAfter) {
    const std::string id = created({{"site", "Harbour"}, {"post_name", "Pier Gate"}})["post_id"];
    socket_->take();
    // default_end is sent first and an unknown field last. The audit note below shows that neither
    // the order sent nor the unknown field carries over.
    const auto reply = send("PATCH", "/posts/" + id,
                            {{"default_end", " 22:15 "},
                             {"post_name", " Pier Gate North "},
                             {"minimum_staff", 2},
                             {"critical_post", true},
                             {"unknown", "ignored"}});
    ASSERT_EQ(reply.status, 200) << reply.body;
    const Json post = Json::parse(reply.body);
    EXPECT_EQ(post["post_name"], "Pier Gate North");
    EXPECT_EQ(post["default_end"], "22:15");
    // Fields that were not sent keep their values; 08:00 is the default start given at creation.
    EXPECT_EQ(post["default_start"], "08:00");
    EXPECT_EQ(post["minimum_staff"], 2);
    EXPECT_EQ(post["critical_post"], true);
    EXPECT_EQ(post["description"], "");

    const auto events = trail(id);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].action, "Post updated");
    // Before and after are short summaries of site, name and active flag. Changes to other fields,
    // such as the staff number, show up in the note alone.
    EXPECT_EQ(events[1].old_value, "Harbour \u00b7 Pier Gate \u00b7 active=True");
    EXPECT_EQ(events[1].new_value, "Harbour \u00b7 Pier Gate North \u00b7 active=True");
    // The sent fields as sent, in the record's field order.
    EXPECT_EQ(events[1].note,
              "{'post_name': ' Pier Gate North ', 'minimum_staff': 2, 'critical_post': True, "
              "'default_end': ' 22:15 '}");
    EXPECT_EQ(socket_->take(),
              std::vector<Json>{
                  Json({{"type", "roster.post"}, {"entity_id", id}, {"action", "updated"}})});

    // Leaves the post inactive for the refusals below, which shows that names and clocks are
    // checked on an inactive post too.
    ASSERT_EQ(send("PATCH", "/posts/" + id, {{"active", false}}).status, 200);
    EXPECT_EQ(trail(id).back().note, "{'active': False}");
    EXPECT_EQ(trail(id).back().new_value, "Harbour \u00b7 Pier Gate North \u00b7 active=False");

    // The post is inactive here, and its site still gets checked when the site changes or the post
    // is reactivated. "7" lacks the minutes and "7:60" goes past minute 59. An explicit null is
    // refused by the record check and is not read as a field left out.
    const std::vector<std::tuple<const char*, std::string, Json, int, std::string>> refusals{
        {"missing post", "/posts/POST-NONE", {{"active", false}}, 404, "Post not found"},
        {"blank name", "/posts/" + id, {{"post_name", " "}}, 422, "Post name is required"},
        {"bad start",
         "/posts/" + id,
         {{"default_start", "7"}},
         422,
         "Default start must use 24-hour HH:MM format"},
        {"bad end",
         "/posts/" + id,
         {{"default_end", "7:60"}},
         422,
         "Default end must use 24-hour HH:MM format"},
        {"move to an inactive site",
         "/posts/" + id,
         {{"site", "Closed Depot"}},
         422,
         "Active site not found: Closed Depot"},
        {"reactivate at an unknown site",
         "/posts/" + id,
         {{"site", "Nowhere"}, {"active", true}},
         422,
         "Active site not found: Nowhere"},
        {"null name", "/posts/" + id, {{"post_name", nullptr}}, 422, ""},
        {"null flag", "/posts/" + id, {{"active", nullptr}}, 422, ""},
    };
    // Takes the event of the deactivation above, which expect_refused would otherwise find.
    socket_->take();
    for (const auto& [what, path, body, status, detail] : refusals) {
        SCOPED_TRACE(what);
        expect_refused("PATCH", path, body, status, detail);
    }
    expect_refused("DELETE", "/posts/POST-NONE", nullptr, 404, "Post not found");
}

TEST_P(RosterPosts, ADeactivatedSitesPostsCanStillBeDeactivatedButNotOtherwiseChanged) {
    const std::string id = created({{"site", "Harbour"}, {"post_name", "Pier Gate"}})["post_id"];
    const std::string other = created({{"site", "Harbour"}, {"post_name", "Boathouse"}})["post_id"];
    set_site_active("Harbour", false);
    socket_->take();

    // The post is still active, so even a change of description needs an active site.
    expect_refused("PATCH", "/posts/" + id, {{"description", "still here"}}, 422,
                   "Active site not found: Harbour");
    // Sending active as false lifts the site check for the whole request, so the description may
    // change along with it.
    const auto deactivated =
        send("PATCH", "/posts/" + id, {{"active", false}, {"description", "x"}});
    ASSERT_EQ(deactivated.status, 200) << deactivated.body;
    EXPECT_EQ(Json::parse(deactivated.body)["active"], false);
    // Left inactive, the post may still be edited at its own site, but not reactivated.
    EXPECT_EQ(send("PATCH", "/posts/" + id, {{"minimum_staff", 3}}).status, 200);
    // The deactivation and the edit after it send one event each; taking them here also clears the
    // socket for the refusal that follows.
    EXPECT_EQ(socket_->take().size(), 2u);
    expect_refused("PATCH", "/posts/" + id, {{"active", true}}, 422,
                   "Active site not found: Harbour");

    // DELETE never checks the site, and deactivates again what is inactive.
    EXPECT_EQ(send("DELETE", "/posts/" + other).status, 204);
    const auto again = send("DELETE", "/posts/" + other);
    EXPECT_EQ(again.status, 204);
    EXPECT_EQ(again.body, "");
    const auto events = trail(other);
    // One creation and two deactivations: the repeated DELETE is audited like the first and sends
    // its event again.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].action, "Post deactivated");
    EXPECT_EQ(events[2].note, "Harbour \u00b7 Boathouse");
    const Json deactivation{
        {"type", "roster.post"}, {"entity_id", other}, {"action", "deactivated"}};
    EXPECT_EQ(socket_->take(), (std::vector<Json>{deactivation, deactivation}));
}

TEST_P(RosterPosts, TheListIsBySiteThenNameWithInactivePostsOnRequest) {
    created({{"site", "Harbour"}, {"post_name", "Pier Gate"}});
    // Boathouse is created after Pier Gate but sorts before it, so the order found below cannot be
    // the order of creation.
    const std::string old = created({{"site", "Harbour"}, {"post_name", "Boathouse"}})["post_id"];
    send("DELETE", "/posts/" + old);
    // Reads the list with a client's token, so the test also shows that this role may see posts
    // without being a manager. Each entry is joined as "site/name" to check both sort keys at
    // once.
    const auto names = [&](const std::string& query) {
        std::vector<std::string> found;
        const auto reply =
            app_->call("GET", "/api/v1/posts" + query, app_->token_for("client", "client"));
        EXPECT_EQ(reply.status, 200) << reply.body;
        for (const Json& post : Json::parse(reply.body))
            found.push_back(post["site"].get<std::string>() + "/" +
                            post["post_name"].get<std::string>());
        return found;
    };
    EXPECT_EQ(names(""),
              (std::vector<std::string>{"Harbour/Pier Gate", "Main Facility/Main Entrance",
                                        "Main Facility/Roving Patrol"}));
    EXPECT_EQ(names("?include_inactive=true&site=Harbour"),
              (std::vector<std::string>{"Harbour/Boathouse", "Harbour/Pier Gate"}));
    // The site filter matches the exact case, and a site that is not found gives an empty list and
    // not an error.
    EXPECT_TRUE(names("?site=harbour").empty());
    // A flag that is not a boolean is refused and not taken as false.
    EXPECT_EQ(app_->call("GET", "/api/v1/posts?include_inactive=maybe", manager_).status, 422);
}

// Two creations of one post at once: the second waits for the first's commit on the
// site's row (PostgreSQL) or the write lock (SQLite), then finds the twin.
TEST_P(RosterPosts, TwoRacingCreationsStoreOnePost) {
    // The race calls the service directly and not through the routes, because the test must hold
    // the first transaction open between the creation and its commit.
    const User manager{.username = "manager", .role = "manager"};
    const auto body = [](const char* name) {
        return roster::NewPost{.site = "Harbour",
                               .post_name = name,
                               .minimum_staff = 1,
                               .default_start = "08:00",
                               .default_end = "16:00"};
    };
    const DateTime now = app_->clock().now();
    db::Session first(app_->engine());
    // Left uncommitted on purpose: the lock taken here is what the second creation has to wait
    // for.
    roster::create_post(first, body("Pier Gate"), manager, now);
    auto second = std::async(std::launch::async, [&] {
        db::Session session(app_->engine());
        try {
            // The name differs in case and blanks from the first one, so comparing the exact texts
            // would not find the twin. The commit is reached only if the check lets the post
            // through, and then "stored" makes the test fail.
            roster::create_post(session, body(" pier gate"), manager, now);
            session.commit();
            return std::string("stored");
        } catch (const DomainError& error) {
            return error.detail().get<std::string>();
        }
    });
    // Commits only once the second session is seen waiting, so that the two creations really
    // overlap. On SQLite there is no such wait, and the second may begin before or after the
    // commit; the expected result is the same.
    if (GetParam() == Backend::Postgresql) {
        EXPECT_TRUE(wait_for_blocked_session(app_->engine()));
    }
    // Must come before second.get(): the second creation waits for this commit, and waiting for
    // its result first would leave both stuck.
    first.commit();
    EXPECT_EQ(second.get(), "An active post with this name already exists at the selected site");
    db::Session session(app_->engine());
    // Counts the rows as well, since the refusal text alone would not show what was stored.
    // Harbour has no posts at the start of the test, so the one found is the first creation.
    EXPECT_EQ(session.query<Post>().where(db::eq(&Post::site, std::string("Harbour"))).count(), 1);
}

TESKAR_ON_BOTH_BACKENDS(Backends, RosterPosts);

}  // namespace
}  // namespace teskar::test
