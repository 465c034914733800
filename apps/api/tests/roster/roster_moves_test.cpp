// Shift status moves, the check-in window, checkout protection, call-off, the officer
// status synchronisation and command edits, with real rows on SQLite and PostgreSQL.
#include <gtest/gtest.h>

#include "app/services/roster/shift_audit.hpp"
#include "app/services/roster/shift_changes.hpp"
#include "app/services/roster/shift_checks.hpp"
#include "support/backend_fixtures.hpp"
#include "support/roster_fixture.hpp"

namespace teskar::test {
namespace {

using namespace api;
using namespace api::roster;
using db::Session;

// Most moments below are worked out from this eight-hour shift: 06:00 is two hours before its
// start, 17:00 one hour after its end and 20:00 four hours after its end. Changing either text
// means working those limits out again.
const char* const kStart = "2026-03-02 08:00:00";
const char* const kEnd = "2026-03-02 16:00:00";

// Each helper opens its own session and passes in the row that shift(id) gives at that moment, so
// a test can chain calls without carrying a Shift along. The acting user is fixed per path: "dan"
// for status moves, "sue" for command edits, which lets updated_by tell which path wrote a row.
class RosterMoves : public RosterStore {
  protected:
    // Commits here because change_status works inside the caller's session. The returned Shift is
    // the service's own result; tests that care about the stored row read shift(id) again.
    Shift move(const std::string& id, const std::string& status, const char* now,
               const std::string& note = "", bool override_checkout = false) {
        Session s = session();
        Shift moved = change_status(s, shift(id), status, "dan", at(now), note, override_checkout);
        s.commit();
        return moved;
    }
    // Makes the same call as move(), but hands it to expect_refused as a callback and leaves out
    // the commit. The kind is compared along with the text, since a Conflict and an Invalid
    // refusal mean different things to the caller.
    void expect_move_refused(const std::string& id, const std::string& status, const char* now,
                             Refusal kind, const std::string& detail, const std::string& note = "",
                             bool override_checkout = false) {
        expect_refused(
            [&](Session& s) {
                change_status(s, shift(id), status, "dan", at(now), note, override_checkout);
            },
            kind, detail);
    }
    // Fields left out of the ShiftEdit count as not sent, which differs from sending an empty
    // text: leaving out the note keeps the stored one, while an empty note clears it.
    Shift edit(const std::string& id, const ShiftEdit& change, const char* now) {
        Session s = session();
        Shift edited = command_update_shift(s, shift(id), change, "sue", at(now));
        s.commit();
        return edited;
    }
    // The default moment is one hour into the kStart shift, inside its check-in window, so a
    // refusal at that moment comes from the edit's own checks and not from the clock.
    void expect_edit_refused(const std::string& id, const ShiftEdit& change, Refusal kind,
                             const std::string& detail, const char* now = "2026-03-02 09:00:00") {
        expect_refused(
            [&](Session& s) { command_update_shift(s, shift(id), change, "sue", at(now)); }, kind,
            detail);
    }
    // Commits the changed settings row so that the sessions opened by later helper calls see the
    // new number of minutes.
    void set_early_check_in(int minutes) {
        Session s = session();
        RosterSettings settings = get_settings(s, at(kStart));
        settings.early_check_in_minutes = minutes;
        s.update(settings);
        s.commit();
    }
};

// The table test pairs this list with itself, so a status added here is tried as both source and
// target, and allowed() must then list its moves.
const std::vector<std::string> kStatuses{"Scheduled", "Confirmed", "Checked In", "Completed",
                                         "Call-Off",  "No Show",   "Cancelled"};

// The expected move table, kept apart from the service so that the two can disagree. Completed,
// Call-Off, No Show and Cancelled have no entry as a source, which makes them end states. A status
// paired with itself is not listed either, so the caller has to deal with that case first.
bool allowed(const std::string& from, const std::string& to) {
    static const std::vector<std::pair<std::string, std::string>> moves{
        {"Scheduled", "Confirmed"},  {"Scheduled", "Checked In"}, {"Scheduled", "Call-Off"},
        {"Scheduled", "No Show"},    {"Scheduled", "Cancelled"},  {"Confirmed", "Checked In"},
        {"Confirmed", "Call-Off"},   {"Confirmed", "No Show"},    {"Confirmed", "Cancelled"},
        {"Checked In", "Completed"}, {"Checked In", "Call-Off"},
    };
    return std::find(moves.begin(), moves.end(), std::pair{from, to}) != moves.end();
}

// Seven statuses give 49 pairs: 7 stay where they are, 11 are allowed and 31 are refused. Each
// source status uses eight ids, seven for the pairs and one for the unknown words, ending at
// SHF-56. All these shifts give amy the same hours, so the test also relies on a status move not
// checking for overlap.
TEST_P(RosterMoves, EveryMoveOfTheStatusTableGivesItsResultOrRefusal) {
    // 09:00 lies inside both the check-in window and the off-duty window, and the note "Reason"
    // meets the call-off rule. That leaves the move table as the one thing that can refuse a pair.
    const char* now = "2026-03-02 09:00:00";
    int n = 0;
    for (const std::string& from : kStatuses) {
        for (std::string to : kStatuses) {
            SCOPED_TRACE(from + " -> " + to);
            const std::string id = "SHF-" + std::to_string(++n);
            const Shift before = add_shift(id, "amy", kStart, kEnd, from);
            // Moving to the status a shift already has succeeds without writing: the note is
            // dropped, last_updated stands still and no audit row appears.
            if (from == to) {
                const Shift same = move(id, to, now, "Reason");
                EXPECT_EQ(same.status, from);
                EXPECT_EQ(shift(id).last_updated, before.last_updated);
                EXPECT_EQ(shift(id).note, "");
                EXPECT_TRUE(trail("shift", id).empty());
            } else if (allowed(from, to)) {
                const Shift moved = move(id, to, now, "Reason");
                EXPECT_EQ(moved.status, to);
                EXPECT_EQ(shift(id).status, to);
                EXPECT_EQ(shift(id).note, "Reason");
                EXPECT_EQ(shift(id).updated_by, "dan");
                // One row is expected even for moves that also change the officer, because that
                // change is audited under the entity type "officer_status" and not under "shift".
                const auto events = trail("shift", id);
                ASSERT_EQ(events.size(), 1u);
                EXPECT_EQ(events[0].action, "Shift moved to " + to);
                EXPECT_EQ(events[0].field, "status");
                EXPECT_EQ(events[0].old_value, from);
                EXPECT_EQ(events[0].new_value, to);
                EXPECT_EQ(events[0].note, "Reason");
            } else {
                // A known status that cannot be reached is a Conflict, whereas a word outside the
                // list is Invalid, as the loop further down expects.
                expect_move_refused(id, to, now, Refusal::Conflict,
                                    "Cannot move shift from " + from + " to " + to, "Reason");
            }
        }
        // One untouched shift per source status serves all the unknown words, since a refused move
        // leaves it as it was.
        const std::string id = "SHF-" + std::to_string(++n);
        add_shift(id, "amy", kStart, kEnd, from);
        // "checked in" shows that the status is matched with its exact case. The refusal is the
        // same from every source status, end states included.
        for (const std::string word : {"Bogus", "checked in", "Called Off", "On Duty"})
            expect_move_refused(id, word, now, Refusal::Invalid,
                                "Unsupported roster status: " + word, "Reason");
    }
}

TEST_P(RosterMoves, ConfirmingStampsTheMomentAndKeepsANoteWhenNoneIsGiven) {
    add_shift("SHF-1", "amy", kStart, kEnd, "Scheduled", "", "", "North Gate", "Bring keys");
    // A note of blanks counts as no note for the shift, so "Bring keys" stays, while the audit row
    // keeps the three blanks as they were given.
    move("SHF-1", "Confirmed", "2026-03-01 18:00:00", "   ");
    EXPECT_EQ(shift("SHF-1").confirmation_at, at("2026-03-01 18:00:00"));
    EXPECT_EQ(shift("SHF-1").note, "Bring keys");
    EXPECT_EQ(trail("shift", "SHF-1").at(0).note, "   ");
    EXPECT_FALSE(officer("amy"));  // confirming touches no officer status
    // Confirming again changes nothing.
    move("SHF-1", "Confirmed", "2026-03-01 19:00:00");
    // The repeat came an hour later, so a second stamp would show here as 19:00.
    EXPECT_EQ(shift("SHF-1").confirmation_at, at("2026-03-01 18:00:00"));
    EXPECT_EQ(trail("shift", "SHF-1").size(), 1u);
}

TEST_P(RosterMoves, CheckInIsAllowedInsideItsWindowBoundsIncluded) {
    // An empty refusal means that the check-in must succeed at that moment; otherwise it holds the
    // exact text of the Conflict.
    struct Case {
        const char* moment;
        std::optional<std::string> refusal;
    };
    // With 120 minutes of early check-in the window opens at 08:00 - 2 h = 06:00 and closes four
    // hours after the end, at 16:00 + 4 h = 20:00. Each limit is tried on the exact second and one
    // second outside it.
    const std::vector<Case> cases{
        {"2026-03-02 05:59:59", "Check-in opens 120 minutes before the shift begins"},
        {"2026-03-02 06:00:00", std::nullopt},
        {"2026-03-02 12:00:00", std::nullopt},  // late officers check in normally
        {"2026-03-02 20:00:00", std::nullopt},
        {"2026-03-02 20:00:01", "This shift has already ended"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moment);
        const std::string id = "SHF-" + std::to_string(++n);
        // Odd cases start from Scheduled and even ones from Confirmed, so both statuses that lead
        // to Checked In pass through the window: 06:00:00 and 20:00:00 are accepted from
        // Confirmed, 12:00:00 from Scheduled.
        add_shift(id, "amy", kStart, kEnd, n % 2 ? "Scheduled" : "Confirmed", "POST-1",
                  "Main Gate");
        if (c.refusal) {
            expect_move_refused(id, "Checked In", c.moment, Refusal::Conflict, *c.refusal);
            continue;
        }
        move(id, "Checked In", c.moment);
        EXPECT_EQ(shift(id).status, "Checked In");
        EXPECT_EQ(shift(id).check_in_at, at(c.moment));
    }
    // Shows that the opening follows the stored setting: 08:00 - 30 min = 07:30, so 07:29:59 is
    // refused, and the message names 30 in place of 120.
    set_early_check_in(30);
    add_shift("SHF-30", "max", kStart, kEnd);
    expect_move_refused("SHF-30", "Checked In", "2026-03-02 07:29:59", Refusal::Conflict,
                        "Check-in opens 30 minutes before the shift begins");
    move("SHF-30", "Checked In", "2026-03-02 07:30:00");
}

TEST_P(RosterMoves, CheckInPutsTheOfficerOnDutyAndClearsTheCurrentDispatch) {
    add_shift("SHF-1", "amy", kStart, kEnd, "Scheduled", "POST-1", "Main Gate");
    move("SHF-1", "Checked In", "2026-03-02 07:55:00");
    // The check-in creates this row: amy had no officer status before, which is why the audit row
    // below has an empty old value.
    const OfficerStatus added = officer("amy").value();
    EXPECT_EQ(added.status, "Available");
    EXPECT_EQ(added.site, "North Gate");
    EXPECT_EQ(added.post_assignment, "Main Gate");
    EXPECT_EQ(added.current_dispatch_id, "");
    EXPECT_EQ(added.note, "Checked in for roster shift SHF-1.");
    // The officer's row has its own trail, keyed by username. The actor is the one who moved the
    // shift, and the audit note repeats the note written to the officer's row.
    auto events = trail("officer_status", "amy");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].action, "Synchronized from roster");
    EXPECT_EQ(events[0].actor, "dan");
    EXPECT_EQ(events[0].field, "status");
    EXPECT_EQ(events[0].old_value, "");
    EXPECT_EQ(events[0].new_value, "Available");
    EXPECT_EQ(events[0].note, "Checked in for roster shift SHF-1.");

