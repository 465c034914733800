// New shifts, their checks and overlap, and the shift list, with real rows on SQLite
// and PostgreSQL.
#include <gtest/gtest.h>

#include <future>
#include <set>

#include "app/services/roster/officer_sync.hpp"
#include "app/services/roster/shift_changes.hpp"
#include "app/services/roster/shift_checks.hpp"
#include "app/services/roster/shift_state.hpp"
#include "support/backend_fixtures.hpp"
#include "support/roster_fixture.hpp"
#include "support/session_waits.hpp"

namespace teskar::test {
namespace {

using namespace api;
using namespace api::roster;
using db::Session;

// The service calls here take the current time as an argument, so a fixed instant lets the tests
// compare stored times such as created_at exactly.
const DateTime kNow = at("2026-03-01 12:00:00");

// Without a post id the shift has no post, and the overlap messages then say "Unassigned post".
// Times may be given to the minute or to the second, which the tests use to step just over a
// boundary.
NewShift new_shift(const std::string& username, const char* start, const char* end,
                   const std::string& post_id = "", const std::string& site = "North Gate") {
    return NewShift{.start_at = at(start),
                    .end_at = at(end),
                    .username = username,
                    .site = site,
                    .post_id = post_id};
}

// Each test of this fixture runs once per database backend, so an expectation has to hold on both
// SQLite and PostgreSQL.
class RosterShifts : public RosterStore {
  protected:
    Shift create(const NewShift& spec) {
        // create_shift_record leaves the commit to its caller. Without the commit below, the
        // session would end with nothing stored and later reads in other sessions would not find
        // the shift.
        Session s = session();
        Shift shift = create_shift_record(s, spec, "dan", kNow);
        s.commit();
        return shift;
    }
    // Makes the same call as create, with the same actor and time but no commit, and requires both
    // the kind of refusal and its exact text to match.
    void expect_create_refused(const NewShift& spec, Refusal kind, const std::string& detail) {
        expect_refused([&](Session& s) { create_shift_record(s, spec, "dan", kNow); }, kind,
                       detail);
    }
};

TEST_P(RosterShifts, ANewShiftIsScheduledWithTrimmedTextsAndAudited) {
    NewShift spec = new_shift("amy", "2026-03-02 08:00", "2026-03-02 16:00", "POST-1");
    // With a post id set, the name comes from the post itself, so the stored value is "Main Gate"
    // and this text is dropped.
    spec.post_name = "ignored for a post";
    // Blank but not empty: trimming has to come before the test for an empty role, otherwise the
    // spaces would be stored instead of the default "Security Officer".
    spec.shift_role = "  ";
    spec.note = "  Bring keys  ";
    spec.replacement_for = " bob ";
    const Shift created = create(spec);

    // Looks the shift up by its id instead of using the returned object, so the expectations cover
    // what was really stored.
    const Shift stored = shift(created.shift_id);
    EXPECT_EQ(stored.shift_id.substr(0, 4), "SHF-");
    EXPECT_EQ(stored.shift_id.size(), 21u);  // SHF-YYYYMMDD-XXXXXXXX
    EXPECT_EQ(stored.start_at, at("2026-03-02 08:00:00"));
    EXPECT_EQ(stored.end_at, at("2026-03-02 16:00:00"));
    EXPECT_EQ(stored.username, "amy");
    EXPECT_EQ(stored.post_id, "POST-1");
    EXPECT_EQ(stored.post_name, "Main Gate");
    EXPECT_EQ(stored.shift_role, "Security Officer");
    EXPECT_EQ(stored.status, "Scheduled");
    EXPECT_EQ(stored.note, "Bring keys");
    EXPECT_EQ(stored.replacement_for, "bob");
    EXPECT_EQ(stored.created_at, kNow);
    EXPECT_EQ(stored.created_by, "dan");
    EXPECT_EQ(stored.updated_by, "dan");
    EXPECT_FALSE(stored.confirmation_at || stored.check_in_at || stored.check_out_at);

    const auto events = trail("shift", created.shift_id);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].action, "Shift scheduled");
    EXPECT_EQ(events[0].actor, "dan");
    EXPECT_EQ(events[0].field, "status");
    // A new shift has no earlier status, so the audit event records the change as going from an
    // empty value to "Scheduled".
    EXPECT_EQ(events[0].old_value, "");
    EXPECT_EQ(events[0].new_value, "Scheduled");
    // The audit event keeps the note as it was given, spaces included, while the shift row holds
    // the trimmed "Bring keys".
    EXPECT_EQ(events[0].note, "  Bring keys  ");

