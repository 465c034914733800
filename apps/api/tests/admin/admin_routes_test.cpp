// The administration routes (/sites, /users, /categories) of the real teskar-api
// program, checked through HTTP and against the rows of its SQLite file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/json.hpp"
#include "support/api_client.hpp"
#include "support/system_fixture.hpp"
#include "support/ws_client.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;
using api::Json;

// The user tests also use this text as a marker. A case whose expected text equals it is checked
// as the route's own refusal with a plain `detail` string, while a 422 case with different text is
// read as the name of a field refused by request validation.
constexpr const char* kRoleMessage =
    "Role must be one of: admin, client, dispatcher, manager, staff, super-admin, supervisor";
// POST and PATCH must give this same wording, because expect_conflicts compares the whole answer
// body against it for both methods.
constexpr const char* kDuplicateSite = "A site with this name already exists";
constexpr const char* kDuplicateCategory =
    "This category and subcategory combination already exists";

// The tables a refused request must leave as they were.
constexpr const char* kCountedTables[] = {
    "users", "user_preferences",     "officer_statuses", "gps_locations",
    "sites", "category_definitions", "audit_events"};

// Queries reach the database as one finished text, so values are pasted in as SQL literals. A
// quote inside the value is doubled to keep it from ending the literal: O'Brien becomes
// 'O''Brien'.
std::string sql_text(const std::string& value) {
    std::string quoted = "'";
    for (char c : value) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

Json parsed(const HttpResponse& answer) { return Json::parse(answer.body); }

// The JSON body of an answer that must have `status`.
Json expect_status(const HttpResponse& answer, long status) {
    // This has to be an EXPECT, since a fatal ASSERT cannot be used in a function that returns a
    // value. After a wrong status the test therefore goes on with whatever body came back, and
    // that body is printed with the failure.
    EXPECT_EQ(answer.status, status) << answer.body;
    return parsed(answer);
}

// The `detail` of a 422 from request validation names the refused field.
void expect_refused_field(const HttpResponse& answer, const std::string& where,
                          const std::string& field) {
    EXPECT_EQ(answer.status, 422) << answer.body;
    // A validation refusal carries `detail` as an array of entries, where the route's own refusals
    // carry a string. The next check guards the [0] access. It leaves just this helper, so the
    // calling test continues.
    const Json detail = parsed(answer)["detail"];
    ASSERT_TRUE(detail.is_array() && !detail.empty()) << answer.body;
    // `loc` must be exactly the place and the field, for example ["body", "name"], ["path",
    // "site_id"] or ["query", "include_inactive"]. Just the first entry is looked at, so a case
    // should contain a single bad field.
    EXPECT_EQ(detail[0]["loc"], Json::array({where, field})) << answer.body;
}

void expect_detail(const HttpResponse& answer, long status, const std::string& detail) {
    EXPECT_EQ(answer.status, status) << answer.body;
    // The whole body is compared, so an extra key beside `detail` fails as well as a different
    // text.
    EXPECT_EQ(parsed(answer), Json({{"detail", detail}}));
}

// A body refused with 422, by request validation or by the route itself.
struct Refusal {
    // expect_refusals sends "POST" to the collection path and anything else to the path of one
    // record. Of `field` and `message` one is left empty, and an empty `message` is what selects
    // the check by field.
    std::string method;
    Json body;
    std::string field;    // the field request validation names, or
    std::string message;  // the route's own refusal
};

// UserOut carries exactly these keys; never the password hash.
void expect_user_out(const Json& user) {
    // Vectors are compared element by element, so a missing key, an additional key or another
    // order from keys_of fails.
    EXPECT_EQ(keys_of(user), (std::vector<std::string>{"username", "email", "role", "active",
                                                       "must_reset_password", "receive_eos_email"}))
        << user.dump();
}

// One seeded service for the suite; every test works on records of its own names.
class AdminRoutes : public ::testing::Test {
  protected:
    // Runs once before the first test. The service must exist before the sign-ins, which need it
    // to hand out tokens. Since the three tokens are shared by the whole suite, a test must not
    // deactivate these accounts: a deactivated account loses its token, as the relief.admin test
    // shows. Tests that need such a change create a user of their own.
    static void SetUpTestSuite() {
        service_ = new SeededService();
        super_admin_ = service_->sign_in("admin");
        admin_ = service_->sign_in("user1");
        manager_ = service_->sign_in("manager");
    }
    static void TearDownTestSuite() {
        delete service_;
        service_ = nullptr;
    }
    // If the SeededService constructor throws, the assignment in SetUpTestSuite does not take
    // place and the pointer stays null. The fatal assertion here then keeps the test body from
    // running and using it.
    void SetUp() override { ASSERT_NE(service_, nullptr) << "the seeded service did not start"; }

    static HttpResponse send(const std::string& token, const std::string& method,
                             const std::string& path, const Json& body = nullptr) {
        // A null Json stands for "no body" and is sent as empty text. An empty object is not null,
        // so Json::object() goes out as {}, which the category update test relies on to send a
        // PATCH without fields.
        return service_->call(method, path, token, body.is_null() ? "" : body.dump());
    }

    // Each "METHOD path" with its body is refused with 409 `detail` (as the manager).
    static void expect_conflicts(const std::vector<std::pair<std::string, Json>>& requests,
                                 const std::string& detail) {
        for (const auto& [route, body] : requests) {
            SCOPED_TRACE(route + " " + body.dump());
            // The route splits at its first blank: "PATCH /sites/7" gives the method "PATCH" and
            // the path "/sites/7".
            const auto space = route.find(' ');
            expect_detail(send(manager_, route.substr(0, space), route.substr(space + 1), body),
                          409, detail);
        }
    }

    // Each refusal sent as the manager: POST to `collection`, PATCH to `record`.
    static void expect_refusals(const std::vector<Refusal>& refusals, const std::string& collection,
                                const std::string& record) {
        for (const Refusal& c : refusals) {
            SCOPED_TRACE(c.method + " " + c.body.dump());
            // The record path is used for PATCH cases, so a test must create that record before it
            // calls this helper and should compare it afterwards, because the helper checks the
            // answers alone.
            const auto answer =
                send(manager_, c.method, c.method == "POST" ? collection : record, c.body);
            if (c.message.empty())
                expect_refused_field(answer, "body", c.field);
            else
                expect_detail(answer, 422, c.message);
        }
    }

    // Sites are created as the manager, categories as user1 and users as admin. The audit rows
    // expected in the tests begin with these names, so changing the token in one of the three
    // helpers breaks those expectations.
    static Json create_site(const Json& body) {
        return expect_status(send(manager_, "POST", "/sites", body), 201);
    }
    static Json create_category(const Json& body) {
        return expect_status(send(admin_, "POST", "/categories", body), 201);
    }
    static Json create_user(const Json& body) {
        // The status is checked before the key set, and the returned record is the service's own
        // answer. Tests keep it and later compare it with a listed row to prove that nothing
        // changed.
        const Json user = expect_status(send(super_admin_, "POST", "/users", body), 201);
        expect_user_out(user);
        return user;
    }

    // The listed record whose `key` is `value`, inactive ones included; null when none.
    static Json listed(const std::string& path, const std::string& key, const Json& value) {
        // The list is fetched as the super-admin and with inactive records, so a record that a
        // test created inactive or has deactivated is still found. The whole row is returned,
        // which lets one comparison cover its fields together.
        for (const Json& row : parsed(send(super_admin_, "GET", path + "?include_inactive=true")))
            if (row[key] == value) return row;
        return nullptr;
    }

    static std::string sql(const std::string& query) {
        // The database object lives for this one query, so each call reads the file afresh while
        // the service keeps running. Results come back as text, which is why the tests compare
        // with "1" or "0" and not with numbers.
        SqliteFile database(service_->database());
        return database.scalar(query);
    }

    // Taken before and after refused requests and compared as a whole. The audit table is among
    // those counted, so a refusal that writes an audit row fails too. Counts do not show a changed
    // value in an existing row, so the tests also compare the record itself.
    static std::map<std::string, std::string> record_counts() {
        std::map<std::string, std::string> counts;
        for (const char* table : kCountedTables)
            counts[table] = sql(std::string("SELECT count(*) FROM ") + table);
        return counts;
    }

    // "actor|field|old|new|note" of each audit row of one record and action, oldest first.
    static std::vector<std::string> audit_rows(const std::string& entity_type,
                                               const std::string& entity_id,
                                               const std::string& action) {
        // The rows are joined with line feeds into a single value, because scalar() returns one
        // text. In SQLite, joining with NULL gives NULL and group_concat leaves NULLs out, so an
        // audit row with a NULL in one of these five columns would be absent from the result.
        const std::string rows =
            sql("SELECT group_concat(line, char(10)) FROM (SELECT actor || '|' || field || '|' || "
                "old_value || '|' || new_value || '|' || note AS line FROM audit_events WHERE "
                "entity_type = " +
                sql_text(entity_type) + " AND entity_id = " + sql_text(entity_id) +
                " AND action = " + sql_text(action) + " ORDER BY id)");
        std::vector<std::string> lines;
        for (std::size_t start = 0; start < rows.size();) {
            // Without a further line feed, find() returns npos and min() cuts that to the text's
            // size. For "ab\ncd" the first pass takes 0 to 2, the second 3 to 5, and start becomes
            // 6, which ends the loop. An empty text gives no lines.
            const auto end = std::min(rows.find('\n', start), rows.size());
            lines.push_back(rows.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    static SeededService* service_;
    static std::string super_admin_;  // "admin", a super-admin
    static std::string admin_;        // "user1", an admin
    static std::string manager_;
};
SeededService* AdminRoutes::service_ = nullptr;
std::string AdminRoutes::super_admin_;
std::string AdminRoutes::admin_;
std::string AdminRoutes::manager_;

// ---- sites ----

TEST_F(AdminRoutes, SiteIsStoredTrimmedWithItsDefaultsAndAudited) {
    // The name is sent alone, so the remaining values in the expected object are the service's
    // defaults: no coordinates, a radius of 500 and active.
    const Json site = create_site({{"name", "  North Gate  "}});
    const auto id = site["id"].get<std::int64_t>();
    EXPECT_EQ(site, Json({{"id", id},
                          {"name", "North Gate"},
                          {"latitude", nullptr},
                          {"longitude", nullptr},
                          {"geofence_radius_m", 500},
                          {"active", true}}));
    EXPECT_EQ(sql("SELECT name FROM sites WHERE id = " + std::to_string(id)), "North Gate");
    // A creation is one audit row that names no field and has no old value. Read as
    // actor|field|old|new|note, the text holds "manager", two empty parts, the stored name and an
    // empty note. The name appears there already trimmed.
    EXPECT_EQ(audit_rows("site", std::to_string(id), "Site created"),
              std::vector<std::string>{"manager|||North Gate|"});

    // The bounds are inclusive.
    const Json tight = create_site({{"name", "Tight Fence"},
                                    {"geofence_radius_m", 25},
                                    {"latitude", -90},
                                    {"longitude", 180}});
    EXPECT_EQ(tight["geofence_radius_m"], 25);
    EXPECT_EQ(tight["latitude"], -90.0);
    EXPECT_EQ(
        create_site({{"name", "Wide Fence"}, {"geofence_radius_m", 25000}})["geofence_radius_m"],
        25000);
    // Coordinates may be sent as null.
    const Json unplaced =
        create_site({{"name", "Unplaced"}, {"latitude", nullptr}, {"longitude", nullptr}});
    EXPECT_TRUE(unplaced["latitude"].is_null() && unplaced["longitude"].is_null())
        << unplaced.dump();
}

TEST_F(AdminRoutes, SiteNamesAreUniqueRegardlessOfCaseAndSurroundingBlanks) {
    const Json harbor = create_site({{"name", "Harbor Point"}});
    // Created inactive on purpose: the refused cases below show that a hidden site still keeps its
    // name reserved.
    const Json depot = create_site({{"name", "Old Depot"}, {"active", false}});
    const std::string harbor_path = "/sites/" + std::to_string(harbor["id"].get<int>());
    const std::string depot_path = "/sites/" + std::to_string(depot["id"].get<int>());
    // Taken after both sites exist, so they are part of the baseline and the refused requests must
    // add nothing to it.
    const auto counts = record_counts();

    // The last case pairs a taken name with `active` false. The refusal has to hold back the whole
    // PATCH, which the later comparison of the harbor record shows: it must still be active under
    // its old name.
    const std::vector<std::pair<std::string, Json>> refused = {
        {"POST /sites", {{"name", "Harbor Point"}}},
        {"POST /sites", {{"name", "harbor point"}}},
        {"POST /sites", {{"name", "  HARBOR POINT \t"}}},
        {"POST /sites", {{"name", "old depot"}}},  // inactive sites count too
        {"PATCH " + depot_path, {{"name", " harbor POINT"}}},
        {"PATCH " + harbor_path, {{"name", "OLD DEPOT"}, {"active", false}}},
    };
    expect_conflicts(refused, kDuplicateSite);
    EXPECT_EQ(record_counts(), counts);
    EXPECT_EQ(listed("/sites", "id", harbor["id"]), harbor);
    EXPECT_EQ(listed("/sites", "id", depot["id"]), depot);

    // Its own name in other letter case is no collision.
    const Json renamed =
        expect_status(send(manager_, "PATCH", harbor_path, {{"name", " HARBOR POINT "}}), 200);
    // The new name is stored in the letter case that was sent, without the blanks. A change of
    // letter case alone still counts as a change, so it gets an audit row with both spellings.
    EXPECT_EQ(renamed["name"], "HARBOR POINT");
    EXPECT_EQ(audit_rows("site", std::to_string(harbor["id"].get<int>()), "Site updated"),
              std::vector<std::string>{"manager|name|Harbor Point|HARBOR POINT|"});
}

TEST_F(AdminRoutes, SiteBodiesOutsideTheirBoundsAreRefusedWith422) {
    const Json site = create_site({{"name", "Bounds Yard"}, {"latitude", 40.5}});
    const std::string path = "/sites/" + std::to_string(site["id"].get<int>());
    // The radius cases lie one step outside the inclusive range of 25 to 25000. A name of blanks
    // is long enough for request validation and is refused by the route once trimmed, hence the
    // plain message. An empty name in a PATCH is expected to reach the route as well. The last
    // case joins a valid `active` with a bad radius, and the valid half must not be stored.
    const std::vector<Refusal> cases = {
        {"POST", {{"name", "Radius Low"}, {"geofence_radius_m", 24}}, "geofence_radius_m", ""},
        {"POST", {{"name", "Radius High"}, {"geofence_radius_m", 25001}}, "geofence_radius_m", ""},
        {"POST", {{"name", "Too North"}, {"latitude", 90.5}}, "latitude", ""},
        {"POST", {{"name", "Too West"}, {"longitude", -180.5}}, "longitude", ""},
        {"POST", {{"name", "N"}}, "name", ""},
        {"POST", {{"name", std::string(161, 'n')}}, "name", ""},
        {"POST", {{"geofence_radius_m", 500}}, "name", ""},
        {"POST", {{"name", "    "}}, "", "Site name must not be empty"},
        {"PATCH", {{"name", "   "}}, "", "Site name must not be empty"},
        {"PATCH", {{"name", ""}}, "", "Site name must not be empty"},
        {"PATCH", {{"geofence_radius_m", 24}}, "geofence_radius_m", ""},
        {"PATCH", {{"latitude", -91}}, "latitude", ""},
        // The columns behind these take no null.
        {"PATCH", {{"name", nullptr}}, "name", ""},
        {"PATCH", {{"geofence_radius_m", nullptr}}, "geofence_radius_m", ""},
        {"PATCH", {{"active", nullptr}}, "active", ""},
        {"PATCH", {{"active", false}, {"geofence_radius_m", 10}}, "geofence_radius_m", ""},
    };
    const auto counts = record_counts();
    expect_refusals(cases, "/sites", path);
    EXPECT_EQ(record_counts(), counts);
    // Equality with the record as created proves that no refused PATCH was applied in part. The
    // row counts could not show that.
    EXPECT_EQ(listed("/sites", "id", site["id"]), site);
}

TEST_F(AdminRoutes, SiteChangesAreAuditedFieldByFieldWithEmptyTextForAbsentFalseAndZero) {
    const Json site = create_site({{"name", "Audit Yard"}, {"latitude", 12.5}});
    const std::string id = std::to_string(site["id"].get<int>());
    const std::string path = "/sites/" + id;

    // The body carries all five fields, but the name equals the stored one. So four audit rows are
    // expected and none for the name.
    const Json changed = expect_status(send(manager_, "PATCH", path,
                                            {{"name", "Audit Yard"},
                                             {"latitude", 0},
                                             {"longitude", 3.25},
                                             {"geofence_radius_m", 750},
                                             {"active", false}}),
                                       200);
    EXPECT_EQ(changed, Json({{"id", site["id"]},
                             {"name", "Audit Yard"},
                             {"latitude", 0.0},
                             {"longitude", 3.25},
                             {"geofence_radius_m", 750},
                             {"active", false}}));
    // Sorted because the test does not fix the order in which one PATCH writes its rows. The
    // latitude goes from 12.5 to 0 and `active` from True to False, and both new values appear as
    // empty text. User and category audits differ here: they write False as a word.
    std::vector<std::string> rows = audit_rows("site", id, "Site updated");
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "manager|active|True||", "manager|geofence_radius_m|500|750|",
                        "manager|latitude|12.5||", "manager|longitude||3.25|"}));

    // Values equal to the stored ones write nothing.
    expect_status(send(manager_, "PATCH", path,
                       {{"name", "Audit Yard"}, {"geofence_radius_m", 750}, {"active", false}}),
                  200);
    EXPECT_EQ(audit_rows("site", id, "Site updated").size(), 4u);

    // An explicit null clears a coordinate.
    const Json cleared =
        expect_status(send(manager_, "PATCH", path, {{"longitude", nullptr}}), 200);
    EXPECT_TRUE(cleared["longitude"].is_null());
    // The audit text cannot tell a cleared coordinate from one set to zero, since both leave the
    // new value empty. The column itself is therefore asked whether it holds NULL.
    EXPECT_EQ(sql("SELECT longitude IS NULL FROM sites WHERE id = " + id), "1");
    EXPECT_EQ(audit_rows("site", id, "Site updated").back(), "manager|longitude|3.25||");
}

TEST_F(AdminRoutes, UnknownAndMalformedRecordNumbersAreRefused) {
    // The last element is the `detail` text for a 404 and the refused path parameter for a 422.
    // "-3" is a well-formed number, so it gets as far as the lookup and gives 404, while "abc" and
    // "1.5" fail as numbers. The bodies hold acceptable values, so the path alone causes the
    // refusal.
    const std::vector<std::tuple<std::string, Json, long, std::string>> cases = {
        {"/sites/999999", {{"active", true}}, 404, "Site not found"},
        {"/sites/-3", {{"active", true}}, 404, "Site not found"},
        {"/sites/abc", {{"active", true}}, 422, "site_id"},
        {"/sites/1.5", {{"active", true}}, 422, "site_id"},
        {"/categories/999999", {{"sop", "x"}}, 404, "Category definition not found"},
        {"/categories/first", {{"sop", "x"}}, 422, "category_id"},
        {"/users/nobody.here", {{"email", "x@example.com"}}, 404, "User not found"},
        {"/users/nobody.here/reset-password",
         {{"password", "long-enough-1"}},
         404,
         "User not found"},
        // User names are matched exactly.
        {"/users/ADMIN", {{"email", "x@example.com"}}, 404, "User not found"},
    };
    const auto counts = record_counts();
    for (const auto& [path, body, status, expected] : cases) {
        SCOPED_TRACE(path);
        // The method follows from the path: the password reset is a POST, the other cases are
        // PATCH. The super-admin's token is used so that a missing role does not hide the answer
        // under test.
        const auto answer =
            send(super_admin_, path.ends_with("password") ? "POST" : "PATCH", path, body);
        if (status == 422)
            expect_refused_field(answer, "path", expected);
        else
            expect_detail(answer, status, expected);
    }
    EXPECT_EQ(record_counts(), counts);
}

TEST_F(AdminRoutes, ListsHideInactiveRecordsUnlessAskedAndKeepTheirOrder) {
    // The records are created against their sorted order. Keys are compared by character code,
    // where "Z" comes before "a", so "Zulu Annex" must be listed ahead of "alpha annex". A list
    // sorted without regard to letter case would fail. For the categories, "Day" must come before
    // "Night" though it was created later.
    create_site({{"name", "Zulu Annex"}, {"active", false}});
    create_site({{"name", "alpha annex"}});
    create_category({{"category", "Zulu Watch"}, {"subcategory", "Night"}, {"active", false}});
    create_category({{"category", "Zulu Watch"}, {"subcategory", "Day"}});
    create_user({{"username", "zulu.former"}, {"password", "former-password"}, {"active", false}});

    using Key = std::function<std::vector<std::string>(const Json&)>;
    // Builds a function that reads one named column. The value is wrapped in a vector so that
    // single names and category pairs share one key type and one comparison. Vectors compare
    // element by element, so a pair sorts by category first and then by subcategory.
    const auto text = [](const char* name) {
        return [name](const Json& row) {
            return std::vector<std::string>{row[name].get<std::string>()};
        };
    };
    const Key category_pair = [](const Json& row) {
        return std::vector<std::string>{row["category"].get<std::string>(),
                                        row["subcategory"].get<std::string>()};
    };
    const std::vector<std::tuple<std::string, Key, std::vector<std::string>>> lists = {
        {"/sites", text("name"), {"Zulu Annex"}},
        {"/users", text("username"), {"zulu.former"}},
        {"/categories", category_pair, {"Zulu Watch", "Night"}},
    };
    for (const auto& [path, key, inactive] : lists) {
        SCOPED_TRACE(path);
        const Json active = expect_status(send(super_admin_, "GET", path), 200);
        const Json all =
            expect_status(send(super_admin_, "GET", path + "?include_inactive=true"), 200);
        // With fewer than two active rows, the comparisons of order and filtering below would
        // prove next to nothing.
        ASSERT_GE(active.size(), 2u);

        std::vector<std::vector<std::string>> keys;
        // Filtering the full list keeps its order, so the equality below checks two things at
        // once: the default list leaves out exactly the inactive rows, and it keeps the order of
        // the full one.
        Json active_of_all = Json::array();
        for (const Json& row : all) {
            keys.push_back(key(row));
            if (row["active"] == true) active_of_all.push_back(row);
        }
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << all.dump();
        EXPECT_NE(std::find(keys.begin(), keys.end(), inactive), keys.end());
        EXPECT_EQ(active, active_of_all);
        EXPECT_EQ(parsed(send(super_admin_, "GET", path + "?include_inactive=false")), active);
        // A value that is no boolean must be refused and not read as false. The location is
        // "query" here, not "body".
        expect_refused_field(send(super_admin_, "GET", path + "?include_inactive=maybe"), "query",
                             "include_inactive");
        if (path == "/users")
            for (const Json& user : all) expect_user_out(user);
    }
}

// ---- users ----

TEST_F(AdminRoutes, NewUsersGetPreferencesAndOnlyFieldRolesGetFieldRecords) {
    // Role and flags are left out, so the expected object shows the defaults: staff, active, a
    // required password change and no EOS mail. The email loses its outer blanks but keeps its
    // letter case.
    const Json staff = create_user({{"username", "patrol.kim"},
                                    {"email", "  Kim@Example.com "},
                                    {"password", "patrol-password"}});
    EXPECT_EQ(staff, Json({{"username", "patrol.kim"},
                           {"email", "Kim@Example.com"},
                           {"role", "staff"},
                           {"active", true},
                           {"must_reset_password", true},
                           {"receive_eos_email", false}}));
    // A name that differs only in letter case is another user.
    const Json dispatcher = create_user({{"username", "Patrol.Kim"},
                                         {"password", "patrol-password"},
                                         {"role", "dispatcher"},
                                         {"must_reset_password", false},
                                         {"receive_eos_email", true}});
    EXPECT_EQ(dispatcher["role"], "dispatcher");
    EXPECT_EQ(dispatcher["must_reset_password"], false);
    EXPECT_EQ(dispatcher["receive_eos_email"], true);
    EXPECT_EQ(listed("/users", "username", "patrol.kim"), staff);
    EXPECT_EQ(listed("/users", "username", "Patrol.Kim"), dispatcher);

    // Joins the user's officer status and GPS row as "status part / GPS part". ifnull turns NULL
    // into the word NULL, so it cannot pass for an empty text. "Off Duty|||| / 0|Waiting" means
    // four empty status columns and sharing switched off, and a user without either row gives just
    // " / ".
    const auto field_rows = [](const std::string& name) {
        return sql("SELECT ifnull(status, 'NULL') || '|' || ifnull(site, 'NULL') || '|' || "
                   "ifnull(post_assignment, 'NULL') || '|' || ifnull(current_dispatch_id, 'NULL') "
                   "|| '|' || ifnull(note, 'NULL') FROM officer_statuses WHERE username = " +
                   sql_text(name)) +
               " / " +
               sql("SELECT sharing_enabled || '|' || device_state FROM gps_locations WHERE "
                   "username = " +
                   sql_text(name));
    };
    EXPECT_EQ(field_rows("patrol.kim"), "Off Duty|||| / 0|Waiting");
    EXPECT_EQ(field_rows("Patrol.Kim"), " / ");
    for (const char* name : {"patrol.kim", "Patrol.Kim"})
        EXPECT_EQ(sql("SELECT theme FROM user_preferences WHERE username = " + sql_text(name)),
                  "night")
            << name;
    // The prefix is that of an encoded Argon2id hash. The check is made in SQL because the API
    // answers do not carry the hash.
    EXPECT_EQ(
        sql("SELECT password_hash LIKE '$argon2id$%' FROM users WHERE username = 'patrol.kim'"),
        "1");
    // For a new user the audit row's new value is the role, not the name. The name is already the
    // row's entity id.
    EXPECT_EQ(audit_rows("user", "Patrol.Kim", "User created"),
              std::vector<std::string>{"admin|||dispatcher|"});

    // Joining a field role adds both rows; leaving it keeps them.
    const Json supervisor =
        expect_status(send(admin_, "PATCH", "/users/Patrol.Kim", {{"role", "supervisor"}}), 200);
    expect_user_out(supervisor);
    EXPECT_EQ(supervisor["role"], "supervisor");
    EXPECT_EQ(field_rows("Patrol.Kim"), "Off Duty|||| / 0|Waiting");
    expect_status(send(admin_, "PATCH", "/users/Patrol.Kim", {{"role", "dispatcher"}}), 200);
    EXPECT_EQ(field_rows("Patrol.Kim"), "Off Duty|||| / 0|Waiting");
    EXPECT_EQ(audit_rows("user", "Patrol.Kim", "User updated"),
              (std::vector<std::string>{"user1|role|dispatcher|supervisor|",
                                        "user1|role|supervisor|dispatcher|"}));
    // The staff namesake was not touched.
    EXPECT_EQ(listed("/users", "username", "patrol.kim"), staff);
}

TEST_F(AdminRoutes, RefusedUserCreationsStoreNothing) {
    create_user({{"username", "gate.lee"}, {"password", "gate-password"}});
    const auto counts = record_counts();
    const Json valid = {{"username", "gate.new"}, {"password", "gate-password"}};
    // Lays the changes over a copy of the valid body, so a case differs from it just in the fields
    // it names. with({{"username", "ab"}}) keeps the password and replaces the name. A key can be
    // replaced this way but not removed, so the case without a password is written out in full.
    const auto with = [&](Json changes) {
        Json body = valid;
        body.update(changes);
        return body;
    };
    struct Case {
        std::string token;
        Json body;
        long status;
        std::string field_or_detail;  // the refused field of a validation 422, else the detail
    };
    // The first case sends the valid body with the manager's token, so the role of the sender is
    // its sole reason for refusal. "gate lee" and "gate/lee" fail on a character in the name, and
    // "seven77" on its length of seven.
    const std::vector<Case> cases = {
        {manager_, valid, 403, "Insufficient role"},
        {super_admin_, with({{"username", "gate.lee"}}), 409, "Username already exists"},
        {admin_, with({{"username", "gate.lee"}, {"role", "dispatcher"}}), 409,
         "Username already exists"},
        {super_admin_, with({{"role", "root"}}), 422, kRoleMessage},
        {super_admin_, with({{"role", "Staff"}}), 422, kRoleMessage},  // roles match exactly
        {super_admin_, with({{"username", "ab"}}), 422, "username"},
        {super_admin_, with({{"username", "gate lee"}}), 422, "username"},
        {super_admin_, with({{"username", "gate/lee"}}), 422, "username"},
        {super_admin_, with({{"password", "seven77"}}), 422, "password"},
        {super_admin_, {{"username", "gate.new"}}, 422, "password"},
        {super_admin_, with({{"role", nullptr}}), 422, "role"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.dump());
        const auto answer = send(c.token, "POST", "/users", c.body);
        // The status 422 has two sources with different body shapes. An unknown role is refused by
        // the route with a plain text, and the other 422 cases name a field.
        if (c.status == 422 && c.field_or_detail != kRoleMessage)
            expect_refused_field(answer, "body", c.field_or_detail);
        else
            expect_detail(answer, c.status, c.field_or_detail);
    }
    EXPECT_EQ(record_counts(), counts);
    // Several refused bodies carry the name gate.new, so a request that slipped through with it
    // would leave this user behind.
    EXPECT_TRUE(listed("/users", "username", "gate.new").is_null());
}

TEST_F(AdminRoutes, RacingCreationsOfOneNameGiveOneUserAndOne409) {
    const Json body = {{"username", "race.twin"}, {"password", "race-password"}};
    long statuses[2] = {};
    std::string bodies[2];
    {
        // The inner block matters: a jthread joins in its destructor, so both requests have
        // finished when the vector goes out of scope and the results are read. Each thread has its
        // own copy of `i` and writes to its own slot, so no lock is needed.
        std::vector<std::jthread> racers;
        for (int i = 0; i < 2; ++i)
            racers.emplace_back([&, i] {
                const auto answer = send(i ? super_admin_ : admin_, "POST", "/users", body);
                statuses[i] = answer.status;
                bodies[i] = answer.body;
            });
    }
    // Either request may win, so the statuses are sorted to put 201 before 409. The bodies stay in
    // thread order, which is why they are joined before the message is searched for.
    std::sort(std::begin(statuses), std::end(statuses));
    EXPECT_EQ(statuses[0], 201) << bodies[0] << bodies[1];
    EXPECT_EQ(statuses[1], 409) << bodies[0] << bodies[1];
    EXPECT_NE((bodies[0] + bodies[1]).find("Username already exists"), std::string::npos);
    // The loser must leave nothing behind: one user row, one preferences row and one audit row for
    // the two requests.
    EXPECT_EQ(sql("SELECT count(*) FROM users WHERE username = 'race.twin'"), "1");
    EXPECT_EQ(sql("SELECT count(*) FROM user_preferences WHERE username = 'race.twin'"), "1");
    EXPECT_EQ(audit_rows("user", "race.twin", "User created").size(), 1u);
}

// One field at a time, so that a value landing on another column shows.
TEST_F(AdminRoutes, EachUserFieldChangesItsOwnColumnAlone) {
    // Holds the expected record across the loop. Each PATCH body is merged into it before the
    // comparison, so an answer must show the new value together with the earlier changes and
    // nothing else.
    Json expected =
        create_user({{"username", "desk.lane"}, {"password", "desk-password"}, {"role", "client"}});
    // The second part is "field|old|new", to which the loop adds the actor and the empty note:
    // "role|client|staff" is looked up as "user1|role|client|staff|". The old flag values come
    // from the creation defaults, and the old email is empty because none was given.
    const std::vector<std::pair<Json, std::string>> cases = {
        {{{"email", "lane@example.com"}}, "email||lane@example.com"},
        {{{"role", "staff"}}, "role|client|staff"},
        {{{"must_reset_password", false}}, "must_reset_password|True|False"},
        {{{"receive_eos_email", true}}, "receive_eos_email|False|True"},
        {{{"active", false}}, "active|True|False"},
    };
    for (const auto& [body, audited] : cases) {
        SCOPED_TRACE(body.dump());
        expected.update(body);
        EXPECT_EQ(expect_status(send(admin_, "PATCH", "/users/desk.lane", body), 200), expected);
        EXPECT_EQ(audit_rows("user", "desk.lane", "User updated").back(), "user1|" + audited + "|");
    }
    EXPECT_EQ(listed("/users", "username", "desk.lane"), expected);
}

TEST_F(AdminRoutes, UserUpdatesApplyPresentFieldsAndAuditFlagsAsText) {
    create_user({{"username", "desk.ortiz"}, {"password", "desk-password"}, {"role", "client"}});
    // The role and the password flag are sent with the values they already have, so just the email
    // and the EOS flag are audited.
    const Json updated = expect_status(send(admin_, "PATCH", "/users/desk.ortiz",
                                            {{"email", "  ortiz@example.com "},
                                             {"receive_eos_email", true},
                                             {"must_reset_password", true},
                                             {"role", "client"}}),
                                       200);
    EXPECT_EQ(updated, Json({{"username", "desk.ortiz"},
                             {"email", "ortiz@example.com"},
                             {"role", "client"},
                             {"active", true},
                             {"must_reset_password", true},
                             {"receive_eos_email", true}}));
    std::vector<std::string> rows = audit_rows("user", "desk.ortiz", "User updated");
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"user1|email||ortiz@example.com|",
                                              "user1|receive_eos_email|False|True|"}));

    const auto counts = record_counts();
    // Two cases add a valid email to a refused field, and the final comparison shows that this
    // email was not stored. The text "no" is refused for `active`, so a flag must be a real
    // boolean.
    const std::vector<std::pair<Json, std::string>> refused = {
        {{{"role", "root"}}, kRoleMessage},
        {{{"role", "root"}, {"email", "other@example.com"}}, kRoleMessage},
        {{{"email", nullptr}}, "email"},
        {{{"role", nullptr}}, "role"},
        {{{"active", nullptr}}, "active"},
        {{{"must_reset_password", nullptr}}, "must_reset_password"},
        {{{"receive_eos_email", nullptr}, {"email", "other@example.com"}}, "receive_eos_email"},
        {{{"active", "no"}}, "active"},
    };
    for (const auto& [body, expected] : refused) {
        SCOPED_TRACE(body.dump());
        const auto answer = send(admin_, "PATCH", "/users/desk.ortiz", body);
        if (expected == kRoleMessage)
            expect_detail(answer, 422, expected);
        else
            expect_refused_field(answer, "body", expected);
    }
    EXPECT_EQ(record_counts(), counts);
    EXPECT_EQ(listed("/users", "username", "desk.ortiz"), updated);
}