    // Checking in a checked-in shift again skips the window and the sync.
    move("SHF-1", "Checked In", "2026-03-03 12:00:00");
    // The repeat came at 12:00 on the next day, sixteen hours after the window closed at 20:00,
    // and would have been refused had the window been checked. The first stamp stays.
    EXPECT_EQ(shift("SHF-1").check_in_at, at("2026-03-02 07:55:00"));
    EXPECT_EQ(trail("officer_status", "amy").size(), 1u);

    // An order still assigned does not keep the officer's current dispatch; the row is
    // written and audited even when it was Available already.
    add_order("DSP-7", "max", "En Route", "2026-03-02 07:00:00");
    // Max starts as Available with DSP-7 as current dispatch, so what the sync changes here is the
    // link and the post, not the status.
    set_officer("max", "Available", "DSP-7");
    add_shift("SHF-2", "max", kStart, kEnd, "Confirmed", "", "Lobby");
    move("SHF-2", "Checked In", "2026-03-02 08:30:00");
    const OfficerStatus synced = officer("max").value();
    EXPECT_EQ(synced.current_dispatch_id, "");
    EXPECT_EQ(synced.post_assignment, "Lobby");
    events = trail("officer_status", "max");
    ASSERT_EQ(events.size(), 1u);
    // Equal old and new values are expected: the audit row records that a sync took place, not
    // that the status differs.
    EXPECT_EQ(events[0].old_value, "Available");
    EXPECT_EQ(events[0].new_value, "Available");
    Session s = session();
    // The sync clears the link on the officer's row and leaves the order itself alone, so DSP-7 is
    // still En Route.
    EXPECT_EQ(s.get<DispatchOrder>("DSP-7")->status, "En Route");
}

