/*
 * Stores rows with awkward texts, times and absent values, asks the list routes for them and
 * compares each body, as a string, with one built a second way. That second way loads the same
 * rows through the services or plain queries, turns them into Json, applies a record spec from
 * api::schemas and dumps the result. AnswerBytes holds the common rows and helpers; the fixtures
 * derived from it call its SetUp first and then add rows that refer to its ids, such as DSP-ODD-0.
 * The clock stands at noon on 1 March 2026 until a test moves it, so states that depend on the
 * time agree on both sides. Raw SQL run after the commit adds cell forms that typed rows do not
 * produce, some of them on SQLite alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "app/db/query.hpp"
#include "app/db/row_json.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/emergency_event.hpp"
#include "app/models/end_of_shift.hpp"
#include "app/models/gps.hpp"
#include "app/models/officer_status.hpp"
#include "app/models/report.hpp"
#include "app/models/roster.hpp"
#include "app/models/site.hpp"
#include "app/models/user.hpp"
#include "app/schemas/audit.hpp"
#include "app/schemas/categories.hpp"
#include "app/schemas/dashboard.hpp"
#include "app/schemas/dispatch.hpp"
#include "app/schemas/email.hpp"
#include "app/schemas/end_of_shift.hpp"
#include "app/schemas/gps.hpp"
#include "app/schemas/mobile.hpp"
#include "app/schemas/reports.hpp"
#include "app/schemas/roster.hpp"
#include "app/schemas/sites.hpp"
#include "app/schemas/sos.hpp"
#include "app/schemas/users.hpp"
#include "app/schemas/writer.hpp"
#include "app/security/roles.hpp"
#include "app/services/admin/categories.hpp"
#include "app/services/admin/sites.hpp"
#include "app/services/admin/users.hpp"
#include "app/services/audit.hpp"
#include "app/services/dashboard/dashboard_summary.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"
#include "app/services/dispatch/escalation_settings.hpp"
#include "app/services/dispatch/order_access.hpp"
#include "app/services/dispatch/order_answers.hpp"
#include "app/services/dispatch/order_queries.hpp"
#include "app/services/email/email_log.hpp"
#include "app/services/end_of_shift/end_of_shift_reports.hpp"
#include "app/services/end_of_shift/snapshot.hpp"
#include "app/services/end_of_shift/snapshot_json.hpp"
#include "app/services/gps/gps_operations.hpp"
#include "app/services/gps/gps_settings.hpp"
#include "app/services/gps/location_list.hpp"
#include "app/services/gps/location_view.hpp"
#include "app/services/mobile/push_devices.hpp"
#include "app/services/operations/inbox.hpp"
#include "app/services/people_time.hpp"
#include "app/services/reports/report_access.hpp"
#include "app/services/reports/report_views.hpp"
#include "app/services/roster/coverage.hpp"
#include "app/services/roster/roster_counters.hpp"
#include "app/services/roster/roster_vocabulary.hpp"
#include "app/services/roster/shift_checks.hpp"
#include "app/services/roster/shift_state.hpp"
#include "app/services/sos/emergencies.hpp"
#include "app/text.hpp"
#include "support/backend_fixtures.hpp"
#include "support/stored_rows.hpp"
#include "support/test_app.hpp"

// The list answers written straight from the rows are byte for byte what the record
// writer makes of the same rows (the row as JSON, then `write`, then Json::dump), on
// the sample data and on rows full of awkward values.
namespace teskar::test {
namespace {

using api::DateTime;
using api::Json;
using api::db::Session;
using api::db::TransactionMode;

// value throws on a text that cannot be parsed, so a mistyped literal stops the run. Besides the
// spaced form used here, the tests pass API texts with T and Z through it.
DateTime at(const std::string& text) { return api::parse_datetime(text).value(); }

// An indent of -1 gives compact output and the false keeps UTF-8 as it is instead of escaping it.
// The replace handler is needed for the rows with broken UTF-8: the default handler throws on
// them, while this one writes the replacement character.
std::string dumped(const Json& value) {
    return value.dump(-1, ' ', false, api::Json::error_handler_t::replace);
}

// Texts that escaping, Unicode and length can get wrong.
const std::vector<std::string> kAwkwardTexts = {
    "",
    "quote \" backslash \\ slash /",
    "controls \b\f\n\r\t\x01\x1f and DEL \x7f",
    "Grüße · — 日本語 😀",
    std::string(5000, 'y') + "\u00e9",
};

// Texts of the extra reports, orders and shifts: escapes on both sides of the sixteen-byte
// blocks the writer scans in, and a text far longer than the first rows an answer is
// sized from, escapes all along.
const std::vector<std::string> kBlockEdgeTexts = {
    std::string(15, 'a') + "\x01" + std::string(14, 'b') + "\"\\" + std::string(15, 'c') + "\n" +
        std::string(16, 'd') + "\x1f",
    [] {
        std::string text;
        // A round is 15 bytes plus the digits of the current size: 16 bytes at size 0, then 17
        // from size 16 on. With 17 bytes the quotes, tab and backslash move one place against the
        // sixteen-byte blocks each round, so they land on every offset in turn. The last round may
        // run past 30000.
        while (text.size() < 30000)
            text += "round \"" + std::to_string(text.size()) + "\"\t\\ ok. ";
        return text;
    }(),
};

// Moments with and without fractions, and at the ends of the stored range.
const std::vector<DateTime> kAwkwardTimes = {
    at("2026-03-01 12:00:00"), at("2026-03-01 11:59:59.000001"), at("2026-03-01 11:30:00.5"),
    at("0001-01-01 00:00:00"), at("9999-12-31 23:59:59.999999"), at("2024-02-29 06:07:08.123456")};

// Base of the fixtures below. body_of supplies the real answer, user the caller's row and typed
// the rows for the expected answer; the tests differ in which service they load from and which
// record spec they apply.
class AnswerBytes : public SeededAppTest {
  protected:
    // This moment is also the first entry of kAwkwardTimes, so rows with index 0 carry exactly the
    // current time. InboxReads counts its offsets from the same noon.
    AnswerBytes() : SeededAppTest(at("2026-03-01 12:00:00")) {}

    void SetUp() override {
        SeededAppTest::SetUp();
        // Without an app there is no engine to store into, and a return from the base SetUp does
        // not end this one.
        if (!app_) return;
        store_awkward_rows();
    }

    bool on_sqlite() const { return GetParam() == Backend::Sqlite; }

    // The index i picks the text and the time and, through remainders, the flags, so each row
    // mixes them differently. Row 3, for example, pairs the non-ASCII text with the year 1, and
    // row 4 the 5000-letter text with the end of the year 9999. The ids built from i are used by
    // the derived fixtures and the SQL below, so the order of kAwkwardTexts matters.
    void store_awkward_rows() {
        Session s(app_->engine(), TransactionMode::Write, app_->clock());
        for (std::size_t i = 0; i < kAwkwardTexts.size(); ++i) {
            // substr cuts by bytes, yet none of the cuts splits a character: the non-ASCII text
            // has 29 bytes, fewer than the shortest cut applied to it, and the long one has its
            // accented letter at byte 5000, beyond the cuts.
            const std::string& text = kAwkwardTexts[i];
            const DateTime when = kAwkwardTimes[i % kAwkwardTimes.size()];
            const std::string n = std::to_string(i);

            // Even numbers become dispatchers and odd ones staff, so both sides of the role checks
            // have awkward users. odd2 is the inactive one, and the test of the signed-in user
            // passes over it.
            api::User user{.username = "odd" + n,
                           .email = text.substr(0, 200),
                           .password_hash = "x",
                           .role = i % 2 ? "staff" : "dispatcher",
                           .active = i != 2,
                           .must_reset_password = i % 2 == 0};
            s.add(user);

            api::Report report{
                .report_id = "RPT-ODD-" + n, .submitted_at = when, .site = text.substr(0, 150)};
            report.location_area = text.substr(0, 250);
            report.comments = text;
            // The risks run from 1.0 to 2.0 in quarters, so whole and fractional doubles both have
            // to be printed alike.
            report.risk = 1.0 + 0.25 * static_cast<double>(i);
            report.occurred_at = i % 2 ? std::optional<DateTime>() : when;
            // Rows 1, 2 and 4 get a due date. Seen from noon, 11:59:59.000001 and 11:30:00.5 have
            // passed and the one in the year 9999 has not, while rows 0 and 3 have none.
            report.due_date = i % 3 ? std::optional<DateTime>(when) : std::nullopt;
            report.follow_up_required = i % 2 == 1;
            if (i == 1) report.email_recipients = Json::array({"a@example.com", "é@example.com"});
            // A whole awkward text inside a JSON column checks escaping within a stored list, not
            // just in a plain text column.
            if (i == 3) report.image_names = Json::array({text, "b.png"});
            s.add(report);

            // Steps of 61.5 seconds alternate between half and whole seconds: 11:00:00,
            // 11:01:01.5, 11:02:03, 11:03:04.5 and 11:04:06. The second preview window of the
            // end-of-shift test is laid between these moments.
            api::DispatchOrder order{.dispatch_id = "DSP-ODD-" + n,
                                     .created_at = at("2026-03-01 11:00:00").plus_seconds(i * 61.5),
                                     .site = text.substr(0, 150),
                                     .title = text.substr(0, 250),
                                     .assigned_to = "staff",
                                     .created_by = "dispatcher"};
            order.instructions = text;
            order.priority = i % 2 ? "Emergency" : "Routine";
            order.status = std::vector<std::string>{"New", "Acknowledged", "En Route", "Completed",
                                                    "Cancelled"}[i % 5];
            order.acknowledged_at = i >= 1 ? std::optional<DateTime>(when) : std::nullopt;
            // Row 3 is stored as Overdue and at the same time as Completed, so the stored level
            // and the status do not go hand in hand.
            order.escalation_level = i == 3 ? "Overdue" : "None";
            if (i == 2) order.email_recipients = Json::array({"ops@example.com"});
            s.add(order);

            // Odd rows belong to staff and even ones to their own odd user, which makes the list
            // staff gets differ from the full one. Starts lie an hour and a quarter second apart,
            // so most have a fraction.
            api::Shift shift{.shift_id = "SHF-ODD-" + n,
                             .start_at = at("2026-03-01 08:00:00").plus_seconds(i * 3600.25),
                             .end_at = at("2026-03-01 16:00:00").plus_seconds(i * 60.0),
                             .username = i % 2 ? "staff" : "odd" + n,
                             .site = text.substr(0, 150)};
            shift.note = text;
            shift.status = std::vector<std::string>{"Scheduled", "Confirmed", "Checked In",
                                                    "Call-Off", "No Show"}[i % 5];
            shift.check_in_at = i == 2 ? std::optional<DateTime>(when) : std::nullopt;
            s.add(shift);
        }
        for (std::size_t i = 0; i < kBlockEdgeTexts.size(); ++i) {
            // In the first text the byte 0x01 is the last of block one, the quote and backslash
            // are the last two of block two and the newline is the last of block three. Sixteen
            // plain letters fill block four, and 0x1f then opens block five.
            const std::string& text = kBlockEdgeTexts[i];
            const std::string n = std::to_string(i);
            api::Report report{.report_id = "RPT-EDGE-" + n,
                               .submitted_at = at("2026-02-27 09:00:00.25").plus_seconds(i * 60.0),
                               .site = text.substr(0, 150)};
            report.comments = text;
            // For the first text, 47 bytes end just before the newline at offset 47, so the last
            // block is one byte short of full and needs no escape.
            report.actions_taken = text.substr(0, 47);
            // The same kinds of escapes stand inside list elements here, beside an empty element,
            // since lists are written from a JSON column and not from a text one.
            report.email_recipients =
                Json::array({"quote \" back \\ \x01\x1f\b\t", "日本", "", text.substr(0, 60)});
            s.add(report);
            api::DispatchOrder order{.dispatch_id = "DSP-EDGE-" + n,
                                     .created_at = at("2026-03-01 10:30:00").plus_seconds(i * 7.5),
                                     .site = text.substr(0, 150),
                                     .title = text.substr(0, 250),
                                     .assigned_to = "staff",
                                     .created_by = "dispatcher"};
            order.instructions = text;
            // 31 bytes of the first text end on its quote and leave out the backslash after it, so
            // the escape is the last byte of the element.
            order.email_recipients = Json::array({text.substr(0, 31), "ops@example.com"});
            s.add(order);
            api::Shift shift{.shift_id = "SHF-EDGE-" + n,
                             .start_at = at("2026-03-01 07:00:00").plus_seconds(i * 90.0),
                             .end_at = at("2026-03-01 15:00:00"),
                             .username = "staff",
                             .site = text.substr(0, 150)};
            shift.note = text;
            s.add(shift);
        }
        // The statements below do not go through this session, so the rows must be committed
        // before they can be found and changed.
        s.commit();
        // Lists other programs stored in JSON forms of their own: blanks, escapes the
        // answers do not use, a string in place of a list, a number list.
        for (const char* sql :
             {"UPDATE reports SET email_recipients = '[ \"x@example.com\" ]', image_names = "
              "'[\"a\\/b\",\"\\u0041\\u00e9\\u000a\"]' WHERE report_id = 'RPT-ODD-2'",
              "UPDATE reports SET email_recipients = '\"one@example.com\"', image_names = "
              "'[1,2.50]' WHERE report_id = 'RPT-ODD-4'",
              "UPDATE dispatch_orders SET email_recipients = '[\"a\",\n\"b\"]' WHERE "
              "dispatch_id = 'DSP-ODD-4'"})
            run_outside_transaction(app_->engine(), sql);
        // The statements above ran on both backends; the ones that follow put in date-time forms
        // and raw bytes for SQLite only.
        if (!on_sqlite()) return;
        // Forms SQLite keeps when other programs wrote the rows: a time without fraction or
        // with a "T" and an offset, a number in a text column, JSON with blanks, bad UTF-8.
        for (const char* sql :
             {"UPDATE reports SET submitted_at = '2026-02-28 10:00:00', "
              "due_date = '2026-03-05T08:30:00+02:00', location_area = 42, "
              "email_recipients = '[ \"x@example.com\" ,  \"\\u00e9@example.com\" ]' "
              "WHERE report_id = 'RPT-ODD-0'",
              "UPDATE reports SET comments = CAST(X'41FF42C3' AS TEXT) WHERE report_id = "
              "'RPT-ODD-1'",
              "UPDATE dispatch_orders SET created_at = '2026-03-01T10:00:00Z' WHERE dispatch_id = "
              "'DSP-ODD-1'",
              "UPDATE shifts SET start_at = '2026-03-01 09:15' WHERE shift_id = 'SHF-ODD-1'",
              "UPDATE users SET email = CAST(X'E282' AS TEXT) WHERE username = 'odd1'",
              // Bad bytes and controls at the edges of the writer's sixteen-byte blocks.
              "UPDATE reports SET comments = CAST(X'414141414141414141414141414141FF42' AS TEXT), "
              "actions_taken = CAST(X'4141414141414141414141414141414101C3A9FF' AS TEXT) "
              "WHERE report_id = 'RPT-EDGE-0'"})
            run_outside_transaction(app_->engine(), sql);
    }

    // The target is given without the /api/v1 prefix. A wrong status is reported with the body,
    // and the body is still returned, so the caller's comparison then fails too.
    std::string body_of(const std::string& target, const std::string& username,
                        const std::string& role) {
        const api::http::Reply reply =
            app_->call("GET", "/api/v1" + target, app_->token_for(username, role));
        EXPECT_EQ(reply.status, 200) << target << ": " << reply.body;
        return reply.body;
    }

    // value throws if no such user is stored, so a mistyped name stops the test at once instead of
    // yielding an empty viewer.
    api::User user(Session& s, const std::string& username) {
        return s.query<api::User>()
            .where(api::db::eq(&api::User::username, username))
            .first()
            .value();
    }

    // Copies table rows into typed rows one by one, keeping their order. rows_to_json is given
    // this form, and the order matters because the answers are compared as whole texts.
    template <class Row>
    static std::vector<Row> typed(const api::db::TableRows<Row>& rows) {
        std::vector<Row> list;
        for (std::size_t i = 0; i < rows.size(); ++i) list.push_back(rows.row(i));
        return list;
    }
};

// Compares the list with and without inactive users and then the single-record answer, which uses
// write instead of write_list on the same record spec.
TEST_P(AnswerBytes, UsersAndTheSignedInUser) {
    Session s(app_->engine(), TransactionMode::Read, app_->clock());
    for (const bool inactive : {false, true}) {
        const Json rows = api::db::rows_to_json(typed(api::list_users(s, inactive)));
        // A lower bound keeps the comparison from passing on two empty or nearly empty lists.
        ASSERT_GE(rows.size(), 10u);
        EXPECT_EQ(body_of(inactive ? "/users?include_inactive=true" : "/users", "admin", "admin"),
                  dumped(api::schemas::write_list(api::schemas::UserOut, rows)));
    }
    // On SQLite odd1 has an e-mail of broken UTF-8, so its answer also covers the replacement of
    // bad bytes in a single record.
    for (const std::string name : {"admin", "staff", "odd0", "odd1", "odd3", "odd4"}) {
        const api::User row = user(s, name);
        EXPECT_EQ(body_of("/auth/me", name, row.role),
                  dumped(api::schemas::write(api::schemas::UserOut, api::db::row_to_json(row))))
            << name;
    }
}

TEST_P(AnswerBytes, Reports) {
    Session s(app_->engine(), TransactionMode::Read, app_->clock());
    // Query text and filter struct in a case say the same thing twice and must be changed
    // together. In the last one %C3%BC is the percent-encoded UTF-8 of the letter in the filter.
    const struct {
        std::string query;
        api::reports::ReportListFilters filters;
        std::string viewer;
    } cases[] = {
        {"?limit=1000", {.limit = 1000}, "admin"},
        {"", {}, "staff"},
        {"?status=Open&limit=3", {.status = "Open", .limit = 3}, "manager"},
        {"?search=gr%C3%BC", {.search = "grü"}, "admin"},
    };
    // The service that selects the rows is used for the expectation as well, so a difference
    // points to how the rows are written or how the query string is read.
    for (const auto& c : cases) {
        const api::User viewer = user(s, c.viewer);
        const Json rows =
            api::db::rows_to_json(typed(api::reports::list_reports(s, viewer, c.filters)));
        // Just the widest case has a minimum: the others may rightly be short, and a bound there
        // would tie them to the sample data.
        if (c.query == "?limit=1000") {
            ASSERT_GE(rows.size(), 5u);
        }
        EXPECT_EQ(body_of("/reports" + c.query, viewer.username, viewer.role),
                  dumped(api::schemas::write_list(api::schemas::ReportOut, rows)))
            << c.query;
    }
}

// Order answers hold more than the stored row, so the expectation goes through OrderAnswers, which
// is built for the current moment and turns each order into the Json the record spec reads.
TEST_P(AnswerBytes, DispatchOrders) {
    const struct {
        std::string query;
        api::dispatch::OrderFilters filters;
        std::string viewer;
    } cases[] = {
        {"?limit=1000", {.limit = 1000}, "dispatcher"},
        {"?active_only=true", {.active_only = true}, "manager"},
        {"", {}, "staff"},
        {"?search=%E6%97%A5%E6%9C%AC&limit=2", {.search = "日本", .limit = 2}, "dispatcher"},
        {"?escalated_only=true", {.escalated_only = true}, "dispatcher"},
    };
    for (const auto& c : cases) {
        // The list stores the levels of its moment first; the writer sees them after.
        const std::string body = [&] {
            // This session lives only inside the lambda, so it is closed before the write session
            // below is opened.
            Session s(app_->engine(), TransactionMode::Read, app_->clock());
            const api::User viewer = user(s, c.viewer);
            return body_of("/dispatch" + c.query, viewer.username, viewer.role);
        }();
        // Opened for writing because list_orders is the same listing that may store escalation
        // levels.
        Session s(app_->engine(), TransactionMode::Write, app_->clock());
        const api::User viewer = user(s, c.viewer);
        const auto orders = typed(api::dispatch::list_orders(s, viewer, c.filters));
        if (c.query == "?limit=1000") {
            ASSERT_GE(orders.size(), 5u);
        }
        // Uses the same standing clock as the request did, so anything measured from now comes out
        // equal on both sides.
        const api::dispatch::OrderAnswers answers(s, app_->clock().now());
        Json expected = Json::array();
        for (const api::DispatchOrder& order : orders)
            expected.push_back(
                api::schemas::write(api::schemas::DispatchOut, answers.answer(order)));
        EXPECT_EQ(body, dumped(expected)) << c.query;
    }
}

// Shift answers depend on the time and on the late grace period, so the expected payloads are
// built with the grace from the stored settings and the clock's present moment.
TEST_P(AnswerBytes, RosterShifts) {
    const struct {
        std::string query;
        api::roster::ShiftFilter filter;
        std::string viewer;
    } cases[] = {
        {"", {}, "manager"},
        {"?start=2026-03-01T00:00:00Z&end=2026-03-02T00:00:00Z",
         {.start = at("2026-03-01 00:00:00"), .end = at("2026-03-02 00:00:00")},
         "dispatcher"},
        {"", {}, "staff"},
        {"?status=Call-Off", {.status = "Call-Off"}, "admin"},
    };
    for (const auto& c : cases) {
        // The expectation is worked out before the request here, in a write session that is rolled
        // back ahead of the call.
        Session s(app_->engine(), TransactionMode::Write, app_->clock());
        const api::User viewer = user(s, c.viewer);
        const DateTime now = app_->clock().now();
        const int grace = api::roster::get_settings(s, now).late_grace_minutes;
        Json expected = Json::array();
        for (const api::Shift& shift : api::roster::find_shifts(s, viewer, c.filter))
            expected.push_back(api::schemas::write(api::schemas::ShiftOut,
                                                   api::roster::shift_payload(shift, now, grace)));
        if (c.query.empty() && c.viewer == "manager") {
            ASSERT_GE(expected.size(), 5u);
        }
        // Ends the write transaction before the route is called, so the request is not held up by
        // it and finds nothing this test did. The viewer and the expected Json are copies and stay
        // usable.
        s.rollback();
        EXPECT_EQ(body_of("/roster" + c.query, viewer.username, viewer.role), dumped(expected))
            << c.query;
    }
}

// The inbox as the map the record writer took before it was written directly.
Json inbox_map(const api::operations::Inbox& inbox) {
    const api::operations::InboxCounts& c = inbox.counts;
    Json items = Json::array();
    // A braced list whose elements are all pairs starting with a string becomes a Json object, so
    // each item turns into a map. An item without a moment gets null for occurred_at and not an
    // empty text.
    for (const api::operations::InboxItem& item : inbox.items)
        items.push_back(
            {{"kind", item.kind},
             {"severity", item.severity},
             {"title", item.title},
             {"description", item.description},
             {"entity_id", item.entity_id},
             {"route", item.route},
             {"occurred_at", item.occurred_at ? Json(api::to_api_text(*item.occurred_at)) : Json()},
             {"status", item.status},
             {"site", item.site}});
    // The counters form a nested object beside the items, and the record spec is then applied to
    // the outer map in one go.
    return {{"counts",
             {{"total", c.total},
              {"new_dispatch", c.new_dispatch},
              {"active_dispatch", c.active_dispatch},
              {"escalated_dispatch", c.escalated_dispatch},
              {"active_follow_up", c.active_follow_up},
              {"overdue_reports", c.overdue_reports},
              {"roster_alerts", c.roster_alerts},
              {"gps_alerts", c.gps_alerts}}},
            {"items", std::move(items)},
            {"generated_at", api::to_api_text(inbox.generated_at)}};
}

// The expected inbox comes from build_inbox itself, so this test covers how an inbox is written.
// Whether the right entries were gathered is checked by InboxReads, which collects them
// independently.
TEST_P(AnswerBytes, OperationsInbox) {
    for (const std::string viewer : {"dispatcher", "staff", "client"}) {
        // The viewers here have names equal to their roles, so one string serves as both. The
        // request is finished before the write session opens.
        const std::string body = body_of("/operations/inbox", viewer, viewer);
        Session s(app_->engine(), TransactionMode::Write, app_->clock());
        const api::operations::Inbox inbox =
            api::operations::build_inbox(s, user(s, viewer), app_->clock().now());
        if (viewer == "dispatcher") {
            ASSERT_GE(inbox.items.size(), 5u);
        }
        EXPECT_EQ(body,
                  dumped(api::schemas::write(api::schemas::OperationsInboxOut, inbox_map(inbox))))
            << viewer;
    }
}

// GoogleTest puts parameterised suites together when the run starts, so the AnswerBytes test near
// the end of the file is included. Derived fixtures are suites of their own and need their own
// instantiation.
TESKAR_ON_BOTH_BACKENDS(Backends, AnswerBytes);

// The dispatch order sub-lists (its audit trail and its completion e-mails), over an
// order with many of each, one order with none, and awkward cells.
class DispatchTrailBytes : public AnswerBytes {
  protected:
    void SetUp() override {
        AnswerBytes::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be looked for
        // here before app_ is used.
        if (IsSkipped()) return;
        Session s(app_->engine(), TransactionMode::Write, app_->clock());
        for (std::size_t i = 0; i < kAwkwardTexts.size(); ++i) {
            const std::string& text = kAwkwardTexts[i];
            // Row 2 is the exception in the events and deliveries below: it takes the time of row
            // 0, so equal moments occur with rows of different content.
            const DateTime when = kAwkwardTimes[i % kAwkwardTimes.size()];
            // Two events share a moment, so the id decides their order.
            for (const std::string& id :
                 {std::string("DSP-ODD-0"), "DSP-ODD-" + std::to_string(i)}) {
                api::AuditEvent event{.occurred_at = i == 2 ? kAwkwardTimes[0] : when,
                                      .entity_type = "dispatch",
                                      .entity_id = id,
                                      .actor = text.substr(0, 70),
                                      .action = "Dispatch order updated"};
                // One awkward text goes into several columns of different length, cut where
                // needed. new_value is empty in odd rows, so a change to nothing appears as well.
                event.field = text.substr(0, 60);
                event.old_value = text;
                event.new_value = i % 2 ? "" : text;
                event.note = text;
                // Metadata is set in two of the five rounds: a text beside a fraction, and a
                // nested list that mixes a number, a non-ASCII text and null.
                if (i == 1) event.metadata_json = Json{{"from", text}, {"n", 1.5}};
                if (i == 3) event.metadata_json = Json{{"list", Json::array({1, "é", nullptr})}};
                s.add(event);
            }
            // The deliveries all belong to DSP-ODD-0, which gives that order exactly five and the
            // others read by the test none, so empty lists are compared too.
            api::DispatchEmailDelivery delivery{.dispatch_id = "DSP-ODD-0",
                                                .created_at = i == 2 ? kAwkwardTimes[0] : when};
            delivery.initiated_by = text.substr(0, 70);
            delivery.subject = text.substr(0, 250);
            delivery.error = text;
            delivery.status = i % 2 ? "Failed" : "Sent";
            if (i % 2) delivery.recipients = Json::array({"ops@example.com", text.substr(0, 40)});
            s.add(delivery);
        }
        // The same entity id under another kind of record stays out of the trail.
        api::AuditEvent other{.occurred_at = kAwkwardTimes[1],
                              .entity_type = "report",
                              .entity_id = "DSP-ODD-0",
                              .actor = "x",
                              .action = "Report updated"};
        s.add(other);
        s.commit();
        if (!on_sqlite()) return;
        // The subqueries aim at orders the test reads: the newest dispatch event is the one stored
        // last, for DSP-ODD-4, and the oldest of DSP-ODD-3 gets a date-time with T and Z.
        for (const char* sql :
             {"UPDATE audit_events SET metadata_json = '{ \"a\" :  [1, 2] }' WHERE id = "
              "(SELECT MAX(id) FROM audit_events WHERE entity_type = 'dispatch')",
              "UPDATE audit_events SET occurred_at = '2026-03-01T10:00:00Z' WHERE id = "
              "(SELECT MIN(id) FROM audit_events WHERE entity_id = 'DSP-ODD-3')",
              "UPDATE dispatch_email_deliveries SET recipients = '[ \"x@example.com\" ]', "
              "error = CAST(X'41FF42' AS TEXT) WHERE id = (SELECT MIN(id) FROM "
              "dispatch_email_deliveries)"})
            run_outside_transaction(app_->engine(), sql);
    }
};

// Staff may read these trails because the orders are assigned to it, so both viewers must get the
// same bytes.
TEST_P(DispatchTrailBytes, AuditTrailsAndEmailDeliveries) {
    for (const std::string id : {"DSP-ODD-0", "DSP-ODD-3", "DSP-ODD-4"}) {
        for (const std::string viewer : {"dispatcher", "staff"}) {
            Session s(app_->engine(), TransactionMode::Read, app_->clock());
            // audit_trail already returns typed rows and goes straight into rows_to_json, while
            // the deliveries come as table rows and pass through typed first.
            const Json trail = api::db::rows_to_json(api::audit_trail(
                s, api::audit_entity::kDispatch, id, api::AuditOrder::NewestFirst));
            const Json deliveries =
                api::db::rows_to_json(typed(api::dispatch::order_deliveries(s, id)));
            if (id == "DSP-ODD-0") {
                // DSP-ODD-0 has six events from the fixture, one from each round and a second from
                // round 0, where both ids are the same. Its deliveries are counted exactly because
                // nothing else writes them.
                ASSERT_GE(trail.size(), kAwkwardTexts.size());
                ASSERT_EQ(deliveries.size(), kAwkwardTexts.size());
            }
            EXPECT_EQ(body_of("/dispatch/" + id + "/audit", viewer, viewer),
                      dumped(api::schemas::write_list(api::schemas::AuditEventOut, trail)))
                << id;
            EXPECT_EQ(body_of("/dispatch/" + id + "/email-deliveries", viewer, viewer),
                      dumped(api::schemas::write_list(api::schemas::DispatchEmailDeliveryOut,
                                                      deliveries)))
                << id;
        }
    }
}

TESKAR_ON_BOTH_BACKENDS(Backends, DispatchTrailBytes);

// ---- End-of-shift: the preview written from the snapshot, the list from the rows ----

// A date-time of a typed row as the snapshot held it before it was written directly.
Json old_snapshot_time(const std::optional<DateTime>& value) {
    // An absent moment is kept as null and the key stays in the map, so a missing value and a
    // missing field remain distinct.
    return value ? Json(api::to_api_text(*value)) : Json(nullptr);
}

// A snapshot holds a chosen part of the order: instructions and email_recipients, for instance,
// are left out. A field added to the snapshot has to be added here too, or the expected preview
// lacks it.
Json old_order_row(const api::DispatchOrder& o) {
    return {{"dispatch_id", o.dispatch_id},
            {"created_at", api::to_api_text(o.created_at)},
            {"priority", o.priority},
            {"site", o.site},
            {"location_area", o.location_area},
            {"title", o.title},
            {"assigned_to", o.assigned_to},
            {"created_by", o.created_by},
            {"status", o.status},
            {"acknowledged_at", old_snapshot_time(o.acknowledged_at)},
            {"en_route_at", old_snapshot_time(o.en_route_at)},
            {"on_scene_at", old_snapshot_time(o.on_scene_at)},
            {"completed_at", old_snapshot_time(o.completed_at)},
            {"cancelled_at", old_snapshot_time(o.cancelled_at)},
            {"escalation_level", o.escalation_level},
            {"linked_report_id", o.linked_report_id},
            {"response_note", o.response_note}};
}

// As with orders, this is a selection, and the shift's note is not in it. The start and end are
// required moments, so they are converted without the check for absence.
Json old_shift_row(const api::Shift& s) {
    return {{"shift_id", s.shift_id},
            {"start_at", api::to_api_text(s.start_at)},
            {"end_at", api::to_api_text(s.end_at)},
            {"username", s.username},
            {"site", s.site},
            {"post_id", s.post_id},
            {"post_name", s.post_name},
            {"shift_role", s.shift_role},
            {"status", s.status},
            {"confirmation_at", old_snapshot_time(s.confirmation_at)},
            {"check_in_at", old_snapshot_time(s.check_in_at)},
            {"check_out_at", old_snapshot_time(s.check_out_at)},
            {"call_off_reason", s.call_off_reason},
            {"replacement_for", s.replacement_for}};
}

// The rows a snapshot list names by its first key, each read as its typed row.
template <class Row>
Json old_rows(Session& s, const api::end_of_shift::SnapshotRows& rows,
              Json (*row_json)(const Row&)) {
    Json list = Json::array();
    // Column 0 must be the key of Row, for s.get looks the full row up by it. Both value calls
    // throw when the key or the row is absent, so a snapshot naming an unknown row stops the test.
    // The order of the snapshot is kept.
    for (std::size_t i = 0; i < rows.size(); ++i)
        list.push_back(row_json(s.get<Row>(rows.at(i, 0).value()).value()));
    return list;
}

// Adds to the base rows a helper for POST requests and the odd cells a snapshot may read. The odd
// cells are stored by a call in the test, not in SetUp, so the list test runs without them.
class EndOfShiftAnswerBytes : public AnswerBytes {
  protected:
    // Stored forms other programs may leave in SQLite: a number in a text column, bad
    // UTF-8, date-times with "T" and an offset or without seconds.
    void store_odd_snapshot_sources() {
        if (!on_sqlite()) return;
        for (const char* sql :
             {"UPDATE dispatch_orders SET location_area = 42, title = CAST(X'41FF42C3' AS TEXT), "
              "completed_at = '2026-03-01T14:00:00+02:00' WHERE dispatch_id = 'DSP-ODD-2'",
              "UPDATE shifts SET post_name = 7, check_out_at = '2026-03-01 18:30' WHERE shift_id = "
              "'SHF-ODD-3'"})
            run_outside_transaction(app_->engine(), sql);
    }

    // The user name doubles as the role in the token, so it has to be one of the names that are
    // roles. The expected status is a parameter because a preview answers 200 and a created report
    // 201.
    std::string post(const std::string& path, const Json& body, const std::string& username,
                     int status) {
        const api::http::Reply reply = app_->call("POST", "/api/v1/end-of-shift" + path,
                                                  app_->token_for(username, username), body.dump());
        EXPECT_EQ(reply.status, status) << path << ": " << reply.body;
        return reply.body;
    }
};

// The odd cells must be stored before the request, as the preview and the snapshot built for
// comparison both read the live tables.
TEST_P(EndOfShiftAnswerBytes, PreviewsAsTheRecordWriterWroteTheSnapshotRows) {
    store_odd_snapshot_sources();
    // The second window, from 11:00:30 to 11:04:00.5, takes in the creation times of DSP-ODD-2
    // (11:02:03) and DSP-ODD-3 (11:03:04.5) and leaves out DSP-ODD-0 at 11:00:00 and DSP-ODD-4 at
    // 11:04:06. The last case names a dispatcher and a site the fixture does not use, so it needs
    // no orders.
    const struct {
        std::string start, end, dispatcher, site;
        std::size_t least_orders;
    } cases[] = {
        {"2026-02-25T00:00:00Z", "2026-03-04T00:00:00Z", "All dispatchers", "", 5},
        {"2026-03-01T11:00:30Z", "2026-03-01T11:04:00.5Z", "", "All sites", 1},
        {"2026-02-25T00:00:00Z", "2026-03-04T00:00:00Z", "dispatcher", "Grüße · — 日本語 😀", 1},
        {"2026-02-25T00:00:00Z", "2026-03-04T00:00:00Z", "nobody", "nowhere", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start + " " + c.dispatcher + " " + c.site);
        const std::string body = post("/preview",
                                      {{"shift_start", c.start},
                                       {"shift_end", c.end},
                                       {"dispatcher", c.dispatcher},
                                       {"site_filter", c.site}},
                                      "dispatcher", 200);
        Session s(app_->engine(), TransactionMode::Read, app_->clock());
        // at parses the same texts that were posted, so both snapshots cover the same window down
        // to the half second.
        const auto snapshot =
            api::end_of_shift::build_snapshot(s, at(c.start), at(c.end), c.dispatcher, c.site);
        ASSERT_GE(snapshot.orders.size(), c.least_orders);
        // The order and roster lists are rebuilt from typed rows, independently of the snapshot's
        // own cells. The metrics come from metrics_json, so for them it is the writing and not the
        // counting that is compared.
        const Json preview{{"metrics", api::end_of_shift::metrics_json(snapshot.metrics)},
                           {"order_snapshot", old_rows(s, snapshot.orders, &old_order_row)},
                           {"roster_snapshot", old_rows(s, snapshot.roster, &old_shift_row)}};
        EXPECT_EQ(body, dumped(api::schemas::write(api::schemas::EndOfShiftPreviewOut, preview)));
    }
}

// Reports are created through the route itself, so their snapshots and metrics are stored the way
// the service stores them, and are then read back as a list.
TEST_P(EndOfShiftAnswerBytes, ListsReportsAsTheRecordWriterWroteTheirRows) {
    const std::string week_start = "2026-02-25T00:00:00Z", week_end = "2026-03-04T00:00:00Z";
    for (std::size_t i = 0; i < kAwkwardTexts.size(); ++i) {
        const std::string& text = kAwkwardTexts[i];
        // Report 1 covers a shorter period from 11:00 on, and report 2 ends one microsecond after
        // 11:00, so the smallest fraction passes through the request. The narratives are the
        // awkward texts, by which the SQL below finds reports 0 and 1.
        post("",
             {{"shift_start", i == 1 ? "2026-03-01T11:00:00Z" : week_start},
              {"shift_end", i == 2 ? "2026-03-01T11:00:00.000001Z" : week_end},
              {"dispatcher", i % 2 ? "All dispatchers" : "dispatcher"},
              {"site_filter", i == 3 ? text.substr(0, 160) : ""},
              {"narrative", text},
              {"handoff_notes", text.substr(0, 40)},
              {"email_recipients", i == 1 ? Json::array({"a@example.com"}) : Json::array()}},
             i % 2 ? "manager" : "dispatcher", 201);
        // Moves on by 61 seconds after each report so that no two share a creation time. After the
        // five reports the clock stands at 12:05:05.
        app_->clock().advance(std::chrono::seconds(61));
    }
    if (on_sqlite()) {
        // A snapshot row with a naive, an offset, an empty and a non-date value, a map
        // with blanks, a creation time with "T" and "Z"; bad UTF-8 in a text.
        for (const char* sql :
             {"UPDATE end_of_shift_reports SET order_snapshot = '[ {\"created_at\": \"2026-03-01 "
              "10:00:00\", \"completed_at\": \"2026-03-01T16:05:09+02:00\", \"cancelled_at\": "
              "\"\", \"on_scene_at\": \"soon\", \"n\": 1.50} ]', metrics = '{ \"order_count\" "
              ": 1 }', created_at = '2026-03-01T10:00:00Z' WHERE narrative = ''",
              "UPDATE end_of_shift_reports SET handoff_notes = CAST(X'41FF42C3' AS TEXT) WHERE "
              "narrative LIKE 'quote%'"})
            run_outside_transaction(app_->engine(), sql);
    }
    const struct {
        std::string query;
        // The filters are given by position. In the ?site= case the site is present but empty,
        // which is not the same as the absent site of the first case.
        api::end_of_shift::ReportFilters filters;
        // 250 is passed where the query names no limit, so these cases also fix the route's
        // default.
        std::int64_t limit;
        std::string viewer;
    } cases[] = {
        {"", {}, 250, "manager"},
        {"?limit=2", {}, 2, "admin"},
        {"", {}, 250, "dispatcher"},
        {"?status=Submitted&dispatcher=All%20dispatchers",
         {"Submitted", {}, "All dispatchers"},
         250,
         "supervisor"},
        {"?site=", {{}, "", {}}, 250, "manager"},
        {"?status=Returned", {"Returned", {}, {}}, 250, "manager"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query + " " + c.viewer);
        // Opened after the reports are posted and changed by SQL, so the expectation reads the
        // final cells.
        Session s(app_->engine(), TransactionMode::Read, app_->clock());
        const api::User viewer = user(s, c.viewer);
        const Json rows = api::db::rows_to_json(
            typed(api::end_of_shift::list_reports(s, viewer, c.filters, c.limit)));
        if (c.query.empty() && c.viewer == "manager") {
            // Manager without filters must see at least the five reports made above, which shows
            // that they really reached the list being compared.
            ASSERT_GE(rows.size(), kAwkwardTexts.size());
        }
        EXPECT_EQ(body_of("/end-of-shift" + c.query, viewer.username, viewer.role),
                  dumped(api::schemas::write_list(api::schemas::EndOfShiftOut, rows)));
    }
}

TESKAR_ON_BOTH_BACKENDS(Backends, EndOfShiftAnswerBytes);

// The inbox and the dashboard read only the columns and rows they use, and the roster's
// and the GPS sources once: their answers are those of the full reads (whole rows, the
// roster service's alert summary and coverage snapshot, the serialised locations), on
// an operation with posts, running shifts, locations in every tracking state and open
// emergencies beside the awkward rows.
class InboxReads : public AnswerBytes {
  protected:
    void SetUp() override {
        AnswerBytes::SetUp();
        // The operation is stored on top of the awkward rows, and that needs the app a skipped
        // base SetUp does not provide.
        if (IsSkipped()) return;
        store_operation();
    }

    // The fixture's clock stands at noon.
    static DateTime minutes(double offset) {
        // Offsets are in minutes and negative before noon: -0.1 is 11:59:54 and -300 is 07:00.
        // Seconds are computed as a double, so parts of a minute are kept.
        return at("2026-03-01 12:00:00").plus_seconds(offset * 60);
    }

    // The shifts made here belong to staff at North Gate, so they differ in time, post and status
    // alone. An empty post id also leaves the post name empty, which gives a shift without a post.
    api::Shift shift(const std::string& id, const std::string& post_id, double start, double end,
                     const std::string& status) const {
        return {.shift_id = id,
                .start_at = minutes(start),
                .end_at = minutes(end),
                .username = "staff",
                .site = "North Gate",
                .post_id = post_id,
                .post_name = post_id.empty() ? "" : "Post " + post_id,
                .status = status};
    }

    // Start and end are clock times as text, not moments, so a post can run past midnight or hold
    // a time such as 25:00 that no clock shows.
    api::Post post(const std::string& id, int minimum, const std::string& start,
                   const std::string& end, bool critical = false, bool active = true) const {
        return {.post_id = id,
                .site = "North Gate",
                .post_name = "Post " + id,
                .minimum_staff = minimum,
                .critical_post = critical,
                .default_start = start,
                .default_end = end,
                .active = active};
    }

    // Longitude is set together with latitude, so a location has both or neither. It equals that
    // of North Gate, and latitude alone decides the distance: 40.0 is on the site, and 40.1 is
    // about eleven kilometres north of it.
    api::GPSLocation location(const std::string& username, std::optional<double> latitude,
                              double received, bool sharing = true,
                              const std::string& device_state = "Live",
                              const std::string& site = "", const std::string& error = "") const {
        return {.username = username,
                .latitude = latitude,
                .longitude = latitude ? std::optional<double>(-74.0) : std::nullopt,
                .received_at = minutes(received),
                .sharing_enabled = sharing,
                .device_state = device_state,
                .error_message = error,
                .site = site};
    }

    void store_operation() {
        api::db::Engine& engine = app_->engine();
        // Annex has no coordinates to measure a distance from. The third site has the empty name
        // that a location without a site carries too, and it does have coordinates.
        replace_rows(engine, std::vector<api::Site>{
                                 {.name = "North Gate", .latitude = 40.0, .longitude = -74.0},
                                 {.name = "Annex"},
                                 {.name = "", .latitude = 40.0, .longitude = -74.0}});
        // P-OPEN asks for three at noon. Of its shifts, SHF-IN runs from 10:00 to 14:00 and is
        // checked in, SHF-ENDED was over at 11:00 and SHF-LATE, running since 11:30, is only
        // Confirmed.
        replace_rows(engine, std::vector<api::Post>{
                                 post("P-OPEN", 3, "08:00", "16:00", true),  // open, one checked in
                                 post("P-NIGHT", 2, "20:00", "04:00"),       // closed at noon
                                 post("P-BAD", 1, "25:00", "16:00"),         // default 08:00 start
                                 post("P-FULL", 1, "06:00", "18:00"),        // filled
                                 post("P-OFF", 2, "00:00", "23:59", false, false),  // inactive
                             });
        // SHF-OLD ended at 07:50, ten minutes outside the four hours the inbox looks back.
        // SHF-LATER starts at 12:30 although it is already checked in, so being checked in and
        // being on shift are told apart.
        store_rows(engine, std::vector<api::Shift>{
                               shift("SHF-IN", "P-OPEN", -120, 120, "Checked In"),
                               shift("SHF-ENDED", "P-OPEN", -300, -60, "Checked In"),
                               shift("SHF-LATE", "P-OPEN", -30, 200, "Confirmed"),
                               shift("SHF-FULL", "P-FULL", -60, 60, "Checked In"),
                               shift("SHF-NIGHT", "P-NIGHT", -60, 60, "Checked In"),
                               shift("SHF-NOPOST", "", -60, 60, "Checked In"),
                               shift("SHF-LATER", "P-BAD", 30, 300, "Checked In"),
                               shift("SHF-SOON", "P-BAD", 120, 400, "Scheduled"),
                               shift("SHF-OLD", "P-BAD", -600, -250, "No Show"),
                           });
        // Four of the users with a location have a status row. Dispatcher and supervisor share the
        // same distant position, and just the first of them has a status, so both ways of finding
        // an officer's state occur.
        replace_rows(engine,
                     std::vector<api::OfficerStatus>{
                         {.username = "staff", .status = "Available", .site = "North Gate"},
                         {.username = "manager", .status = "Off Duty", .site = "North Gate"},
                         {.username = "dispatcher", .status = "Available"},
                         {.username = "odd0", .status = "On Patrol", .site = "Annex"}});
        replace_rows(engine, std::vector<api::GPSLocation>{
                                 location("staff", 40.0, -0.1),  // Live inside
                                 location("dispatcher", 40.1, -0.1, true, "Live", "North Gate"),
                                 location("manager", 40.0, -60),  // Off Duty
                                 location("supervisor", 40.1, -0.5, true, "Live", "North Gate"),
                                 location("client", 40.0, -3),  // Stale
                                 location("odd0", 40.0, -90, true, "Live", "", "signal weak"),
                                 location("odd1", std::nullopt, -1, true, "Permission Denied"),
                                 location("odd2", 40.0, -1, false, "Unavailable"),
                                 location("odd3", std::nullopt, -1),  // Waiting
                             });
        // Active, Acknowledged and Resolved each occur once, so a list of open emergencies has
        // something to leave out. SOS-B also points to an order from the base rows.
        store_rows(engine, std::vector<api::EmergencyEvent>{{.sos_id = "SOS-A",
                                                             .username = "staff",
                                                             .created_at = minutes(-1),
                                                             .status = "Active"},
                                                            {.sos_id = "SOS-B",
                                                             .username = "client",
                                                             .created_at = minutes(-5),
                                                             .status = "Acknowledged",
                                                             .site = "Annex",
                                                             .current_dispatch_id = "DSP-ODD-0"},
                                                            {.sos_id = "SOS-C",
                                                             .username = "staff",
                                                             .created_at = minutes(-2),
                                                             .status = "Resolved"}});
    }
};

// The inbox as it was gathered from the full reads.
api::operations::Inbox inbox_from_full_reads(Session& s, const api::User& caller, DateTime now) {
    namespace ops = api::operations;
    // The command roles get two more sources below, vacant posts and locations; for the rest the
    // caller's scope narrows the rows.
    const bool command = api::roles::in_group(caller.role, api::roles::kCommandRoles);
    const api::RosterSettings settings = api::roster::get_settings(s, now);
    // Shifts that start after this moment are not read; its distance comes from the stored
    // settings, so the look ahead follows them.
    const DateTime horizon = now.plus_seconds(settings.upcoming_confirmation_hours * 3600.0);
    ops::Inbox inbox{.generated_at = now};
    ops::InboxCounts& counts = inbox.counts;

    auto orders = s.query<api::DispatchOrder>().where(
        api::db::in(&api::DispatchOrder::status,
                    std::vector<std::string>(api::dispatch::kActiveStatuses.begin(),
                                             api::dispatch::kActiveStatuses.end())));
    // The scope is added to the query before it runs, so the counters and the items below both
    // cover just the orders this caller may see.
    api::dispatch::apply_scope(orders, caller);
    for (const api::DispatchOrder& order :
         orders.order_by(&api::DispatchOrder::created_at, api::db::Desc).all()) {
        ++counts.active_dispatch;
        const auto& levels = api::dispatch::kEscalatedLevels;
        const bool escalated =
            std::find(levels.begin(), levels.end(), order.escalation_level) != levels.end();
        // Adding a bool adds 0 or 1. An order that is both New and escalated raises both counters
        // but yields a single item below, so the counters do not add up to the number of items.
        counts.new_dispatch += order.status == "New";
        counts.escalated_dispatch += escalated;
        if (order.status == "New" || escalated) inbox.items.push_back(ops::dispatch_item(order));
    }

    auto report_query = s.query<api::Report>().where(
        api::db::in(&api::Report::status,
                    std::vector<std::string>{"Open", "Resolved", "Monitoring", "Under Review"}));
    api::reports::apply_scope(report_query, caller);
    const std::vector<api::Report> reports =
        report_query.order_by(&api::Report::submitted_at, api::db::Desc).all();
    // Resolved reports are read by the query above but are not open here, so they raise no counter
    // and give no item.
    const auto open = [](const api::Report& r) {
        return r.status != "Closed" && r.status != "Resolved";
    };
    // A report without a due date cannot be overdue, and one due exactly now is not overdue yet:
    // at noon, 11:59:59.000001 counts and 12:00:00 does not.
    const auto overdue = [&](const api::Report& r) {
        return open(r) && r.due_date && *r.due_date < now;
    };
    // All overdue reports are added first and the follow-ups in a second pass, so items enter the
    // list grouped in that order before it is sorted.
    for (const api::Report& report : reports)
        if (overdue(report)) {
            ++counts.overdue_reports;
            inbox.items.push_back(ops::report_item(report, true));
        }
    // trim keeps an assignee of nothing but blanks from counting as assigned.
    for (const api::Report& report : reports)
        if (open(report) && (report.follow_up_required || !api::trim(report.assigned_to).empty())) {
            ++counts.active_follow_up;
            // An overdue report with a follow-up is counted in both places but already has its
            // item from the first pass, so it is not added again.
            if (!overdue(report)) inbox.items.push_back(ops::report_item(report, false));
        }

    // Both bounds include their moment. At noon the look back reaches to 08:00, so a shift that
    // ended at exactly 08:00 is still read.
    auto shifts = s.query<api::Shift>()
                      .where(api::db::ge(&api::Shift::end_at, now.plus_seconds(-4 * 3600.0)))
                      .where(api::db::le(&api::Shift::start_at, horizon));
    if (caller.role == "staff") shifts.where(api::db::eq(&api::Shift::username, caller.username));
    // Confirmation requests are meant for staff alone, and the zone is that of the caller, so the
    // same shift can give different items to different viewers.
    const ops::RosterItemRules rules{.now = now,
                                     .horizon = horizon,
                                     .grace_minutes = settings.late_grace_minutes,
                                     .confirmation_requests = caller.role == "staff",
                                     .zone = api::user_display_zone(s, caller.username)};
    // The id as second key settles shifts that start together. A shift that needs no attention
    // gives no item at all.
    for (const api::Shift& shift :
         shifts.order_by(&api::Shift::start_at).order_by(&api::Shift::shift_id).all())
        if (auto item = ops::roster_item(shift, rules)) inbox.items.push_back(std::move(*item));
    // Taken from the roster service's summary and not counted from the items above, so the number
    // may differ from the roster items in the list.
    counts.roster_alerts = api::roster::alert_summary(s, caller, now).total;
    // A vacant post gives an item but raises no counter of its own; it shows up in the total.
    if (command)
        for (const api::roster::CoverageRow& row : api::roster::coverage_snapshot(s, now))
            if (row.vacant_positions > 0) inbox.items.push_back(ops::vacant_post_item(row, now));

    for (const api::EmergencyEvent& emergency : api::sos::active_emergencies(s, caller))
        inbox.items.push_back(ops::sos_item(emergency));
    if (command)
        for (const Json& serialised : api::gps::list_locations(s, now)) {
            // The view is put together again from the serialised location, with just the fields
            // copied here; the others keep their defaults. received_at is parsed back from its API
            // text.
            api::gps::LocationView view;
            view.location.username = serialised.at("username");
            view.location.error_message = serialised.at("error_message");
            view.location.received_at = at(serialised.at("received_at").get<std::string>());
            view.location.site = serialised.at("site");
            view.location.officer_status = serialised.at("officer_status");
            view.tracking.state = serialised.at("state");
            view.outside_geofence = serialised.at("outside_geofence");
            // Off Duty rules an alert out whatever the tracking state, so the manager's location,
            // an hour old, is neither counted nor listed.
            if (view.location.officer_status != "Off Duty" && ops::is_gps_alert(view)) {
                ++counts.gps_alerts;
                inbox.items.push_back(ops::gps_item(view));
            }
        }
    ops::sort_items(inbox.items);
    // The total is the number of items, so it must be set after the last source has been added.
    counts.total = static_cast<int>(inbox.items.size());
    return inbox;
}

// The dashboard's counters as they were counted from the full reads.
Json dashboard_from_full_reads(Session& s, const api::User& caller, DateTime now) {
    // The status groups are constants of another container type, while the in filter is given a
    // vector of strings, so they are copied.
    const auto words = [](const auto& values) {
        return std::vector<std::string>(values.begin(), values.end());
    };
    // Live cannot be asked of a table: the state is worked out from the age and flags of a
    // location, so the serialised locations are counted one by one.
    std::int64_t live = 0;
    for (const Json& location : api::gps::list_locations(s, now))
        live += location.at("state") == "Live";
    // The caller affects roster_exceptions alone; the other counters are taken over whole tables
    // and are the same for each viewer.
    return api::dashboard::dashboard_json(
        {.reports_total = s.query<api::Report>().count(),
         .reports_active = s.query<api::Report>()
                               .where(api::db::ne(&api::Report::status, std::string("Closed")))
                               .count(),
         .dispatch_active = s.query<api::DispatchOrder>()
                                .where(api::db::in(&api::DispatchOrder::status,
                                                   words(api::dispatch::kActiveStatuses)))
                                .count(),
         .dispatch_escalated = s.query<api::DispatchOrder>()
                                   .where(api::db::in(&api::DispatchOrder::escalation_level,
                                                      words(api::dispatch::kEscalatedLevels)))
                                   .count(),
         .officers_on_duty =
             s.query<api::OfficerStatus>()
                 .where(api::db::ne(&api::OfficerStatus::status, std::string("Off Duty")))
                 .count(),
         .gps_live = live,
         .shifts_active =
             s.query<api::Shift>()
                 .where(api::db::le(&api::Shift::start_at, now))
                 .where(api::db::ge(&api::Shift::end_at, now))
                 .where(api::db::in(&api::Shift::status, words(api::roster::kActiveShiftStatuses)))
                 .count(),
         .roster_exceptions = api::roster::alert_summary(s, caller, now).total});
}

// Both answers are fetched first and the expectation is then gathered from the same unchanged rows
// at the same standing time, so a difference lies in what the routes read or in how they write it.
TEST_P(InboxReads, InboxAndDashboardAsFromTheFullReads) {
    for (const std::string viewer : {"dispatcher", "manager", "staff", "client", "odd1"}) {
        // For four viewers the name is also the role. odd1 is a staff user under another name, so
        // a mix-up of role and username would show.
        const std::string role = viewer == "odd1" ? "staff" : viewer;
        const std::string inbox_body = body_of("/operations/inbox", viewer, role);
        const std::string dashboard_body = body_of("/dashboard/summary", viewer, role);
        Session s(app_->engine(), TransactionMode::Read, app_->clock());
        api::User caller = user(s, viewer);
        // The expectation must use the role the token carried, as the scopes above depend on it.
        caller.role = role;
        const DateTime now = app_->clock().now();
        const api::operations::Inbox inbox = inbox_from_full_reads(s, caller, now);
        if (viewer == "dispatcher") {
            // Every source gave items: the fixture shows what it means to.
            std::set<std::string> kinds;
            for (const auto& item : inbox.items) kinds.insert(item.kind);
            // Five kinds in the dispatcher's inbox prove that no source was left empty, in which
            // case the comparison would say little about it.
            ASSERT_EQ(kinds.size(), 5u);
            ASSERT_GE(inbox.counts.gps_alerts, 5);
        }
        EXPECT_EQ(inbox_body,
                  dumped(api::schemas::write(api::schemas::OperationsInboxOut, inbox_map(inbox))))
            << viewer;
        EXPECT_EQ(dashboard_body,
                  dumped(api::schemas::write(api::schemas::DashboardSummary,
                                             dashboard_from_full_reads(s, caller, now))))
            << viewer;
    }
}

TESKAR_ON_BOTH_BACKENDS(Backends, InboxReads);

// The lists of the administration, GPS and mobile routes: categories, sites, push
// devices, open emergencies, live locations, location history and the officer board.
class ListAnswerBytes : public AnswerBytes {
  protected:
    void SetUp() override {
        AnswerBytes::SetUp();
        // A failed ASSERT in the base SetUp, like a skip, only leaves that function, so both are
        // checked before more rows are stored.
        if (IsSkipped() || HasFatalFailure()) return;
        store_awkward_list_rows();
    }

    // The number keeps the names apart even where the text is empty. The same call names the site
    // in the locations and in the even status rows, which is how they match a stored site.
    static std::string site_name(std::size_t i, const std::string& text) {
        return "odd site " + std::to_string(i) + " " + text.substr(0, 120);
    }

    void store_awkward_list_rows() {
        Session s(app_->engine(), TransactionMode::Write, app_->clock());
        // Turns a condition and a value into an optional, so the rows below can state in one line
        // which index lacks the value.
        const auto maybe = [](bool present, double value) {
            return present ? std::optional<double>(value) : std::nullopt;
        };
        for (std::size_t i = 0; i < kAwkwardTexts.size(); ++i) {
            const std::string& text = kAwkwardTexts[i];
            const DateTime when = kAwkwardTimes[i % kAwkwardTimes.size()];
            // Three places further on, so a row has two different moments. Row 2 takes the leap
            // day of 2024 here, which the time chosen by i alone does not reach.
            const DateTime other = kAwkwardTimes[(i + 3) % kAwkwardTimes.size()];
            const std::string n = std::to_string(i);
            const std::string username = "odd" + n;

            // Risks such as 1.3 and 1.6 have no exact binary form, so the digits printed must be
            // chosen as dump chooses them. Category 1 is the inactive one.
            api::CategoryDefinition category{.category = "Odd " + text.substr(0, 120),
                                             .subcategory = text.substr(0, 150),
                                             .sop = text,
                                             .default_risk = 1.0 + 0.3 * static_cast<double>(i),
                                             .active = i != 1,
                                             .created_at = when,
                                             .created_by = text.substr(0, 60),
                                             .updated_at = other,
                                             .updated_by = "admin"};
            s.add(category);

            // Rows 0 and 3 lack a latitude and row 4 a longitude, so half a position occurs in
            // both ways. The longitudes differ in the seventh decimal, which shows any rounding in
            // the output.
            api::Site site{.name = site_name(i, text),
                           .latitude = maybe(i % 3 != 0, 52.52 + 0.001 * static_cast<double>(i)),
                           .longitude = maybe(i != 4, 13.405 - 1e-7 * static_cast<double>(i)),
                           .geofence_radius_m = 25 + static_cast<int>(i) * 100,
                           .active = i != 2};
            s.add(site);

            // Devices 1 and 3 go to staff and the even ones to their own users. Number 3 is
            // inactive.
            api::PushDevice device{.username = i % 2 ? "staff" : username,
                                   .expo_push_token = "ExponentPushToken[odd-" + n + "]",
                                   .platform = text.substr(0, 30),
                                   .device_name = text.substr(0, 160),
                                   .app_version = text.substr(0, 40),
                                   .active = i != 3,
                                   .created_at = other,
                                   .last_seen_at = when};
            s.add(device);

            // Four of the five are open, two Active and two Acknowledged, and number 4 is
            // Resolved. Number 0 has no position, and just number 2 has an accuracy.
            api::EmergencyEvent emergency{
                .sos_id = "SOS-ODD-" + n,
                .username = i % 2 ? "staff" : username,
                .created_at = when,
                .status = i == 4 ? "Resolved" : (i % 2 ? "Acknowledged" : "Active"),
                .latitude = maybe(i != 0, -33.8688),
                .longitude = maybe(i != 0, 151.2093),
                .accuracy_meters = maybe(i == 2, 12.5),
                .site = text.substr(0, 150),
                .post_assignment = text.substr(0, 150),
                .note = text,
                .acknowledged_by = i % 2 ? "dispatcher" : "",
                .last_updated = other};
            if (i % 2) emergency.acknowledged_at = other;
            s.add(emergency);

            // odd4 has a location without a status row; odd2 is off duty.
            if (i != 4) {
                // Odd rows name the bare text as their site, which differs from the site of their
                // location, while even rows name the same stored site in both.
                api::OfficerStatus status{.username = username,
                                          .status = i == 2 ? "Off Duty" : "On Patrol",
                                          .site = i % 2 ? text.substr(0, 150) : site_name(i, text),
                                          .post_assignment = text.substr(0, 150),
                                          .current_dispatch_id = "DSP-ODD-" + n,
                                          .note = text,
                                          .last_updated = when};
                s.add(status);
            }
            // Absent and zero are kept apart: odd0 has a speed of 0.0, which must be written as a
            // number, and the others have none and get null. odd1 has no coordinates, and odd3
            // does not share.
            api::GPSLocation location{
                .username = username,
                .latitude = maybe(i != 1, 52.5205 + 0.01 * static_cast<double>(i)),
                .longitude = maybe(i != 1, 13.4049),
                .accuracy_meters = maybe(i % 2 == 0, 7.25),
                .altitude_meters = maybe(i == 3, -12.0),
                .speed_mps = maybe(i == 0, 0.0),
                .heading_degrees = maybe(i == 2, 359.99),
                .received_at = when,
                .sharing_enabled = i != 3,
                .device_state =
                    std::vector<std::string>{"Active", "Unavailable", "Permission Denied",
                                             text.substr(0, 40), "Active"}[i],
                .error_message = text,
                .site = site_name(i, text),
                .source = text.substr(0, 80)};
            if (i != 2) location.captured_at = other;
            s.add(location);

            for (int point = 0; point < 2; ++point) {
                // Two points one second apart per round, with the offset of i times 60.000001
                // adding microseconds: round 1 gives 11:01:00.000001 and 11:01:01.000001. The
                // first latitude of round 0 comes out as negative zero, and just the second point
                // has a capture time.
                api::GPSHistory history{
                    .username = i % 2 ? "staff" : username,
                    .latitude = -0.5 * static_cast<double>(i + point),
                    .longitude = 179.999999,
                    .accuracy_meters = maybe(point == 0, 3.0),
                    .received_at = at("2026-03-01 11:00:00").plus_seconds(i * 60.000001 + point),
                    .site = text.substr(0, 150),
                    .officer_status = text.substr(0, 40),
                    .source = text.substr(0, 80)};
                if (point) history.captured_at = when;
                s.add(history);
            }
        }
        // The SQL below runs outside this session and finds its rows by the texts stored above, so
        // the commit has to come first.
        s.commit();
        if (!on_sqlite()) return;
        for (const char* sql :
             {"UPDATE category_definitions SET created_at = '2026-02-28 10:00:00', "
              "sop = CAST(X'41FF42C3' AS TEXT), created_by = 42 WHERE sop LIKE 'quote%'",
              "UPDATE sites SET name = 'odd site T' WHERE name LIKE 'odd site 1 %'",
              "UPDATE push_devices SET last_seen_at = '2026-03-01T10:00:00+02:00', "
              "device_name = CAST(X'E282' AS TEXT) WHERE expo_push_token LIKE '%odd-1]'",
              "UPDATE emergency_events SET acknowledged_at = '2026-03-01 09:15', note = 7 "
              "WHERE sos_id = 'SOS-ODD-1'",
              "UPDATE gps_locations SET received_at = '2026-03-01T11:59:30Z', "
              "captured_at = '2026-03-01 11:58', source = 12 WHERE username = 'odd0'",
              "UPDATE gps_history SET captured_at = '2026-03-01T11:00:00.5Z' "
              "WHERE username = 'odd0'",
              "UPDATE officer_statuses SET last_updated = '2026-03-01 10:00:00', "
              "note = CAST(X'41FF' AS TEXT) WHERE username = 'odd0'"})
            run_outside_transaction(app_->engine(), sql);
    }

    // The longer way to a list answer: typed rows, then Json, then the record spec. It takes table
    // rows; sources that already give typed rows or Json call write_list themselves.
    template <class Row>
    static Json old_list(const api::schemas::RecordSpec& spec,
                         const api::db::TableRows<Row>& rows) {
        return api::schemas::write_list(spec, api::db::rows_to_json(typed(rows)));
    }
};

// Category 1 and site 2 are inactive, so four rows of the fixture remain in the shorter list and
// the bound holds for both queries.
TEST_P(ListAnswerBytes, CategoriesAndSites) {
    Session s(app_->engine(), TransactionMode::Read, app_->clock());
    for (const bool inactive : {false, true}) {
        const std::string query = inactive ? "?include_inactive=true" : "";
        const auto categories = api::list_categories(s, inactive);
        const auto sites = api::list_sites(s, inactive);
        ASSERT_GE(categories.size(), 4u);
        ASSERT_GE(sites.size(), 4u);
        EXPECT_EQ(body_of("/categories" + query, "staff", "staff"),
                  dumped(old_list(api::schemas::CategoryOut, categories)))
            << query;
        EXPECT_EQ(body_of("/sites" + query, "client", "client"),
                  dumped(old_list(api::schemas::SiteOut, sites)))
            << query;
    }
}

TEST_P(ListAnswerBytes, PushDevicesAndOpenEmergencies) {
    Session s(app_->engine(), TransactionMode::Read, app_->clock());
    for (const std::string name : {"staff", "odd0", "odd4", "admin"}) {
        const api::User viewer = user(s, name);
        // The service call takes the same name as the token, since the route answers for the
        // signed-in user and has no name in its path.
        const auto devices = api::mobile::own_devices(s, name);
        if (name == "staff") {
            ASSERT_GE(devices.size(), 2u);
        }
        EXPECT_EQ(body_of("/mobile/devices/me", name, viewer.role),
                  dumped(old_list(api::schemas::PushDeviceOut, devices)))
            << name;
    }
    for (const std::string name : {"dispatcher", "staff", "odd0", "odd4"}) {
        const api::User viewer = user(s, name);
        // active_emergencies returns typed rows, so old_list, which expects table rows, does not
        // fit here.
        const Json expected = api::schemas::write_list(
            api::schemas::EmergencyOut,
            api::db::rows_to_json(api::sos::active_emergencies(s, viewer)));
        if (name == "dispatcher") {
            // The four open emergencies of the fixture must reach the dispatcher; the resolved one
            // is not needed for the bound.
            ASSERT_GE(expected.size(), 4u);
        }
        EXPECT_EQ(body_of("/mobile/sos/active", name, viewer.role), dumped(expected)) << name;
    }
}

TEST_P(ListAnswerBytes, LocationHistory) {
    Session s(app_->engine(), TransactionMode::Read, app_->clock());
    const DateTime now = app_->clock().now();
    // Hours and limit are written out even where the query is silent, so 24 and 1000 fix the
    // defaults of the route. Staff owns four points of the fixture, enough for the limit of 3 to
    // cut the list.
    const struct {
        std::string username;
        std::string query;
        std::int64_t hours, limit;
        std::string viewer;
    } cases[] = {
        {"staff", "", 24, 1000, "staff"},
        {"odd0", "?hours=720&limit=5000", 720, 5000, "dispatcher"},
        {"staff", "?limit=3", 24, 3, "manager"},
        {"odd4", "?hours=1", 1, 1000, "odd4"},
    };
    for (const auto& c : cases) {
        const api::User viewer = user(s, c.viewer);
        // now is passed in from the standing clock, so the span of hours starts at the same moment
        // here as in the request. The points of odd4 are from 11:04 and fall within its one hour.
        const auto points = api::gps::history_of(s, viewer, c.username, c.hours, c.limit, now);
        if (c.username == "odd0") {
            ASSERT_GE(points.size(), 2u);
        }
        EXPECT_EQ(body_of("/gps/history/" + c.username + c.query, viewer.username, viewer.role),
                  dumped(old_list(api::schemas::GPSHistoryOut, points)))
            << c.username << c.query;
    }
}

TEST_P(ListAnswerBytes, LiveLocationsAndOfficerBoard) {
    Session s(app_->engine(), TransactionMode::Read, app_->clock());
    const DateTime now = app_->clock().now();
    // list_locations already gives serialised Json with the computed state, so the record spec is
    // applied to it without a step through typed rows.
    const Json locations = api::gps::list_locations(s, now);
    ASSERT_GE(locations.size(), 5u);
    EXPECT_EQ(body_of("/gps", "dispatcher", "dispatcher"),
              dumped(api::schemas::write_list(api::schemas::GPSOut, locations)));

    const api::GPSSettings settings = api::gps::get_settings(s);
    for (const std::string name : {"dispatcher", "odd0", "odd4", "staff"}) {
        const api::User viewer = user(s, name);
        // The query is narrowed to the viewer's own row outside the command roles, before the
        // order is set and the rows are read.
        auto statuses = s.query<api::OfficerStatus>();
        if (!api::roles::in_group(viewer.role, api::roles::kCommandRoles))
            statuses.where(api::db::eq(&api::OfficerStatus::username, name));
        // The board as the map the record writer took before it was written directly.
        Json board = Json::array();
        for (const api::OfficerStatus& status :
             statuses.order_by(&api::OfficerStatus::username).all()) {
            Json row = api::db::row_to_json(status);
            // Looked up by username, so each status row gets its own location or null. The reverse
            // does not hold: odd4 has a location but no status row and so adds no board row.
            std::optional<api::GPSLocation> location = s.get<api::GPSLocation>(status.username);
            row["gps"] = location ? api::gps::serialize_location(s, *location, settings, now)
                                  : Json(nullptr);
            board.push_back(std::move(row));
        }
        if (name == "dispatcher") {
            ASSERT_GE(board.size(), 4u);
        }
        EXPECT_EQ(body_of("/officers/board", name, viewer.role),
                  dumped(api::schemas::write_list(api::schemas::OfficerBoardOut, board)))
            << name;
    }
}

// The e-mail log as the map the record writer took before it was written directly.
Json email_log_map(const api::EmailLog& log) {
    // Anything but an array becomes an empty list: an object, a plain text or null stored in the
    // column. An array is kept as it is, even with a number among the texts.
    const auto list_or_empty = [](const Json& value) {
        return value.is_array() ? value : Json::array();
    };
    // Takes the row's Json by value because it is changed here. value with a null default also
    // covers a row type without attachment names, which then gets an empty list, so the three
    // kinds end up with the same keys.
    const auto entry = [&](Json source, const char* type, const std::string& id) {
        source["record_type"] = type;
        source["record_id"] = id;
        source["recipients"] = list_or_empty(source["recipients"]);
        source["attachment_names"] = list_or_empty(source.value("attachment_names", Json()));
        return source;
    };
    Json map = Json::array();
    // The entries carry the merged order of the three kinds; each names its kind and the position
    // of its row in the table for that kind. Walking the tables instead would lose that order.
    for (const api::EmailLog::Entry& e : log.entries) {
        using Kind = api::EmailLog::Kind;
        if (e.kind == Kind::Report) {
            const api::EmailDelivery row = log.reports.row(e.row);
            map.push_back(entry(api::db::row_to_json(row), "report", row.report_id));
        } else if (e.kind == Kind::Dispatch) {
            const api::DispatchEmailDelivery row = log.dispatch.row(e.row);
            map.push_back(entry(api::db::row_to_json(row), "dispatch", row.dispatch_id));
        } else {
            // The record id comes from a differently named column in each kind, here the id of the
            // shift report.
            const api::EndOfShiftEmailDelivery row = log.end_of_shift.row(e.row);
            map.push_back(entry(api::db::row_to_json(row), "end-of-shift", row.shift_report_id));
        }
    }
    return map;
}

TEST_P(ListAnswerBytes, EmailLog) {
    {
        // The inner block closes this session before the SQL below changes the rows and a new
        // session reads them.
        Session s(app_->engine(), TransactionMode::Write, app_->clock());
        // The end-of-shift deliveries below name this report; the reports and orders the others
        // name are already there from the base fixture.
        api::EndOfShift summary{.shift_report_id = "EOS-ODD",
                                .shift_start = at("2026-03-01 06:00:00"),
                                .shift_end = at("2026-03-01 14:00:00"),
                                .dispatcher = "dispatcher"};
        s.add(summary);
        // The index (i / 3) * 3 is 0 for rows 0 to 2 and 3 for rows 3 and 4. Nine deliveries thus
        // share noon and six the first moment of the year 1, and the order among equals must be
        // the same on both sides.
        for (std::size_t i = 0; i < kAwkwardTexts.size(); ++i) {
            const std::string& text = kAwkwardTexts[i];
            // Every third moment is shared by the three kinds.
            const DateTime when = kAwkwardTimes[(i / 3) * 3 % kAwkwardTimes.size()];
            // Even rows have an empty list of recipients, so a list with nothing in it is compared
            // as well as one with a non-ASCII address.
            const Json recipients =
                i % 2 ? Json::array({"ops@example.com", "é@example.com"}) : Json::array();
            api::EmailDelivery report{.report_id = "RPT-ODD-" + std::to_string(i),
                                      .created_at = when,
                                      .trigger_type = text.substr(0, 60),
                                      .initiated_by = "admin",
                                      .recipients = recipients,
                                      .subject = text.substr(0, 250),
                                      .status = i % 2 ? "Sent" : "Failed",
                                      .error = text,
                                      .attachment_names = Json::array({text, "b.pdf"})};
            api::DispatchEmailDelivery dispatch{.dispatch_id = "DSP-ODD-" + std::to_string(i),
                                                .created_at = when,
                                                .recipients = recipients,
                                                .subject = text.substr(0, 250),
                                                .error = text};
            api::EndOfShiftEmailDelivery eos{.shift_report_id = "EOS-ODD",
                                             .created_at = when,
                                             .subject = text.substr(0, 250),
                                             .status = "Skipped",
                                             .error = text};
            s.add(report);
            s.add(dispatch);
            s.add(eos);
        }
        s.commit();
    }
    if (on_sqlite())
        for (const char* sql :
             {"UPDATE email_deliveries SET recipients = '{\"to\": \"x@example.com\"}', "
              "attachment_names = '\"one.pdf\"', created_at = '2026-03-01T12:30:00+02:00' "
              "WHERE report_id = 'RPT-ODD-1'",
              "UPDATE dispatch_email_deliveries SET recipients = '[ \"a@example.com\" , 7 ]', "
              "created_at = '2026-03-01 11:00' WHERE dispatch_id = 'DSP-ODD-2'",
              "UPDATE end_of_shift_email_deliveries SET attachment_names = 'null', "
              "subject = CAST(X'41FF' AS TEXT) WHERE id = (SELECT MIN(id) FROM "
              "end_of_shift_email_deliveries WHERE shift_report_id = 'EOS-ODD')"})
            run_outside_transaction(app_->engine(), sql);

    Session s(app_->engine(), TransactionMode::Read, app_->clock());
    // The type is optional because no type and an unknown one are different questions: without it
    // all kinds are wanted, while other names none of the three.
    const struct {
        std::string query;
        std::optional<std::string> record_type;
        std::size_t limit;
    } cases[] = {
        {"", std::nullopt, 250},
        {"?limit=4", std::nullopt, 4},
        {"?record_type=report", "report", 250},
        {"?record_type=dispatch&limit=2", "dispatch", 2},
        {"?record_type=end-of-shift", "end-of-shift", 250},
        {"?record_type=other", "other", 250},
    };
    for (const auto& c : cases) {
        const api::EmailLog log = api::email_log(s, c.record_type, c.limit);
        if (c.query.empty()) {
            // Five rounds of three deliveries make fifteen, so the unfiltered log must hold at
            // least these.
            ASSERT_GE(log.entries.size(), 15u);
        }
        EXPECT_EQ(
            body_of("/email/log" + c.query, "admin", "admin"),
            dumped(api::schemas::write_list(api::schemas::GenericEmailLogOut, email_log_map(log))))
            << c.query;
    }
}

TESKAR_ON_BOTH_BACKENDS(Backends, ListAnswerBytes);

// The dispatch list under settings other than the defaults, read twice: the first read
// refreshes and reads the settings, the second keeps the rules of that refresh's look.
// Both give the bytes of the settings as read afresh.
TEST_P(AnswerBytes, DispatchListUnderChangedSettings) {
    {
        // The changed settings are committed and this session is closed before the first request,
        // so the route can read them.
        Session s(app_->engine(), TransactionMode::Write, app_->clock());
        api::DispatchEscalationSettings row =
            api::dispatch::get_escalation_settings(s, app_->clock().now());
        row.watch_percent = 40;
        row.critical_multiplier = 1.5;
        // One threshold is changed in each of two priorities, and the fixture has orders of both,
        // so a mix of old and new rules would show in the answers.
        row.thresholds["Routine"]["acknowledge"] = 25;
        row.thresholds["Emergency"]["en_route"] = 70;
        s.update(row);
        s.commit();
    }
    // The word only labels a failure; both passes send the same request and differ in what the app
    // has kept from before.
    for (const char* read : {"refreshing", "kept"}) {
        const std::string body = body_of("/dispatch?limit=1000", "dispatcher", "dispatcher");
        Session s(app_->engine(), TransactionMode::Read, app_->clock());
        // A read session is enough here: the request above has already stored the levels for this
        // moment, and the clock has not moved since.
        const auto orders =
            typed(api::dispatch::list_orders(s, user(s, "dispatcher"), {.limit = 1000}));
        // Built anew in each pass from the database, so the second answer is measured against the
        // stored settings and not against the first answer.
        const api::dispatch::OrderAnswers answers(s, app_->clock().now());
        Json expected = Json::array();
        for (const api::DispatchOrder& order : orders)
            expected.push_back(
                api::schemas::write(api::schemas::DispatchOut, answers.answer(order)));
        EXPECT_EQ(body, dumped(expected)) << read;
    }
}

}  // namespace
}  // namespace teskar::test