    // Without a post the given name stays, trimmed; an empty role becomes the default.
    NewShift free = new_shift("max", "2026-03-02 08:00", "2026-03-02 16:00");
    free.post_name = " Lobby ";
    free.shift_role = " Patrol Lead ";
    const Shift other = shift(create(free).shift_id);
    EXPECT_EQ(other.post_name, "Lobby");
    EXPECT_EQ(other.shift_role, "Patrol Lead");
}

TEST_P(RosterShifts, ANewShiftIsRefusedByEachCheckInOrder) {
    const char* start = "2026-03-02 08:00";
    const char* end = "2026-03-02 16:00";
    struct Case {
        NewShift spec;
        Refusal kind;
        std::string detail;
    };
    // Several cases break more than one rule, and the expected text shows which check comes first.
    // An unknown officer with equal start and end gets the time error, so times precede the
    // officer. "zed" with a bad site and post gets the officer error, and "Old Depot" with POST-9
    // gets the site error before the post error. "Amy" and "north gate" show that names must match
    // in case. A shift of zero length is refused like a reversed one.
    const std::vector<Case> cases{
        {new_shift("zed", start, start), Refusal::Invalid, "Shift end must be after shift start"},
        {new_shift("amy", end, start), Refusal::Invalid, "Shift end must be after shift start"},
        {new_shift("zed", start, end, "POST-9", "Nowhere"), Refusal::Invalid,
         "Officer does not exist or is inactive: zed"},
        {new_shift("ivy", start, end), Refusal::Invalid,
         "Officer does not exist or is inactive: ivy"},
        {new_shift("Amy", start, end), Refusal::Invalid,
         "Officer does not exist or is inactive: Amy"},
        {new_shift("dan", start, end), Refusal::Invalid,
         "dan does not have a field-assignment role"},
        {new_shift("cal", start, end), Refusal::Invalid,
         "cal does not have a field-assignment role"},
        {new_shift("amy", start, end, "POST-9", "Old Depot"), Refusal::Invalid,
         "Active site not found: Old Depot"},
        {new_shift("amy", start, end, "", "north gate"), Refusal::Invalid,
         "Active site not found: north gate"},
        {new_shift("amy", start, end, "POST-9"), Refusal::Invalid, "Active post not found: POST-9"},
        {new_shift("amy", start, end, "POST-3"), Refusal::Invalid, "Active post not found: POST-3"},
        {new_shift("amy", start, end, "POST-2"), Refusal::Invalid,
         "The selected post belongs to a different site"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        expect_create_refused(c.spec, c.kind, c.detail);
    }
    // Counted after the whole loop, so a row left behind by any one refusal would show here.
    EXPECT_EQ(count_shifts(), 0);
    // Each field role may hold a shift.
    for (const char* name : {"amy", "max", "sue"}) create(new_shift(name, start, end));
    EXPECT_EQ(count_shifts(), 3);
}

TEST_P(RosterShifts, OverlapIsHalfOpenAndNamesTheEarliestConflict) {
    // This shift is created first but starts after the early one, so order of creation and order
    // of start differ. The conflict checks below depend on that difference.
    const Shift day = create(new_shift("amy", "2026-03-02 08:00", "2026-03-02 16:00", "POST-1"));
    // Touching is no overlap.
    const Shift evening = create(new_shift("amy", "2026-03-02 16:00", "2026-03-02 20:00"));
    const Shift early = create(new_shift("amy", "2026-03-02 06:00", "2026-03-02 08:00"));

    // 15:59 meets the day and the evening shift: the earlier one is named.
    expect_create_refused(
        new_shift("amy", "2026-03-02 15:59", "2026-03-02 16:30"), Refusal::Conflict,
        "amy already has overlapping assignment " + day.shift_id + " (Main Gate).");
    // This span meets all three shifts, the early one by a single second (07:59:59 to 08:00). The
    // early shift is named although it was created last, so the earliest start decides and not the
    // order of creation.
    expect_create_refused(
        new_shift("amy", "2026-03-02 07:59:59", "2026-03-02 21:00"), Refusal::Conflict,
        "amy already has overlapping assignment " + early.shift_id + " (Unassigned post).");
    // Only the evening shift, 16:00 to 20:00, reaches past 19:00, so it is the one named.
    expect_create_refused(
        new_shift("amy", "2026-03-02 19:00", "2026-03-02 23:00"), Refusal::Conflict,
        "amy already has overlapping assignment " + evening.shift_id + " (Unassigned post).");
    // Other officers are not occupied by amy's shifts.
    create(new_shift("max", "2026-03-02 10:00", "2026-03-02 12:00"));

    Session s = session();
    // The last argument leaves one shift out of the search, so a shift does not conflict with
    // itself. The day shift covers 09:00 to 10:00 entirely, yet nothing is found once it is
    // excluded.
    EXPECT_FALSE(
        find_overlap(s, "amy", at("2026-03-02 09:00"), at("2026-03-02 10:00"), day.shift_id));
    // Extending the end to 17:00 reaches the evening shift that starts at 16:00. Excluding one
    // shift must not hide the others.
    EXPECT_EQ(find_overlap(s, "amy", at("2026-03-02 09:00"), at("2026-03-02 17:00"), day.shift_id)
                  ->shift_id,
              evening.shift_id);
}

TEST_P(RosterShifts, ShiftsInEndStatesNeverBlock) {
    const char* start = "2026-03-02 08:00:00";
    const char* end = "2026-03-02 16:00:00";
    // These rows are added directly with their status, because a shift made through create starts
    // as "Scheduled".
    add_shift("SHF-C", "amy", start, end, "Completed");
    add_shift("SHF-O", "amy", start, end, "Call-Off");
    add_shift("SHF-N", "amy", start, end, "No Show");
    add_shift("SHF-X", "amy", start, end, "Cancelled");
    // Covers exactly the same hours as the four rows above, so it would be refused if any one of
    // their states still blocked.
    create(new_shift("amy", start, end));
    // The counterpart: "Checked In" and "Confirmed" still occupy the officer, so the two creations
    // below must be refused.
    add_shift("SHF-I", "max", start, end, "Checked In");
    add_shift("SHF-F", "sue", start, end, "Confirmed");
    expect_create_refused(new_shift("max", start, end), Refusal::Conflict,
                          "max already has overlapping assignment SHF-I (Unassigned post).");
    expect_create_refused(new_shift("sue", start, end), Refusal::Conflict,
                          "sue already has overlapping assignment SHF-F (Unassigned post).");
}

TEST_P(RosterShifts, TheListFiltersByScopeFieldsAndTimes) {
    add_shift("SHF-1", "amy", "2026-03-02 08:00:00", "2026-03-02 16:00:00", "Scheduled", "POST-1",
              "Main Gate");
    add_shift("SHF-2", "max", "2026-03-02 08:00:00", "2026-03-02 16:00:00", "Confirmed", "", "",
              "South Yard");
    add_shift("SHF-3", "sue", "2026-03-02 08:00:00", "2026-03-02 12:00:00", "Checked In", "",
              "Annex");
    add_shift("SHF-4", "amy", "2026-03-03 08:00:00", "2026-03-03 16:00:00", "Cancelled");
    add_shift("SHF-5", "max", "2026-03-01 20:00:00", "2026-03-02 08:00:00");

    Session s = session();
    const User staff{.username = "amy", .role = "staff"};
    const User manager{.username = "max", .role = "manager"};
    // Keeps the order in which find_shifts returns the rows, so each comparison below checks
    // sorting as well as filtering.
    const auto ids = [&](const User& user, const ShiftFilter& filter) {
        std::vector<std::string> found;
        for (const Shift& shift : find_shifts(s, user, filter)) found.push_back(shift.shift_id);
        return found;
    };
    using Ids = std::vector<std::string>;
    // Start time comes first in the order. SHF-1, SHF-2 and SHF-3 all start at 08:00 on 2 March,
    // yet SHF-3 leads, so ties are not settled by id alone.
    EXPECT_EQ(ids(manager, {}), (Ids{"SHF-5", "SHF-3", "SHF-1", "SHF-2", "SHF-4"}));
    // A staff user asking for max's shifts gets her own instead: the scope wins over the username
    // filter. The manager's same filter on the next line does reach max.
    EXPECT_EQ(ids(staff, {.username = "max"}), (Ids{"SHF-1", "SHF-4"}));
    EXPECT_EQ(ids(manager, {.username = "max"}), (Ids{"SHF-5", "SHF-2"}));
    EXPECT_EQ(ids(manager, {.site = "South Yard"}), (Ids{"SHF-2"}));
    EXPECT_EQ(ids(manager, {.status = "Checked In"}), (Ids{"SHF-3"}));
    // start keeps shifts ending at or after it, end those starting at or before it.
    EXPECT_EQ(ids(manager, {.start = at("2026-03-02 08:00:00"), .end = at("2026-03-02 08:00:00")}),
              (Ids{"SHF-5", "SHF-3", "SHF-1", "SHF-2"}));
    // One second past the end of SHF-3 at 12:00:00, so it drops out, as does SHF-5, which ended at
    // 08:00. SHF-4 stays, since no end bound is given.
    EXPECT_EQ(ids(manager, {.start = at("2026-03-02 12:00:01")}), (Ids{"SHF-1", "SHF-2", "SHF-4"}));
    // One second before the 08:00 starts, which leaves only SHF-5 from the evening before.
    EXPECT_EQ(ids(manager, {.end = at("2026-03-02 07:59:59")}), (Ids{"SHF-5"}));
}

TEST_P(RosterShifts, ThePayloadIsTheColumnsThenTheStateWithTheStoredGrace) {
    add_shift("SHF-1", "amy", "2026-03-02 08:00:00", "2026-03-02 16:00:00");
    {
        Session s = session();
        RosterSettings settings = get_settings(s, kNow);
        // With no grace a shift is late one second after its start. At the default of ten minutes,
        // 08:00:01 would not count as late, so the result proves that the stored value is read.
        settings.late_grace_minutes = 0;
        s.update(settings);
        s.commit();
    }
    Session s = session();
    const Json payload = shift_payload(s, shift("SHF-1"), at("2026-03-02 08:00:01"));
    std::vector<std::string> keys;
    for (const auto& [key, value] : payload.items()) keys.push_back(key);
    // Compared position by position: 19 stored columns, then 8 computed values from roster_state
    // on. Adding, renaming or moving a field in the payload means changing this list too.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "shift_id",     "start_at",        "end_at",           "username",
                        "site",         "post_id",         "post_name",        "shift_role",
                        "status",       "confirmation_at", "check_in_at",      "check_out_at",
                        "note",         "replacement_for", "call_off_reason",  "created_at",
                        "created_by",   "last_updated",    "updated_by",       "roster_state",
                        "is_late",      "is_active_now",   "minutes_to_start", "can_confirm",
                        "can_check_in", "can_check_out",   "can_call_off"}));
    EXPECT_EQ(payload["roster_state"], "Late / not checked in");
    EXPECT_EQ(payload["is_late"], true);
    EXPECT_EQ(payload["is_active_now"], true);
    // One second after the start the value is 0, not a negative number.
    EXPECT_EQ(payload["minutes_to_start"], 0);
    EXPECT_EQ(payload["can_confirm"], true);
}

