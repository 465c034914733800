// Copying one day's roster onto another date, with real rows on SQLite and PostgreSQL.
#include <gtest/gtest.h>

#include "app/services/roster/shift_copy.hpp"
#include "support/backend_fixtures.hpp"
#include "support/roster_fixture.hpp"

namespace teskar::test {
namespace {

using namespace api;
using namespace api::roster;
using namespace std::chrono;
using db::Session;

// Lies between the source and the target date, so the copies are made for a day still to come.
const DateTime kNow = at("2026-03-05 12:00:00");
constexpr year_month_day kSource = 2026y / March / 2d;
// Seven days after the source, so each copied time moves by exactly one week and keeps its time of
// day.
constexpr year_month_day kTarget = 2026y / March / 9d;

class RosterCopy : public RosterStore {
  protected:
    // Commits before returning, so the callers can look the new shifts up by id as stored rows. An
    // empty site copies the whole day.
    std::vector<Shift> copy(const std::string& site = "") {
        Session s = session();
        std::vector<Shift> created = copy_day(s, kSource, kTarget, site, "dan", kNow);
        s.commit();
        return created;
    }
    // Makes the same call as copy() with the same arguments, but inside expect_refused, which
    // checks the kind of refusal and its exact text.
    void expect_copy_refused(Refusal kind, const std::string& detail,
                             const std::string& site = "") {
        expect_refused([&](Session& s) { copy_day(s, kSource, kTarget, site, "dan", kNow); }, kind,
                       detail);
    }
};

TEST_P(RosterCopy, ADayIsCopiedAtTheSameTimesWithNotesInSourceOrder) {
    // The trailing spaces of this note must be gone in the copy, which also gets the "Copied from"
    // prefix.
    add_shift("SHF-A", "amy", "2026-03-02 08:00:00", "2026-03-02 16:00:00", "Confirmed", "POST-1",
              "Main Gate", "North Gate", "Bring keys  ");
    // Stored before SHF-M although it starts later, so the expected order cannot come from the
    // order of insertion. It ends on March 3 but belongs to the source day, because the day is
    // chosen by the start.
    add_shift("SHF-N", "sue", "2026-03-02 22:00:00", "2026-03-03 06:00:00", "Checked In", "",
              "Night desk");
    add_shift("SHF-M", "max", "2026-03-02 08:00:00", "2026-03-02 12:30:00", "Completed", "POST-2",
              "Dock", "South Yard");
    // Cancelled shifts are not copied, so this one leaves no trace on the target date.
    add_shift("SHF-X", "amy", "2026-03-02 18:00:00", "2026-03-02 20:00:00", "Cancelled");
    add_shift("SHF-O", "amy", "2026-03-03 00:00:00", "2026-03-03 02:00:00");  // next day
    add_shift("SHF-P", "max", "2026-03-01 23:00:00", "2026-03-02 07:00:00");  // day before

    const std::vector<Shift> created = copy();
    ASSERT_EQ(created.size(), 3u);
    struct Expected {
        const char* username;
        const char* start;
        const char* end;
        const char* post_name;
        const char* note;
    };
    // Sorted by start, with amy ahead of max at the shared 08:00. The night shift keeps its
    // length: 22:00 to 06:00 becomes March 9 to March 10. A source without a note gets the prefix
    // alone.
    const std::vector<Expected> expected{
        {"amy", "2026-03-09 08:00:00", "2026-03-09 16:00:00", "Main Gate",
         "Copied from 2026-03-02. Bring keys"},
        {"max", "2026-03-09 08:00:00", "2026-03-09 12:30:00", "Dock", "Copied from 2026-03-02."},
        {"sue", "2026-03-09 22:00:00", "2026-03-10 06:00:00", "Night desk",
         "Copied from 2026-03-02."},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].username);
        // Reads the row back by id instead of trusting the returned object, so the checks below
        // are about what was saved.
        const Shift stored = shift(created[i].shift_id);
        EXPECT_EQ(stored.username, expected[i].username);
        EXPECT_EQ(stored.start_at, at(expected[i].start));
        EXPECT_EQ(stored.end_at, at(expected[i].end));
        EXPECT_EQ(stored.post_name, expected[i].post_name);
        EXPECT_EQ(stored.note, expected[i].note);
        // The sources were Confirmed, Checked In and Completed; a copy starts over as Scheduled
        // and carries no check-in time.
        EXPECT_EQ(stored.status, "Scheduled");
        EXPECT_EQ(stored.created_by, "dan");
        EXPECT_FALSE(stored.check_in_at);
        const auto events = trail("shift", stored.shift_id);
        // Must be fatal, because events[0] is read next.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].action, "Shift scheduled");
        EXPECT_EQ(events[0].note, expected[i].note);
    }
    // Six stored source rows plus three copies; the sources themselves stay in place.
    EXPECT_EQ(count_shifts(), 9);
}