TEST_P(RosterMoves, CheckoutIsProtectedWhileTheOfficerHasAnActiveDispatch) {
    // DSP-6 is the later order but is Completed, so it must not count as active; the refusal below
    // has to name DSP-7.
    add_order("DSP-7", "amy", "New", "2026-03-02 09:00:00");
    add_order("DSP-6", "amy", "Completed", "2026-03-02 10:00:00");
    set_officer("amy", "Dispatched", "DSP-7");
    add_shift("SHF-A", "amy", kStart, kEnd, "Checked In", "POST-1", "Main Gate");
    const char* now = "2026-03-02 16:05:00";

    // A note alone does not lift the protection; the override flag has to be set as well.
    expect_move_refused("SHF-A", "Completed", now, Refusal::Conflict,
                        "Officer still has active dispatch DSP-7; complete or reassign it before "
                        "checkout",
                        "Going home");
    // With the flag set, a note of blanks and a tab counts as no reason. The kind changes from
    // Conflict to Invalid, because now the input is at fault and not the officer's state.
    expect_move_refused("SHF-A", "Completed", now, Refusal::Invalid,
                        "Enter an override reason before checking out an officer with an active "
                        "dispatch",
                        "  \t", true);

    // The whole row is kept for comparison, so a change to any of its fields would show, not just
    // one to the status.
    const OfficerStatus before = officer("amy").value();
    move("SHF-A", "Completed", now, " Supervisor approved ", true);
    const Shift done = shift("SHF-A");
    EXPECT_EQ(done.status, "Completed");
    EXPECT_EQ(done.check_out_at, at(now));
    // The override reason is stored trimmed as the shift's note.
    EXPECT_EQ(done.note, "Supervisor approved");
    // The order owns the officer's status while it is current.
    EXPECT_EQ(db::row_to_json(officer("amy").value()), db::row_to_json(before));
    EXPECT_TRUE(trail("officer_status", "amy").empty());

    // With an active order but no current dispatch on the row, the officer goes off duty.
    add_order("DSP-8", "max", "On Scene", "2026-03-02 09:00:00");
    // The active order DSP-8 is not linked on the officer's row. This shows that the sync goes by
    // current_dispatch_id on that row and not by the orders assigned to the officer.
    set_officer("max", "Available", "");
    add_shift("SHF-M", "max", kStart, kEnd, "Checked In", "POST-1", "Main Gate");
    move("SHF-M", "Completed", now, "Approved", true);
    const OfficerStatus off = officer("max").value();
    EXPECT_EQ(off.status, "Off Duty");
    // Checkout empties the site and post that a check-in fills in, so an officer off duty is not
    // shown at a place.
    EXPECT_EQ(off.site, "");
    EXPECT_EQ(off.post_assignment, "");
    EXPECT_EQ(off.current_dispatch_id, "");
    EXPECT_EQ(off.note, "Checked out from roster shift SHF-M.");
    const auto events = trail("officer_status", "max");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].old_value, "Available");
    EXPECT_EQ(events[0].new_value, "Off Duty");

    // Without an active order the override flag changes nothing, a note is not needed.
    add_shift("SHF-S", "sue", kStart, kEnd, "Checked In");
    // This checkout comes 56 hours after the shift's end and still puts sue off duty. Checkout has
    // no time window, unlike a call-off, which stops touching the officer one hour after the end.
    move("SHF-S", "Completed", "2026-03-05 00:00:00", "", true);
    EXPECT_EQ(shift("SHF-S").status, "Completed");
    EXPECT_EQ(officer("sue")->status, "Off Duty");
    EXPECT_EQ(trail("officer_status", "sue").at(0).old_value, "");
}

