// Assignment checks and the officer-status synchronisation that follows dispatch
// orders, with real rows on SQLite and PostgreSQL.
#include <gtest/gtest.h>

#include "app/services/dispatch/assignment_checks.hpp"
#include "app/services/dispatch/officer_sync.hpp"
#include "support/backend_fixtures.hpp"
#include "support/roster_fixture.hpp"

namespace teskar::test {
namespace {

using namespace api;
using namespace api::dispatch;
using db::Session;
using Strings = std::vector<std::string>;

const char* const kNow = "2026-03-02 12:00:00";

struct ShiftRow {
    std::string id;
    const char* start;
    const char* end;
    std::string status;
};

class DispatchAssignment : public RosterStore {
  protected:
    // An order of amy's at North Gate; `location` empty shows the title as the post.
    void add_order_of(const std::string& id, const std::string& status, const char* created,
                      const std::string& location = "", const std::string& assignee = "amy") {
        Session s = session();
        DispatchOrder order{.dispatch_id = id,
                            .created_at = at(created),
                            .site = "North Gate",
                            .location_area = location,
                            .title = "Title of " + id,
                            .assigned_to = assignee,
                            .created_by = "dan",
                            .status = status};
        s.add(order);
        s.commit();
    }
    void set_status(const std::string& id, const std::string& status) {
        Session s = session();
        DispatchOrder order = s.get<DispatchOrder>(id).value();
        order.status = status;
        s.update(order);
        s.commit();
    }
    DispatchOrder order(const std::string& id) {
        Session s = session();
        return s.get<DispatchOrder>(id).value();
    }
    OfficerStatus sync(const std::string& id, const char* now = kNow) {
        Session s = session();
        OfficerStatus row = sync_officer_from_dispatch(s, order(id), "dan", at(now));
        s.commit();
        return row;
    }
    void release(const std::string& username, const std::string& id) {
        Session s = session();
        release_old_assignee(s, username, id, "sue");
        s.commit();
    }
    Strings issues(const std::string& username, const std::string& excluded,
                   const char* now = kNow) {
        Session s = session();
        return assignment_issues(s, username, excluded, at(now));
    }
    // The officer's trail as "action: old -> new (note)".
    Strings officer_trail(const std::string& username) {
        Strings lines;
        for (const AuditEvent& event : trail(audit_entity::kOfficerStatus, username))
            lines.push_back(event.action + ": " + event.old_value + " -> " + event.new_value +
                            " (" + event.note + ")" + " by " + event.actor);
        return lines;
    }
    void clear_officer_and_shifts(const std::string& username) {
        Session s = session();
        s.query<OfficerStatus>().where(db::eq(&OfficerStatus::username, username)).remove_all();
        s.query<Shift>().where(db::eq(&Shift::username, username)).remove_all();
        s.commit();
    }
};

TEST_P(DispatchAssignment, IssuesFollowTheOfficerRowAndTheCurrentShift) {
    add_order_of("DSP-ACTIVE", "Acknowledged", "2026-03-02 11:00:00");
    add_order_of("DSP-DONE", "Completed", "2026-03-02 10:00:00");
    struct Case {
        std::string name;
        std::optional<std::string> status;  // no officer row without one
        std::string current;
        std::string excluded;
        std::vector<ShiftRow> shifts;
        Strings expected;
    };
    const ShiftRow scheduled_now{"SHF-NOW", "2026-03-02 08:00:00", "2026-03-02 16:00:00",
                                 "Scheduled"};
    const std::vector<Case> cases = {
        {"no row", std::nullopt, "", "", {}, {}},
        {"no row, order given", std::nullopt, "", "DSP-ACTIVE", {}, {}},
        {"available", "Available", "", "", {}, {}},
        {"free text status", "Training", "", "", {}, {}},
        {"available pointing at an active order",
         "Available",
         "DSP-ACTIVE",
         "",
         {},
         {"Officer has active dispatch DSP-ACTIVE"}},
        {"unavailable", "Unavailable", "", "", {}, {"Officer status is Unavailable"}},
        {"on break", "On Break", "", "DSP-ACTIVE", {}, {"Officer status is On Break"}},
        {"off duty on an active order",
         "Off Duty",
         "DSP-ACTIVE",
         "",
         {},
         {"Officer status is Off Duty", "Officer has active dispatch DSP-ACTIVE"}},
        {"assigned to another active order",
         "Assigned",
         "DSP-ACTIVE",
         "DSP-OTHER",
         {},
         {"Officer is already assigned to DSP-ACTIVE", "Officer has active dispatch DSP-ACTIVE"}},
        {"assigned to a finished order",
         "Assigned",
         "DSP-DONE",
         "",
         {},
         {"Officer is already assigned to DSP-DONE"}},
        {"assigned to a deleted order",
         "Assigned",
         "DSP-GONE",
         "",
         {},
         {"Officer is already assigned to DSP-GONE"}},
        {"assigned to the examined order", "Assigned", "DSP-ACTIVE", "DSP-ACTIVE", {}, {}},
        {"assigned to nothing, no order given",
         "Assigned",
         "",
         "",
         {},
         {"Officer status is Assigned"}},
        {"assigned to nothing, order given", "Assigned", "", "DSP-ACTIVE", {}, {}},
        {"en route on the examined order",
         "En Route",
         "DSP-ACTIVE",
         "DSP-ACTIVE",
         {},
         {"Officer status is En Route"}},
        {"on scene on nothing", "On Scene", "", "", {}, {"Officer status is On Scene"}},
        {"scheduled shift now",
         "Available",
         "",
         "",
         {scheduled_now},
         {"Scheduled shift SHF-NOW is Scheduled, not Checked In"}},
        {"confirmed shift now, no row",
         std::nullopt,
         "",
         "",
         {{"SHF-C", "2026-03-02 11:00:00", "2026-03-02 12:00:00", "Confirmed"}},
         {"Scheduled shift SHF-C is Confirmed, not Checked In"}},
        {"checked in now",
         "Available",
         "",
         "",
         {{"SHF-IN", "2026-03-02 08:00:00", "2026-03-02 16:00:00", "Checked In"}},
         {}},
        {"shift ended a minute ago",
         "Available",
         "",
         "",
         {{"SHF-OLD", "2026-03-02 04:00:00", "2026-03-02 11:59:00", "Scheduled"}},
         {}},
        {"shift starting in a minute",
         "Available",
         "",
         "",
         {{"SHF-SOON", "2026-03-02 12:01:00", "2026-03-02 20:00:00", "Scheduled"}},
         {}},
        {"call-off now",
         "Available",
         "",
         "",
         {{"SHF-OFF", "2026-03-02 08:00:00", "2026-03-02 16:00:00", "Call-Off"}},
         {}},
        {"latest start wins",
         "Available",
         "",
         "",
         {{"SHF-IN", "2026-03-02 06:00:00", "2026-03-02 14:00:00", "Checked In"},
          {"SHF-LATE", "2026-03-02 10:00:00", "2026-03-02 18:00:00", "Scheduled"}},
         {"Scheduled shift SHF-LATE is Scheduled, not Checked In"}},
        {"off duty and a scheduled shift",
         "Off Duty",
         "",
         "",
         {scheduled_now},
         {"Officer status is Off Duty", "Scheduled shift SHF-NOW is Scheduled, not Checked In"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_officer_and_shifts("amy");
        if (c.status) set_officer("amy", *c.status, c.current);
        for (const ShiftRow& shift : c.shifts)
            add_shift(shift.id, "amy", shift.start, shift.end, shift.status);
        EXPECT_EQ(issues("amy", c.excluded), c.expected);
    }
}

TEST_P(DispatchAssignment, AnOrdersAssigneeFollowsItThroughItsLife) {
    add_order_of("DSP-A", "New", "2026-03-02 11:00:00", "Loading dock");
    OfficerStatus row = sync("DSP-A");
    EXPECT_EQ(row.status, "Assigned");
    EXPECT_EQ(row.site, "North Gate");
    EXPECT_EQ(row.post_assignment, "Loading dock");
    EXPECT_EQ(row.current_dispatch_id, "DSP-A");
    EXPECT_EQ(row.note, "Automatically synchronized from dispatch order DSP-A.");
    EXPECT_EQ(officer("amy")->status, "Assigned");

    for (const char* status : {"Acknowledged", "En Route", "On Scene"}) {
        set_status("DSP-A", status);
        sync("DSP-A");
    }
    EXPECT_EQ(officer("amy")->status, "On Scene");

    // A second sync with nothing new stamps the row but writes no audit row.
    const DateTime stamped = officer("amy")->last_updated;
    sync("DSP-A");
    EXPECT_GE(officer("amy")->last_updated, stamped);

    set_status("DSP-A", "Completed");
    row = sync("DSP-A");
    EXPECT_EQ(row.status, "Available");
    EXPECT_EQ(row.site, "");
    EXPECT_EQ(row.post_assignment, "");
    EXPECT_EQ(row.current_dispatch_id, "");
    EXPECT_EQ(row.note, "Dispatch order DSP-A ended; no other active assignments remain.");

    EXPECT_EQ(
        officer_trail("amy"),
        (Strings{"Dispatch synchronization: None / None -> Assigned / DSP-A "
                 "(Automatically synchronized from dispatch order DSP-A.) by dan",
                 "Dispatch synchronization: Assigned / DSP-A -> En Route / DSP-A "
                 "(Automatically synchronized from dispatch order DSP-A.) by dan",
                 "Dispatch synchronization: En Route / DSP-A -> On Scene / DSP-A "
                 "(Automatically synchronized from dispatch order DSP-A.) by dan",
                 "Dispatch synchronization: On Scene / DSP-A -> Available /  "
                 "(Dispatch order DSP-A ended; no other active assignments remain.) by dan"}));
}

TEST_P(DispatchAssignment, AnEndedOrderReturnsTheOfficerToTheirBestRemainingOrder) {
    // Each case with an officer of its own.
    struct Case {
        std::string name;
        std::string officer_name;
        std::vector<std::tuple<std::string, std::string, const char*>> remaining;
        std::string expected_order;
        std::string expected_status;
    };
    const std::vector<Case> cases = {
        {"on scene beats an older new order",
         "amy",
         {{"DSP-OLD-NEW", "New", "2026-03-02 09:00:00"},
          {"DSP-ON-SCENE", "On Scene", "2026-03-02 10:30:00"}},
         "DSP-ON-SCENE",
         "On Scene"},
        {"new and acknowledged rank equal: the older wins",
         "max",
         {{"DSP-ACK", "Acknowledged", "2026-03-02 10:00:00"},
          {"DSP-NEW", "New", "2026-03-02 09:00:00"}},
         "DSP-NEW",
         "Assigned"},
        {"en route beats acknowledged",
         "sue",
         {{"DSP-ACK", "Acknowledged", "2026-03-02 09:00:00"},
          {"DSP-EN-ROUTE", "En Route", "2026-03-02 10:00:00"},
          {"DSP-CLOSED", "Cancelled", "2026-03-02 08:00:00"}},
         "DSP-EN-ROUTE",
         "En Route"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& officer_name = c.officer_name;
        for (const auto& [id, status, created] : c.remaining)
            add_order_of(id + "-" + officer_name, status, created, "", officer_name);
        const std::string ended = "DSP-ENDED-" + officer_name;
        add_order_of(ended, "On Scene", "2026-03-02 11:00:00", "", officer_name);
        sync(ended);
        set_status(ended, "Completed");
        const OfficerStatus row = sync(ended);
        const std::string expected = c.expected_order + "-" + officer_name;
        EXPECT_EQ(row.current_dispatch_id, expected);
        EXPECT_EQ(row.status, c.expected_status);
        EXPECT_EQ(row.post_assignment, "Title of " + expected);
        EXPECT_EQ(row.note, "Automatically synchronized from dispatch order " + expected + ".");
    }
}

TEST_P(DispatchAssignment, AnEndedOrderReturnsTheOfficerToTheCheckedInRosterPost) {
    struct Case {
        std::string name;
        std::string post_name;
        std::string expected_note_post;
    };
    for (const Case& c : std::vector<Case>{{"named post", "Main Gate", "Main Gate"},
                                           {"post without a name", "", "South Yard"}}) {
        SCOPED_TRACE(c.name);
        clear_officer_and_shifts("amy");
        add_shift("SHF-IN", "amy", "2026-03-02 06:00:00", "2026-03-02 14:00:00", "Checked In",
                  c.post_name.empty() ? "" : "POST-2", c.post_name, "South Yard");
        const std::string id = "DSP-" + std::to_string(c.post_name.size());
        add_order_of(id, "Completed", "2026-03-02 11:00:00");
        const OfficerStatus row = sync(id);
        EXPECT_EQ(row.status, "Available");
        EXPECT_EQ(row.site, "South Yard");
        EXPECT_EQ(row.post_assignment, c.post_name);
        EXPECT_EQ(row.current_dispatch_id, "");
        EXPECT_EQ(row.note, "Dispatch order " + id + " ended; returned to roster post " +
                                c.expected_note_post + ".");
    }
}

TEST_P(DispatchAssignment, AChangeOfAnActiveOrderRepointsItsAssignee) {
    add_order_of("DSP-FIRST", "On Scene", "2026-03-02 10:00:00");
    add_order_of("DSP-SECOND", "New", "2026-03-02 11:00:00", "Lobby");
    sync("DSP-FIRST");
    const OfficerStatus row = sync("DSP-SECOND");
    EXPECT_EQ(row.current_dispatch_id, "DSP-SECOND");
    EXPECT_EQ(row.status, "Assigned");
    EXPECT_EQ(row.post_assignment, "Lobby");
}

TEST_P(DispatchAssignment, ReleaseMovesOnlyAnOfficerStillOnTheOrder) {
    add_order_of("DSP-A", "Acknowledged", "2026-03-02 10:00:00");
    add_order_of("DSP-B", "En Route", "2026-03-02 11:00:00", "Car park");
    sync("DSP-A");

    // Still on DSP-A: moves to the remaining order.
    release("amy", "DSP-A");
    OfficerStatus row = *officer("amy");
    EXPECT_EQ(row.status, "En Route");
    EXPECT_EQ(row.current_dispatch_id, "DSP-B");
    EXPECT_EQ(row.post_assignment, "Car park");
    EXPECT_EQ(row.note, "Returned to active dispatch order DSP-B.");

    // Moved on to DSP-B: releasing DSP-A again writes nothing.
    const std::string before = snapshot();
    release("amy", "DSP-A");
    release("", "DSP-A");
    release("max", "DSP-A");  // no status row
    EXPECT_EQ(snapshot(), before);

    // Nothing remains: Available with no site or post, audited even without a change of
    // status.
    set_officer("amy", "Available", "DSP-B");
    set_status("DSP-A", "Cancelled");
    set_status("DSP-B", "Completed");
    release("amy", "DSP-B");
    row = *officer("amy");
    EXPECT_EQ(row.status, "Available");
    EXPECT_EQ(row.site, "");
    EXPECT_EQ(row.post_assignment, "");
    EXPECT_EQ(row.current_dispatch_id, "");
    EXPECT_EQ(row.note, "Released from reassigned dispatch order DSP-B.");

    const Strings lines = officer_trail("amy");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1],
              "Dispatch reassignment synchronization: Assigned -> En Route "
              "(Returned to active dispatch order DSP-B.) by sue");
    EXPECT_EQ(lines[2],
              "Dispatch reassignment synchronization: Available -> Available "
              "(Released from reassigned dispatch order DSP-B.) by sue");
}

TESKAR_ON_BOTH_BACKENDS(Backends, DispatchAssignment);

}  // namespace
}  // namespace teskar::test