TEST_P(RosterShifts, TheActiveDispatchIsTheNewestActiveOrderOfTheOfficer) {
    add_order("DSP-OLD", "amy", "En Route", "2026-03-01 08:00:00");
    add_order("DSP-NEW", "amy", "New", "2026-03-01 09:00:00");
    // Newer than DSP-NEW but completed, so it must be passed over. DSP-MAX is newer still but
    // belongs to another officer.
    add_order("DSP-DONE", "amy", "Completed", "2026-03-01 10:00:00");
    add_order("DSP-MAX", "max", "On Scene", "2026-03-01 11:00:00");
    Session s = session();
    EXPECT_EQ(active_dispatch(s, "amy")->dispatch_id, "DSP-NEW");
    EXPECT_EQ(active_dispatch(s, "max")->dispatch_id, "DSP-MAX");
    EXPECT_FALSE(active_dispatch(s, "sue"));
}

TEST_P(RosterShifts, AMissingSettingsRowIsAddedWithDefaultsByTheCommitOnly) {
    {
        Session s = session();
        s.query<RosterSettings>().remove_all();
        s.commit();
    }
    {
        Session s = session();
        // The defaults are returned although no row exists. The session then ends without a
        // commit, so the count taken next from a new session is 0.
        EXPECT_EQ(get_settings(s, kNow).early_check_in_minutes, 120);
    }  // not committed
    Session check = session();
    EXPECT_EQ(check.query<RosterSettings>().count(), 0);
    const RosterSettings row = get_settings(check, kNow);
    check.commit();
    EXPECT_EQ(row.late_grace_minutes, 10);
    EXPECT_EQ(row.upcoming_confirmation_hours, 24);
    EXPECT_EQ(row.updated_by, "System");
    // A fresh session is used so that the count reflects what was committed.
    Session s = session();
    EXPECT_EQ(s.query<RosterSettings>().count(), 1);
}