TEST_F(AdminRoutes, AnAdministratorCannotDeactivateTheirOwnAccount) {
    // An account of its own, so that a route that lets it through spoils no other test.
    create_user({{"username", "self.admin"}, {"password", "self-password"}, {"role", "admin"}});
    const std::string token = service_->sign_in("self.admin", "self-password");
    const Json before = listed("/users", "username", "self.admin");
    const auto counts = record_counts();
    // The second body adds an email that would be acceptable on its own. The 409 must stop it too,
    // which the comparison with `before` shows.
    for (const Json& body :
         {Json{{"active", false}}, Json{{"active", false}, {"email", "changed@example.com"}}}) {
        SCOPED_TRACE(body.dump());
        expect_detail(send(token, "PATCH", "/users/self.admin", body), 409,
                      "You cannot deactivate your own active session");
    }
    EXPECT_EQ(record_counts(), counts);
    EXPECT_EQ(listed("/users", "username", "self.admin"), before);
    // The refused attempts must not end the session either, so the same token is tried again.
    EXPECT_EQ(send(token, "GET", "/auth/me").status, 200);
    // Keeping oneself active is no deactivation.
    EXPECT_EQ(send(token, "PATCH", "/users/self.admin", {{"active", true}}).status, 200);
}

TEST_F(AdminRoutes, DeactivatedAdministratorLosesTokenAndOpenSocket) {
    create_user({{"username", "relief.admin"}, {"password", "relief-password"}, {"role", "admin"}});
    const std::string token = service_->sign_in("relief.admin", "relief-password");
    // Declared ahead of the socket that is built on it. Locals are destroyed in reverse order, so
    // the loop outlives the socket.
    WsLoop loop;
    WsClient socket(loop, service_->port(), "/api/v1/ws/operations?token=" + token);
    // Waiting for the greeting makes sure that the socket is open before the account is
    // deactivated. Together with the successful request below, it ties the later close and the 401
    // answers to the deactivation.
    ASSERT_EQ(socket.next_text(5s), R"({"type":"connected","username":"relief.admin"})");
    ASSERT_EQ(send(token, "GET", "/users").status, 200);

    const Json deactivated =
        expect_status(send(super_admin_, "PATCH", "/users/relief.admin", {{"active", false}}), 200);
    EXPECT_EQ(deactivated["active"], false);
    // 4401 lies in the range 4000 to 4999 that WebSocket leaves to applications. The server has to
    // close the open socket by itself, as the client sends nothing after the deactivation.
    EXPECT_EQ(socket.wait_for_close(5s), 4401);
    // The answer is 401 and not 403: the token is no longer accepted at all, for reading and
    // writing alike.
    expect_detail(send(token, "GET", "/users"), 401, "Could not validate credentials");
    expect_detail(send(token, "PATCH", "/users/staff", {{"email", "x@example.com"}}), 401,
                  "Could not validate credentials");
    EXPECT_EQ(audit_rows("user", "relief.admin", "User updated"),
              std::vector<std::string>{"admin|active|True|False|"});
    const Json active_users = parsed(send(super_admin_, "GET", "/users"));
    EXPECT_TRUE(std::none_of(active_users.begin(), active_users.end(),
                             [](const Json& user) { return user["username"] == "relief.admin"; }));
}