TEST_P(RosterMoves, CallOffNeedsAReasonAndEndsDutyOnlyNearTheShift) {
    add_shift("SHF-FAR", "amy", kStart, kEnd);
    // A blank reason is refused even from a status that may move to Call-Off, and the same shift
    // can be called off right after with a real one.
    expect_move_refused("SHF-FAR", "Call-Off", "2026-03-02 05:00:00", Refusal::Invalid,
                        "A call-off reason is required", " ");
    move("SHF-FAR", "Call-Off", "2026-03-02 05:00:00", " Sick ");
    EXPECT_EQ(shift("SHF-FAR").status, "Call-Off");
    // The trimmed reason is written twice, as the call-off reason and as the shift's note.
    EXPECT_EQ(shift("SHF-FAR").call_off_reason, "Sick");
    EXPECT_EQ(shift("SHF-FAR").note, "Sick");
    EXPECT_FALSE(officer("amy"));  // three hours before the start: left alone

    add_shift("SHF-NEAR", "max", kStart, kEnd);
    set_officer("max", "Available", "");
    // 07:00 is one hour before the start and so inside the off-duty window. The officer's note
    // names the shift and its new status, not the reason "Car trouble".
    move("SHF-NEAR", "Call-Off", "2026-03-02 07:00:00", "Car trouble");
    EXPECT_EQ(officer("max")->status, "Off Duty");
    EXPECT_EQ(officer("max")->note, "Roster shift SHF-NEAR changed to Call-Off.");

    // The off-duty window runs from two hours before the start to one after the end.
    struct Case {
        // synced tells whether the move is expected to put the officer off duty; the shift's own
        // move must succeed in either case.
        const char* status;
        const char* moment;
        bool synced;
    };
    // The limits are 08:00 - 2 h = 06:00 and 16:00 + 1 h = 17:00, both included. No Show and
    // Cancelled are used because they go through without a note, as the loop below gives none.
    const std::vector<Case> cases{
        {"No Show", "2026-03-02 05:59:59", false},
        {"Cancelled", "2026-03-02 06:00:00", true},
        {"No Show", "2026-03-02 17:00:00", true},
        {"Cancelled", "2026-03-02 17:00:01", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moment);
        const std::string id = "SHF-W" + std::to_string(++n);
        // Resets sue before each case, since a synced case leaves her Off Duty and the next one
        // would then prove nothing.
        set_officer("sue", "Available", "");
        add_shift(id, "sue", kStart, kEnd);
        move(id, c.status, c.moment);
        EXPECT_EQ(officer("sue")->status, c.synced ? "Off Duty" : "Available");
        if (c.synced) {
            EXPECT_EQ(officer("sue")->note,
                      "Roster shift " + id + " changed to " + std::string(c.status) + ".");
        }
    }

    // A call-off from Checked In inside the window also ends the duty; a current
    // dispatch keeps the officer's status.
    add_shift("SHF-IN", "amy", "2026-03-03 08:00:00", "2026-03-03 16:00:00", "Checked In");
    // For this shift the window runs from 06:00 to 17:00 on 3 March, so 10:00 is well inside it.
    move("SHF-IN", "Call-Off", "2026-03-03 10:00:00", "Unwell");
    EXPECT_EQ(officer("amy")->status, "Off Duty");
    // No order row is added for DSP-1: the link on the officer's row is enough to keep the status.
    // Without it the cancellation at 09:00 would put sue off duty.
    set_officer("sue", "Dispatched", "DSP-1");
    add_shift("SHF-D", "sue", "2026-03-03 08:00:00", "2026-03-03 16:00:00");
    move("SHF-D", "Cancelled", "2026-03-03 09:00:00");
    EXPECT_EQ(officer("sue")->status, "Dispatched");
}