// Two requests scheduling overlapping shifts for one officer at once: the second waits
// for the first's commit (PostgreSQL: on the officer's row), then sees its shift and is
// refused.
TEST_P(RosterShifts, SimultaneousOverlappingCreationsStoreOne) {
    // Stays open with its shift uncommitted while the second request runs, which is what makes the
    // two overlap in time.
    Session first = session();
    const Shift mine = create_shift_record(
        first, new_shift("amy", "2026-03-02 08:00", "2026-03-02 16:00"), "dan", kNow);
    // Needs its own thread because the creation inside can block until the first session commits.
    // The refusal text is returned as the result, so an unexpected success would show up as
    // "stored" in the comparison.
    auto second = std::async(std::launch::async, [&] {
        Session s = session();
        try {
            create_shift_record(s, new_shift("amy", "2026-03-02 12:00", "2026-03-02 20:00"), "max",
                                kNow);
            s.commit();
            return std::string("stored");
        } catch (const DomainError& error) {
            EXPECT_EQ(error.kind(), Refusal::Conflict);
            return error.detail().get<std::string>();
        }
    });
    // Makes sure the second request is really waiting before the first commits. Otherwise the
    // commit could come first and the test would pass without any contention.
    if (GetParam() == Backend::Postgresql) {
        EXPECT_TRUE(wait_for_blocked_session(database_->engine()));
    }
    // Must come before second.get(): the other way round, this thread would wait for a request
    // that is itself waiting for this commit.
    first.commit();
    EXPECT_EQ(second.get(),
              "amy already has overlapping assignment " + mine.shift_id + " (Unassigned post).");
    EXPECT_EQ(count_shifts(), 1);
}