TEST_F(AdminRoutes, PasswordResetReplacesThePasswordAndSetsTheChangeFlag) {
    // The change flag starts as false, so the true seen after the first reset can come from the
    // reset alone.
    create_user(
        {{"username", "reset.ng"}, {"password", "first-password"}, {"must_reset_password", false}});
    const std::string first_hash =
        sql("SELECT password_hash FROM users WHERE username = 'reset.ng'");

    // `require_change` is left out here and must count as true. The second reset sends it as false
    // and expects the flag to be cleared.
    const Json reset = expect_status(
        send(admin_, "POST", "/users/reset.ng/reset-password", {{"password", "second-password"}}),
        200);
    expect_user_out(reset);
    EXPECT_EQ(reset["must_reset_password"], true);
    // Both passwords are tried, because a changed hash alone would not prove that the old password
    // stopped working and the new one took its place.
    EXPECT_EQ(service_->login("reset.ng", "first-password").status, 401);
    EXPECT_EQ(service_->login("reset.ng", "second-password").status, 200);
    EXPECT_NE(sql("SELECT password_hash FROM users WHERE username = 'reset.ng'"), first_hash);

    const Json kept =
        expect_status(send(super_admin_, "POST", "/users/reset.ng/reset-password",
                           {{"password", "third-password"}, {"require_change", false}}),
                      200);
    EXPECT_EQ(kept["must_reset_password"], false);
    EXPECT_EQ(sql("SELECT must_reset_password FROM users WHERE username = 'reset.ng'"), "0");
    EXPECT_EQ(service_->login("reset.ng", "third-password").status, 200);
    // Field, old and new value are empty and just the note is filled, so neither the password nor
    // its hash appears in the audit trail.
    EXPECT_EQ(audit_rows("user", "reset.ng", "Password reset"),
              (std::vector<std::string>{"user1||||Temporary password assigned by administrator",
                                        "admin||||Temporary password assigned by administrator"}));

    const auto counts = record_counts();
    // The hash is read again before the refused resets, since a replaced password would not alter
    // a row count. The refused bodies are a password of 7 characters, a missing one and one of
    // 201.
    const std::string hash = sql("SELECT password_hash FROM users WHERE username = 'reset.ng'");
    for (const Json& body : {Json{{"password", "seven77"}}, Json{{"require_change", true}},
                             Json{{"password", std::string(201, 'p')}}}) {
        SCOPED_TRACE(body.dump());
        expect_refused_field(send(admin_, "POST", "/users/reset.ng/reset-password", body), "body",
                             "password");
    }
    EXPECT_EQ(record_counts(), counts);
    EXPECT_EQ(sql("SELECT password_hash FROM users WHERE username = 'reset.ng'"), hash);
}