TEST_P(RosterCopy, ASiteLimitsTheCopy) {
    add_shift("SHF-A", "amy", "2026-03-02 08:00:00", "2026-03-02 16:00:00");
    add_shift("SHF-M", "max", "2026-03-02 08:00:00", "2026-03-02 16:00:00", "Scheduled", "", "",
              "South Yard");
    const std::vector<Shift> created = copy("South Yard");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].username, "max");
    EXPECT_EQ(created[0].site, "South Yard");
}

TEST_P(RosterCopy, RefusedCopiesCreateNothing) {
    expect_copy_refused(Refusal::NotFound, "No roster assignments were found for the source date");
    // A day that holds nothing but a cancelled shift is refused in the same way as an empty day.
    add_shift("SHF-X", "amy", "2026-03-02 08:00:00", "2026-03-02 16:00:00", "Cancelled");
    expect_copy_refused(Refusal::NotFound, "No roster assignments were found for the source date");
    // There is now something to copy, but not at South Yard, so the site filter alone leads to the
    // refusal. The same shift then serves the conflict below, where its copy would run from 06:00
    // to 10:00 and meet SHF-T at 09:59, one minute of overlap.
    add_shift("SHF-S", "sue", "2026-03-02 06:00:00", "2026-03-02 10:00:00");
    expect_copy_refused(Refusal::NotFound, "No roster assignments were found for the source date",
                        "South Yard");

    // A copy meeting a stored active shift on the target date.
    add_shift("SHF-T", "sue", "2026-03-09 09:59:00", "2026-03-09 12:00:00", "Scheduled", "POST-1",
              "Main Gate");
    expect_copy_refused(Refusal::Conflict,
                        "sue already has overlapping assignment SHF-T (Main Gate).");
}

TEST_P(RosterCopy, OverlappingSourceShiftsOfOneOfficerRefuseTheCopy) {
    // Possible in the source because an ended shift never blocks; both copies would be
    // Scheduled.
    add_shift("SHF-M", "max", "2026-03-02 06:00:00", "2026-03-02 10:00:00");
    // The two amy shifts share 12:00 to 16:00. max's shift starts earlier and has no conflict of
    // its own, so a copy made for him before the overlap was noticed would show in the count.
    add_shift("SHF-1", "amy", "2026-03-02 08:00:00", "2026-03-02 16:00:00", "Completed");
    add_shift("SHF-2", "amy", "2026-03-02 12:00:00", "2026-03-02 18:00:00", "No Show");
    expect_copy_refused(Refusal::Conflict, "Copied source assignments overlap for amy");
    // Just the three source rows: the valid shift of max was not copied either.
    EXPECT_EQ(count_shifts(), 3);
}

TEST_P(RosterCopy, AnOfficerDeactivatedSinceRefusesTheWholeCopy) {
    add_shift("SHF-M", "max", "2026-03-02 06:00:00", "2026-03-02 10:00:00");
    add_shift("SHF-A", "amy", "2026-03-02 08:00:00", "2026-03-02 16:00:00");
    // Deactivated after the shift was stored, so the officer has to be checked again at the time
    // of copying.
    set_user_active("amy", false);
    expect_copy_refused(Refusal::Invalid, "Officer does not exist or is inactive: amy");
    // Active again, so the next refusal can come from nothing but the post.
    set_user_active("amy", true);

    // So does a post deactivated since.
    add_shift("SHF-P", "sue", "2026-03-02 12:00:00", "2026-03-02 13:00:00", "Scheduled", "POST-3",
              "Back Door");
    expect_copy_refused(Refusal::Invalid, "Active post not found: POST-3");
    EXPECT_EQ(count_shifts(), 3);
}

TESKAR_ON_BOTH_BACKENDS(Backends, RosterCopy);

}  // namespace
}  // namespace teskar::test