TEST_P(RosterMoves, ACommandEditWithAStatusMoveWritesOnlyTheMove) {
    add_shift("SHF-1", "amy", kStart, kEnd);
    // The new start, the status and the note go in as one edit. The move then stamps the
    // confirmation and supplies the audit row, with "sue" as the one who made the change.
    const Shift edited =
        edit("SHF-1",
             {.start_at = at("2026-03-02 07:00:00"), .status = "Confirmed", .note = "Early start"},
             "2026-03-01 12:00:00");
    EXPECT_EQ(edited.status, "Confirmed");
    const Shift stored = shift("SHF-1");
    EXPECT_EQ(stored.start_at, at("2026-03-02 07:00:00"));
    EXPECT_EQ(stored.confirmation_at, at("2026-03-01 12:00:00"));
    EXPECT_EQ(stored.note, "Early start");
    EXPECT_EQ(stored.updated_by, "sue");
    const auto events = trail("shift", "SHF-1");
    // The single row describes the move, so the changed start time is found on the shift but not
    // in its trail.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].action, "Shift moved to Confirmed");
    EXPECT_EQ(events[0].old_value, "Scheduled");
    EXPECT_EQ(events[0].note, "Early start");

    // The move's rules apply to the edited times: checking in against the new start.
    expect_edit_refused("SHF-1", {.start_at = at("2026-03-02 12:00:00"), .status = "Checked In"},
                        Refusal::Conflict, "Check-in opens 120 minutes before the shift begins",
                        "2026-03-02 09:59:59");
}