// ---- categories ----

TEST_F(AdminRoutes, CategoryIsStoredTrimmedWithItsAuthorAndAudited) {
    const Json created = create_category({{"category", "  Access Control "},
                                          {"subcategory", " Tailgating  "},
                                          {"sop", "  Check the badge.  "},
                                          {"default_risk", 3}});
    EXPECT_EQ(
        keys_of(created),
        (std::vector<std::string>{"id", "category", "subcategory", "sop", "default_risk", "active",
                                  "created_at", "created_by", "updated_at", "updated_by"}));
    EXPECT_EQ(created["category"], "Access Control");
    EXPECT_EQ(created["subcategory"], "Tailgating");
    // The procedure text keeps its outer blanks, unlike category and subcategory, which are
    // trimmed.
    EXPECT_EQ(created["sop"], "  Check the badge.  ");
    EXPECT_EQ(created["default_risk"], 3.0);
    EXPECT_EQ(created["active"], true);
    EXPECT_EQ(created["created_by"], "user1");
    EXPECT_EQ(created["updated_by"], "user1");
    EXPECT_EQ(audit_rows("category", std::to_string(created["id"].get<int>()), "Category created"),
              std::vector<std::string>{"user1|||Access Control / Tailgating|"});

    // With the category alone, the subcategory becomes an empty text and the risk 1.0. The audit
    // text still has the separator, so it ends in "Lost Property / ".
    const Json plain = create_category({{"category", "Lost Property"}});
    EXPECT_EQ(plain["subcategory"], "");
    EXPECT_EQ(plain["default_risk"], 1.0);
    EXPECT_EQ(audit_rows("category", std::to_string(plain["id"].get<int>()), "Category created"),
              std::vector<std::string>{"user1|||Lost Property / |"});
}

