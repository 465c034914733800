// GET /roster/export/csv in process on SQLite and PostgreSQL: the 21 columns, stored
// date-times with a fraction only when there is one, quoting only where needed, CR LF,
// no byte-order mark, the caller's filters and the download's name.
#include <gtest/gtest.h>

#include "app/db/session.hpp"
#include "app/models/roster.hpp"
#include "support/backend_fixtures.hpp"
#include "support/recording_socket.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace api;

// Dereferenced without a check, so the text must be readable to parse_datetime.
DateTime at(const char* text) { return *parse_datetime(text); }

class RosterCsv : public SeededAppTest {
  protected:
    void SetUp() override {
        SeededAppTest::SetUp();
        // Without an app there is no engine or clock to prepare, so the rest of the setup is
        // skipped.
        if (!app_) return;
        // This clock feeds two results: the time in the download's file name and the lateness of
        // the shift that began at 08:00. The half second must not show in the file name.
        app_->clock().set(at("2026-03-02 09:04:05.5"));
        db::Session session(app_->engine());
        // Confirmed but never checked in, 64 minutes after its start, so the export must call it
        // late. Its note holds a comma and double quotes, which force quoting.
        Shift confirmed{.shift_id = "SHF-20260302-0000000A",
                        .start_at = at("2026-03-02 08:00:00"),
                        .end_at = at("2026-03-02 16:00:00"),
                        .username = "staff",
                        .site = "Main Facility",
                        .post_id = "POST-DEMO-MAIN",
                        .post_name = "Main Entrance",
                        .shift_role = "Security Officer",
                        .status = "Confirmed",
                        .confirmation_at = at("2026-03-01 18:30:00.250000"),
                        .note = "Gate, \"B\" side",
                        .created_at = at("2026-03-01 12:00:00"),
                        .created_by = "dispatcher",
                        .last_updated = at("2026-03-01 18:30:00.250000"),
                        .updated_by = "staff"};
        // Has no post, so two neighbouring columns stay empty. The line feed in its note needs
        // quoting, and the check-out of .000001 seconds shows that the smallest fraction is kept
        // at six digits.
        Shift done{.shift_id = "SHF-20260302-0000000B",
                   .start_at = at("2026-03-02 00:00:00"),
                   .end_at = at("2026-03-02 06:00:00"),
                   .username = "supervisor",
                   .site = "Main Facility",
                   .shift_role = "Patrol Lead",
                   .status = "Completed",
                   .check_in_at = at("2026-03-01 23:55:00"),
                   .check_out_at = at("2026-03-02 06:01:00.000001"),
                   .note = "two\nlines",
                   .replacement_for = "staff",
                   .created_at = at("2026-03-01 12:00:00"),
                   .created_by = "dispatcher",
                   .last_updated = at("2026-03-02 06:01:00"),
                   .updated_by = "supervisor"};
        // Same contents at another site and two days later, so both the site filter and the date
        // filter can tell it apart.
        Shift elsewhere = done;
        elsewhere.shift_id = "SHF-20260302-0000000C";
        elsewhere.site = "Harbour";
        elsewhere.start_at = at("2026-03-04 00:00:00");
        elsewhere.end_at = at("2026-03-04 06:00:00");
        // The 08:00 shift is added before the midnight one, so the order expected in the export
        // has to come from sorting by start.
        for (Shift* shift : {&confirmed, &done, &elsewhere}) session.add(*shift);
        session.commit();
    }
};

TEST_P(RosterCsv, TheExportWritesTheListAsStored) {
    // Joined before the request, so that a realtime message sent during the export would be
    // recorded; further down the socket must turn out empty, because reading the list announces
    // nothing.
    const auto socket = RecordingSocket::joined(app_->context().realtime);
    // The end filter leaves out the Harbour shift of March 4, and no start filter is given.
    const auto reply = app_->call("GET", "/api/v1/roster/export/csv?end=2026-03-03T00:00:00Z",
                                  app_->token_for("dispatcher", "dispatcher"));
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.content_type, "text/csv; charset=utf-8");
    const http::HeaderList::value_type disposition{
        "Content-Disposition", "attachment; filename=\"teskar-roster-20260302-090405.csv\""};
    // Looks for the exact name and value pair anywhere among the headers, whatever their order.
    EXPECT_NE(std::find(reply.headers.begin(), reply.headers.end(), disposition),
              reply.headers.end());
    // Rows end in CR LF, while the line feed inside the quoted note stays a bare one. Inner quotes
    // are doubled, so "B" becomes ""B"". The times 08:00:00 and 18:30:00.250000 show a fraction
    // appearing just where one is stored. The last two columns are worked out at export time, with
    // booleans written as True and False.
    const std::string expected =
        "shift_id,start_at,end_at,username,site,post_id,post_name,shift_role,status,"
        "confirmation_at,check_in_at,check_out_at,note,replacement_for,call_off_reason,"
        "created_at,created_by,last_updated,updated_by,roster_state,is_late\r\n"
        "SHF-20260302-0000000B,2026-03-02 00:00:00,2026-03-02 06:00:00,supervisor,Main Facility,,,"
        "Patrol Lead,Completed,,2026-03-01 23:55:00,2026-03-02 06:01:00.000001,\"two\nlines\","
        "staff,,2026-03-01 12:00:00,dispatcher,2026-03-02 06:01:00,supervisor,Completed,False\r\n"
        "SHF-20260302-0000000A,2026-03-02 08:00:00,2026-03-02 16:00:00,staff,Main Facility,"
        "POST-DEMO-MAIN,Main Entrance,Security Officer,Confirmed,2026-03-01 18:30:00.250000,,,"
        "\"Gate, \"\"B\"\" side\",,,2026-03-01 12:00:00,dispatcher,2026-03-01 18:30:00.250000,"
        "staff,Late / not checked in,True\r\n";
    // Comparing the whole body also rules out a byte-order mark in front and anything after the
    // last CR LF.
    EXPECT_EQ(reply.body, expected);
    EXPECT_TRUE(socket->take().empty());

    // The site and range filters; the export is for the command roles only.
    const auto harbour = app_->call("GET", "/api/v1/roster/export/csv?site=Harbour",
                                    app_->token_for("manager", "manager"));
    EXPECT_NE(harbour.body.find("SHF-20260302-0000000C"), std::string::npos);
    EXPECT_EQ(harbour.body.find("SHF-20260302-0000000A"), std::string::npos);
    const auto later = app_->call("GET", "/api/v1/roster/export/csv?start=2026-03-03T00:00:00Z",
                                  app_->token_for("manager", "manager"));
    // The header and the Harbour shift (its note holds a line feed of its own).
    EXPECT_EQ(later.body.find("SHF-20260302-0000000B"), std::string::npos);
    EXPECT_NE(later.body.find("SHF-20260302-0000000C"), std::string::npos);
    // Counts carriage returns, since line feeds would give 3: two row ends plus the one inside the
    // note.
    EXPECT_EQ(std::count(later.body.begin(), later.body.end(), '\r'), 2);
    EXPECT_EQ(
        app_->call("GET", "/api/v1/roster/export/csv", app_->token_for("staff", "staff")).status,
        403);
    // A start that is not a date is refused instead of being ignored, which would have exported
    // the unfiltered list.
    EXPECT_EQ(app_->call("GET", "/api/v1/roster/export/csv?start=soon",
                         app_->token_for("manager", "manager"))
                  .status,
              422);
}

TESKAR_ON_BOTH_BACKENDS(Backends, RosterCsv);

}  // namespace
}  // namespace teskar::test