TEST_P(RosterMoves, ACommandEditListsItsChangesInFieldOrder) {
    add_shift("SHF-1", "amy", kStart, kEnd);
    // The site and the status are sent with the values they already have. An equal status is no
    // move, so the edit takes the path that lists changes, and neither field appears in the list.
    edit("SHF-1",
         {.username = "sue",
          .site = "North Gate",
          .shift_role = "Lead",
          .start_at = at("2026-03-02 09:00:00"),
          .end_at = at("2026-03-02 17:00:00"),
          .status = "Scheduled",
          .replacement_for = "bob"},
         "2026-03-01 12:00:00");
    const Shift stored = shift("SHF-1");
    EXPECT_EQ(stored.username, "sue");
    EXPECT_EQ(stored.shift_role, "Lead");
    EXPECT_EQ(stored.replacement_for, "bob");
    EXPECT_EQ(stored.updated_by, "sue");
    const auto events = trail("shift", "SHF-1");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].action, "Command updated shift");
    // The row covers several fields at once, so its field stays empty and the changes are spelled
    // out in the note.
    EXPECT_EQ(events[0].field, "");
    // An empty old value leaves nothing between the colon and the arrow, hence the two blanks
    // after "replacement_for:".
    EXPECT_EQ(events[0].note,
              "username: amy \u2192 sue; shift_role: Security Officer \u2192 Lead; "
              "start_at: 2026-03-02 08:00:00 \u2192 2026-03-02 09:00:00; "
              "end_at: 2026-03-02 16:00:00 \u2192 2026-03-02 17:00:00; "
              "replacement_for:  \u2192 bob");

    // Nothing changed: the note, as given, is the audit note; the stored one is trimmed.
    edit("SHF-1", {.site = "North Gate", .note = "  Call ahead "}, "2026-03-01 12:00:00");
    EXPECT_EQ(shift("SHF-1").note, "Call ahead");
    EXPECT_EQ(trail("shift", "SHF-1").at(1).note, "  Call ahead ");
    edit("SHF-1", {}, "2026-03-01 12:00:00");
    EXPECT_EQ(shift("SHF-1").note, "Call ahead");
    EXPECT_EQ(trail("shift", "SHF-1").at(2).note, "");
    // An empty note that is sent clears the stored one. In a plain status move a blank note keeps
    // it instead.
    edit("SHF-1", {.note = ""}, "2026-03-01 12:00:00");
    EXPECT_EQ(shift("SHF-1").note, "");

    // The shift's own view lists its rows newest first.
    std::vector<AuditEvent> oldest_first = trail("shift", "SHF-1");
    Session s = session();
    const std::vector<AuditEvent> newest_first = audit_events(s, "SHF-1");
    // Four edits give four rows: an edit that changes nothing is still audited.
    ASSERT_EQ(newest_first.size(), 4u);
    std::reverse(oldest_first.begin(), oldest_first.end());
    for (std::size_t i = 0; i < newest_first.size(); ++i)
        EXPECT_EQ(newest_first[i].id, oldest_first[i].id);
}