TESKAR_ON_BOTH_BACKENDS(Backends, RosterShifts);

// A batch whose ids repeat (as 32 random bits do about once in a hundred batches of
// 10,000) keeps the first of each and draws the others again, in the same form.
TEST(ShiftBatchIds, RepeatedIdsAreDrawnAgainAndTheFirstIsKept) {
    // The ids alternate, so positions 0, 2 and 4 share one and 1, 3 and 5 share the other. Two are
    // kept and four have to be drawn again.
    std::vector<Shift> batch(6);
    for (std::size_t i = 0; i < batch.size(); ++i)
        batch[i].shift_id = i % 2 ? "SHF-20260301-0000000B" : "SHF-20260301-0000000A";
    // kNow falls on the date already in the ids, so redrawn ids carry the same 13-character
    // beginning as the kept ones.
    redraw_repeated_ids(batch, kNow);

    // A set drops duplicates, so its size equals the batch size only if all six ids differ.
    std::set<std::string> ids;
    for (const Shift& shift : batch) {
        ids.insert(shift.shift_id);
        EXPECT_EQ(shift.shift_id.substr(0, 13), "SHF-20260301-");
        EXPECT_EQ(shift.shift_id.size(), 21u);
    }
    EXPECT_EQ(ids.size(), batch.size());
    EXPECT_EQ(batch[0].shift_id, "SHF-20260301-0000000A");
    EXPECT_EQ(batch[1].shift_id, "SHF-20260301-0000000B");
}

}  // namespace
}  // namespace teskar::test