TEST_F(AdminRoutes, CategoryPairsAreUniqueRegardlessOfCaseAndSurroundingBlanks) {
    const Json breach =
        create_category({{"category", "Perimeter"}, {"subcategory", "Fence Breach"}});
    const Json gate = create_category(
        {{"category", "Perimeter"}, {"subcategory", "Gate Left Open"}, {"active", false}});
    // Same category, other subcategory: no collision.
    const Json lighting =
        create_category({{"category", "perimeter"}, {"subcategory", "Lighting Out"}});
    const std::string lighting_path = "/categories/" + std::to_string(lighting["id"].get<int>());
    const auto counts = record_counts();

    // The PATCH cases send the subcategory alone, so the service has to complete the pair with the
    // stored category "perimeter" before it looks for a collision. The fourth case meets the
    // inactive record, which still counts. The last one adds a procedure text that must not be
    // stored.
    const std::vector<std::pair<std::string, Json>> refused = {
        {"POST /categories", {{"category", "Perimeter"}, {"subcategory", "Fence Breach"}}},
        {"POST /categories", {{"category", "PERIMETER"}, {"subcategory", "fence breach"}}},
        {"POST /categories", {{"category", "  Perimeter "}, {"subcategory", " Fence Breach\t"}}},
        {"POST /categories", {{"category", "perimeter"}, {"subcategory", "GATE LEFT OPEN"}}},
        {"PATCH " + lighting_path, {{"subcategory", " fence breach "}}},
        {"PATCH " + lighting_path, {{"subcategory", "Gate left open"}, {"sop", "changed"}}},
    };
    expect_conflicts(refused, kDuplicateCategory);
    EXPECT_EQ(record_counts(), counts);
    EXPECT_EQ(listed("/categories", "id", lighting["id"]), lighting);
    EXPECT_EQ(listed("/categories", "id", breach["id"]), breach);
    EXPECT_EQ(listed("/categories", "id", gate["id"]), gate);

    // A PATCH that moves the category part can collide too.
    const Json other = create_category({{"category", "Parking"}, {"subcategory", "fence breach"}});
    const std::string other_path = "/categories/" + std::to_string(other["id"].get<int>());
    expect_detail(send(manager_, "PATCH", other_path, {{"category", " perimeter"}}), 409,
                  kDuplicateCategory);
    EXPECT_EQ(listed("/categories", "id", other["id"]), other);

    // Its own pair in other letter case is no collision.
    const Json recased =
        expect_status(send(manager_, "PATCH", lighting_path,
                           {{"category", "Perimeter"}, {"subcategory", "LIGHTING OUT "}}),
                      200);
    EXPECT_EQ(recased["category"], "Perimeter");
    EXPECT_EQ(recased["subcategory"], "LIGHTING OUT");
}