TEST_P(RosterMoves, ACommandEditTakesAPostsOwnName) {
    add_shift("SHF-1", "amy", kStart, kEnd, "Scheduled", "", "Lobby");
    // The edit sends both an id and a different name. The post's own name, "Main Gate", is what
    // gets stored, while the audit note lists the name as it was sent.
    edit("SHF-1", {.post_id = "POST-1", .post_name = "Side Door"}, "2026-03-01 12:00:00");
    EXPECT_EQ(shift("SHF-1").post_id, "POST-1");
    EXPECT_EQ(shift("SHF-1").post_name, "Main Gate");
    EXPECT_EQ(trail("shift", "SHF-1").at(0).note,
              "post_id:  \u2192 POST-1; post_name: Lobby \u2192 Side Door");

    // An empty post id keeps the name unless one is sent.
    edit("SHF-1", {.post_id = ""}, "2026-03-01 12:00:00");
    EXPECT_EQ(shift("SHF-1").post_id, "");
    EXPECT_EQ(shift("SHF-1").post_name, "Main Gate");
    // With no post set, the name is free text and is stored as sent.
    edit("SHF-1", {.post_name = "Annex"}, "2026-03-01 12:00:00");
    EXPECT_EQ(shift("SHF-1").post_name, "Annex");
    // A post already set keeps giving its name.
    edit("SHF-1", {.post_id = "POST-1"}, "2026-03-01 12:00:00");
    edit("SHF-1", {.post_name = "Other"}, "2026-03-01 12:00:00");
    EXPECT_EQ(shift("SHF-1").post_name, "Main Gate");
}