TEST_F(AdminRoutes, CategoryUpdateRecordsTheActingUserEvenWithoutOtherChanges) {
    const Json created = create_category(
        {{"category", "Medical"}, {"subcategory", "First Aid"}, {"sop", "Call the nurse."}});
    const std::string id = std::to_string(created["id"].get<int>());
    const std::string path = "/categories/" + id;

    // The record was created by user1 and is changed by the manager, so `created_by` and
    // `updated_by` must now differ.
    const Json sop =
        expect_status(send(manager_, "PATCH", path, {{"sop", "Call the medic."}}), 200);
    EXPECT_EQ(sop["sop"], "Call the medic.");
    EXPECT_EQ(sop["created_by"], "user1");
    EXPECT_EQ(sop["updated_by"], "manager");
    EXPECT_EQ(sql("SELECT updated_by FROM category_definitions WHERE id = " + id), "manager");
    EXPECT_EQ(audit_rows("category", id, "Category updated"),
              std::vector<std::string>{"manager|sop|Call the nurse.|Call the medic.|"});

    // An empty object is a valid PATCH. It changes no field and adds no audit row, yet
    // `updated_by` moves to the sender.
    const Json untouched = expect_status(send(super_admin_, "PATCH", path, Json::object()), 200);
    EXPECT_EQ(untouched["updated_by"], "admin");
    EXPECT_EQ(untouched["sop"], "Call the medic.");
    EXPECT_EQ(audit_rows("category", id, "Category updated").size(), 1u);

    const Json risk = expect_status(
        send(manager_, "PATCH", path, {{"default_risk", 4.5}, {"active", false}}), 200);
    EXPECT_EQ(risk["default_risk"], 4.5);
    EXPECT_EQ(risk["active"], false);
    std::vector<std::string> rows = audit_rows("category", id, "Category updated");
    // The first row stays in place because it belongs to the earlier PATCH and must come first.
    // Just the two rows of the last PATCH are sorted, as their order is not fixed by the test. The
    // old risk is written with its decimal, as 1.0.
    std::sort(rows.begin() + 1, rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"manager|sop|Call the nurse.|Call the medic.|",
                                              "manager|active|True|False|",
                                              "manager|default_risk|1.0|4.5|"}));
}

TEST_F(AdminRoutes, CategoryBodiesOutsideTheirBoundsAreRefusedWith422) {
    const Json created = create_category({{"category", "Bounds Check"}});
    const std::string path = "/categories/" + std::to_string(created["id"].get<int>());
    // The risks 0.5, 5.5 and 6 fall outside the accepted range. A category of blanks passes the
    // length check and is refused by the route after trimming, while "X" is refused by validation
    // as too short, in POST and PATCH alike. The last case sends a valid procedure text beside a
    // null flag, and the final comparison shows it was not stored.
    const std::vector<Refusal> cases = {
        {"POST", {{"category", "X"}}, "category", ""},
        {"POST", {{"subcategory", "No category"}}, "category", ""},
        {"POST", {{"category", "Risky"}, {"default_risk", 0.5}}, "default_risk", ""},
        {"POST", {{"category", "Risky"}, {"default_risk", 5.5}}, "default_risk", ""},
        {"POST",
         {{"category", "Risky"}, {"subcategory", std::string(161, 's')}},
         "subcategory",
         ""},
        {"POST", {{"category", "    "}}, "", "Category must not be empty"},
        {"PATCH", {{"category", "   "}}, "", "Category must not be empty"},
        {"PATCH", {{"category", "X"}}, "category", ""},
        {"PATCH", {{"default_risk", 6}}, "default_risk", ""},
        // The columns behind these take no null.
        {"PATCH", {{"category", nullptr}}, "category", ""},
        {"PATCH", {{"subcategory", nullptr}}, "subcategory", ""},
        {"PATCH", {{"sop", nullptr}}, "sop", ""},
        {"PATCH", {{"default_risk", nullptr}}, "default_risk", ""},
        {"PATCH", {{"active", nullptr}, {"sop", "changed"}}, "active", ""},
    };
    const auto counts = record_counts();
    expect_refusals(cases, "/categories", path);
    EXPECT_EQ(record_counts(), counts);
    EXPECT_EQ(listed("/categories", "id", created["id"]), created);
}

}  // namespace
}  // namespace teskar::test