TEST_P(RosterMoves, ACommandEditIsRefusedByItsChecksAndChangesNothing) {
    // SHF-1 holds a post, so that the site and post rules have something to clash with, and SHF-2
    // leaves a gap from 16:00 to 18:00 for the overlap case to close.
    add_shift("SHF-1", "amy", kStart, kEnd, "Scheduled", "POST-1", "Main Gate");
    add_shift("SHF-2", "amy", "2026-03-02 18:00:00", "2026-03-02 22:00:00");
    add_shift("SHF-IN", "max", kStart, kEnd, "Checked In");
    add_shift("SHF-DONE", "amy", "2026-03-01 08:00:00", "2026-03-01 16:00:00", "Completed");

    // Only one end of the range is sent, so it is checked against the other as stored. An end
    // equal to the start of 08:00 is refused as well, so a shift cannot have zero length.
    expect_edit_refused("SHF-1", {.end_at = at("2026-03-02 08:00:00")}, Refusal::Invalid,
                        "Shift end must be after shift start");
    expect_edit_refused("SHF-1", {.start_at = at("2026-03-02 17:00:00")}, Refusal::Invalid,
                        "Shift end must be after shift start");
    expect_edit_refused("SHF-IN", {.username = "sue"}, Refusal::Conflict,
                        "A checked-in shift cannot be reassigned; check the officer out first");
    expect_edit_refused("SHF-1", {.username = "ivy"}, Refusal::Invalid,
                        "Officer does not exist or is inactive: ivy");
    expect_edit_refused("SHF-1", {.username = "dan"}, Refusal::Invalid,
                        "dan does not have a field-assignment role");
    // Clearing the post in the same edit keeps the post's site rule out of the way, so the refusal
    // is about the site alone.
    expect_edit_refused("SHF-1", {.site = "Old Depot", .post_id = ""}, Refusal::Invalid,
                        "Active site not found: Old Depot");
    expect_edit_refused("SHF-1", {.site = "South Yard"}, Refusal::Invalid,
                        "The selected post belongs to a different site");
    expect_edit_refused("SHF-1", {.post_id = "POST-3"}, Refusal::Invalid,
                        "Active post not found: POST-3");
    // Moving the end from 16:00 to 18:30 reaches into SHF-2, which starts at 18:00. SHF-2 has no
    // post, and the message says so in brackets.
    expect_edit_refused("SHF-1", {.end_at = at("2026-03-02 18:30:00")}, Refusal::Conflict,
                        "amy already has overlapping assignment SHF-2 (Unassigned post).");
    // A role change that would be fine by itself goes along with the bad status: when the move is
    // refused, the whole edit is refused.
    expect_edit_refused("SHF-1", {.shift_role = "Lead", .status = "Completed"}, Refusal::Conflict,
                        "Cannot move shift from Scheduled to Completed");
    expect_edit_refused("SHF-1", {.shift_role = "Lead", .status = "Call-Off"}, Refusal::Invalid,
                        "A call-off reason is required");

    // Its own old range never conflicts; a checked-in shift keeps its officer.
    edit("SHF-1", {.start_at = at("2026-03-02 07:00:00"), .end_at = at("2026-03-02 15:00:00")},
         "2026-03-01 12:00:00");
    // Sending the officer the shift already has is no reassignment, so a checked-in shift accepts
    // it together with a later end.
    edit("SHF-IN", {.username = "max", .end_at = at("2026-03-02 17:00:00")}, "2026-03-02 09:00:00");
    // A shift in an end state is not checked for overlap, also when moved onto another.
    edit("SHF-DONE", {.start_at = at("2026-03-02 18:00:00"), .end_at = at("2026-03-02 20:00:00")},
         "2026-03-02 09:00:00");
    // The new range of 18:00 to 20:00 lies within amy's SHF-2, yet it is stored because SHF-DONE
    // is Completed.
    EXPECT_EQ(shift("SHF-DONE").start_at, at("2026-03-02 18:00:00"));
}

// The tests above take the backend as their parameter and have nothing to run with until they are
// instantiated here.
TESKAR_ON_BOTH_BACKENDS(Backends, RosterMoves);

}  // namespace
}  // namespace teskar::test
