// Escalation settings and the stored escalation refresh, on a real SQLite file and on the
// test PostgreSQL server, at set moments.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/db/condition.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "app/services/audit.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"
#include "app/services/dispatch/escalation_refresh.hpp"
#include "app/services/dispatch/escalation_settings.hpp"
#include "app/services/dispatch/order_states.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"
#include "support/session_waits.hpp"

namespace teskar::test {
namespace {

using namespace api;
using namespace api::dispatch;
using db::Session;

// Stores orders and settings rows, runs the escalation pass at chosen moments and reads back the
// levels, reasons, times and audit events it left. No clock is involved: each moment is passed in,
// counted in minutes from one fixed start. The fixture's helpers open a session of their own and
// the writing ones commit it, so a test sees through them what was committed and not what its own
// open session still holds. Tests that are about commits, rollback or two sessions at once open
// their sessions themselves, and there the order of commits matters.
DateTime at(const char* text) { return *parse_datetime(text); }
DateTime minutes_after(DateTime start, double minutes) { return start.plus_seconds(minutes * 60); }

const DateTime kT0 = at("2026-03-02 08:00:00");

// The audit text of an untouched default row. It is compared character by character, so the order
// of the keys and the "2.0" count as well.
const char* const kDefaultSettingsText =
    "{'enabled': True, 'watch_percent': 80, 'critical_multiplier': 2.0, 'thresholds': "
    "{'Routine': {'acknowledge': 10, 'en_route': 15, 'on_scene': 20, 'on_scene_duration': 90}, "
    "'Priority': {'acknowledge': 5, 'en_route': 10, 'on_scene': 15, 'on_scene_duration': 60}, "
    "'Urgent': {'acknowledge': 3, 'en_route': 5, 'on_scene': 10, 'on_scene_duration': 45}, "
    "'Emergency': {'acknowledge': 1, 'en_route': 3, 'on_scene': 5, 'on_scene_duration': 30}}}";

class DispatchEscalationStore : public BackendDatabaseTest<Schema::AllTables> {
  protected:
    Session session() { return Session(database_->engine()); }

    // `stored_level` puts a level on the row that no pass has set, so the order starts with that
    // level and an empty audit trail.
    void add_order(const std::string& id, const std::string& status = "New",
                   const std::string& priority = "Routine", DateTime created = kT0,
                   const std::string& stored_level = "None") {
        Session s = session();
        DispatchOrder order{.dispatch_id = id,
                            .created_at = created,
                            .priority = priority,
                            .site = "North Gate",
                            .title = "Check the gate",
                            .assigned_to = "amy",
                            .created_by = "dan",
                            .status = status,
                            .escalation_level = stored_level};
        s.add(order);
        s.commit();
    }
    DispatchOrder order(const std::string& id) {
        Session s = session();
        return s.get<DispatchOrder>(id).value();
    }
    // Changes an order as the update and acknowledgement routes would.
    template <class Change>
    void change_order(const std::string& id, Change change) {
        // The row is read, changed and committed in one session; an unknown id throws at value().
        Session s = session();
        DispatchOrder row = s.get<DispatchOrder>(id).value();
        change(row);
        s.update(row);
        s.commit();
    }
    // Fills all three acknowledgement fields, so that expect_not_acknowledged can tell that a pass
    // has cleared each of them.
    void acknowledge(const std::string& id, DateTime when) {
        change_order(id, [&](DispatchOrder& row) {
            row.escalation_acknowledged_at = when;
            row.escalation_acknowledged_by = "dan";
            row.escalation_acknowledgement_note = "Calling the officer";
        });
    }
    // Returns how many orders the pass changed, after committing them; 0 means that no level had
    // to move.
    int refresh(DateTime now, std::string_view actor = kSystemTimerActor) {
        Session s = session();
        const int changed = refresh_dispatch_escalations(s, now, actor);
        s.commit();
        return changed;
    }
    std::vector<AuditEvent> trail(const std::string& entity_type, const std::string& id) {
        Session s = session();
        return audit_trail(s, entity_type, id, AuditOrder::OldestFirst);
    }
    std::optional<DispatchEscalationSettings> stored_settings() {
        Session s = session();
        return s.get<DispatchEscalationSettings>(1);
    }
    // Writes the row as given, without the repairs that get_escalation_settings makes, which lets
    // a test store values that are out of range.
    void store_settings(DispatchEscalationSettings row) {
        Session s = session();
        if (s.get<DispatchEscalationSettings>(1))
            s.update(row);
        else
            s.add(row);
        s.commit();
    }
};

void expect_not_acknowledged(const DispatchOrder& row) {
    EXPECT_FALSE(row.escalation_acknowledged_at);
    EXPECT_EQ(row.escalation_acknowledged_by, "");
    EXPECT_EQ(row.escalation_acknowledgement_note, "");
}

TEST_P(DispatchEscalationStore, AMissingSettingsRowIsAddedWithDefaultsOnlyByTheCommit) {
    {
        // The session ends without a commit, so the row it answered with must not be found
        // afterwards.
        Session s = session();
        const DispatchEscalationSettings row = get_escalation_settings(s, kT0);
        EXPECT_TRUE(row.enabled);
        EXPECT_EQ(row.watch_percent, 80);
        EXPECT_EQ(row.critical_multiplier, 2.0);
        EXPECT_EQ(row.thresholds, default_thresholds());
        EXPECT_EQ(row.updated_by, "System");
    }  // no commit
    EXPECT_FALSE(stored_settings());

    Session s = session();
    get_escalation_settings(s, kT0);
    s.commit();
    const auto stored = stored_settings();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->id, 1);
    EXPECT_TRUE(stored->enabled);
    EXPECT_EQ(stored->watch_percent, 80);
    EXPECT_EQ(stored->critical_multiplier, 2.0);
    // Comparing the dumps also checks the order of the keys, which the audit texts depend on.
    EXPECT_EQ(stored->thresholds.dump(), default_thresholds().dump());
    EXPECT_EQ(stored->updated_by, "System");
}

TEST_P(DispatchEscalationStore, RepairsAreStoredByTheNextCommitAndASoundRowIsOnlyRead) {
    // Each kind of repair is needed here: a share and a multiplier of 0 become the defaults 80 and
    // 2.0, an acknowledge limit of 0 becomes 1, the unknown priority is dropped and the missing
    // limits are filled in.
    store_settings({.watch_percent = 0,
                    .critical_multiplier = 0.0,
                    .thresholds = Json::parse(R"({"Urgent": {"acknowledge": 0}, "Bogus": {}})"),
                    .updated_by = "ann"});
    {
        Session s = session();
        const DispatchEscalationSettings row = get_escalation_settings(s, kT0);
        EXPECT_EQ(row.watch_percent, 80);
        EXPECT_EQ(row.critical_multiplier, 2.0);
        EXPECT_EQ(row.thresholds["Urgent"]["acknowledge"], 1);
        EXPECT_EQ(row.thresholds["Routine"]["acknowledge"], 10);
    }  // a read that is not committed keeps nothing
    EXPECT_EQ(stored_settings()->watch_percent, 0);

    {
        Session s = session();
        get_escalation_settings(s, kT0);
        s.commit();
    }
    const auto repaired = stored_settings().value();
    EXPECT_EQ(repaired.watch_percent, 80);
    EXPECT_EQ(repaired.critical_multiplier, 2.0);
    Json expected = default_thresholds();
    expected["Urgent"]["acknowledge"] = 1;
    EXPECT_EQ(repaired.thresholds.dump(), expected.dump());
    // A repair is not an edit, so the name of the last editor stays.
    EXPECT_EQ(repaired.updated_by, "ann");

    // Out-of-range values are clamped.
    DispatchEscalationSettings odd = repaired;
    // Unlike 0, which is replaced by the default, these values move to the nearest bound: 150
    // becomes 99 and 1.0 becomes 1.1.
    odd.watch_percent = 150;
    odd.critical_multiplier = 1.0;
    store_settings(odd);
    {
        Session s = session();
        get_escalation_settings(s, kT0);
        s.commit();
    }
    EXPECT_EQ(stored_settings()->watch_percent, 99);
    EXPECT_DOUBLE_EQ(stored_settings()->critical_multiplier, 1.1);

    Session s = session();
    // The mark is taken before and after the read in the same session; if it stays the same,
    // reading a sound row wrote nothing.
    const std::string before = write_mark(s);
    get_escalation_settings(s, kT0);
    EXPECT_EQ(write_mark(s), before);
}

TEST_P(DispatchEscalationStore, OneOrdersLevelThroughItsLife) {
    add_order("DSP-1");
    add_order("DSP-DONE", "Completed", "Routine", kT0, "Overdue");

    // Routine allows 10 minutes to acknowledge and Watch begins at 80 % of that, so 7.9 minutes is
    // still None and exactly 8 is Watch.
    EXPECT_EQ(refresh(minutes_after(kT0, 7.9)), 0);
    EXPECT_EQ(refresh(minutes_after(kT0, 8)), 1);
    DispatchOrder row = order("DSP-1");
    EXPECT_EQ(row.escalation_level, "Watch");
    EXPECT_EQ(row.escalation_reason, "Acknowledgement overdue");
    // Watch is only a warning: `escalated_at` is set from Overdue on.
    EXPECT_FALSE(row.escalated_at);

    // Acknowledged while at Watch, to show that the step up to Overdue clears it and asks for a
    // new acknowledgement.
    acknowledge("DSP-1", minutes_after(kT0, 9));
    const DateTime overdue_at = minutes_after(kT0, 10);
    EXPECT_EQ(refresh(overdue_at), 1);
    row = order("DSP-1");
    EXPECT_EQ(row.escalation_level, "Overdue");
    EXPECT_EQ(row.escalated_at, overdue_at);
    expect_not_acknowledged(row);

    acknowledge("DSP-1", minutes_after(kT0, 11));
    // Critical begins at the limit times the multiplier, 10 x 2.0 = 20 minutes after creation.
    EXPECT_EQ(refresh(minutes_after(kT0, 20)), 1);
    row = order("DSP-1");
    EXPECT_EQ(row.escalation_level, "Critical");
    EXPECT_EQ(row.escalated_at, overdue_at);  // Overdue to Critical keeps the first time
    expect_not_acknowledged(row);

    // A second pass at the same moment changes nothing and writes nothing.
    {
        Session s = session();
        const std::string before = write_mark(s);
        EXPECT_EQ(refresh_dispatch_escalations(s, minutes_after(kT0, 20)), 0);
        EXPECT_EQ(write_mark(s), before);
        if (GetParam() == Backend::Postgresql) {
            EXPECT_EQ(before, "none");
        }
    }

    // A new stage: the reason changes, so Overdue there is a new escalation.
    const DateTime acknowledged = minutes_after(kT0, 21);
    change_order("DSP-1", [&](DispatchOrder& r) {
        r.status = "Acknowledged";
        r.acknowledged_at = acknowledged;
    });
    acknowledge("DSP-1", minutes_after(kT0, 22));
    // The timer now runs from the acknowledgement at minute 21, and Routine allows 15 minutes to
    // be en route, so Overdue begins at minute 36. The level falls from Critical to Overdue, yet
    // `escalated_at` is set anew and the acknowledgement is cleared, because the reason is another
    // one.
    const DateTime second_overdue = minutes_after(acknowledged, 15);
    EXPECT_EQ(refresh(second_overdue), 1);
    row = order("DSP-1");
    EXPECT_EQ(row.escalation_level, "Overdue");
    EXPECT_EQ(row.escalation_reason, "En-route update overdue");
    EXPECT_EQ(row.escalated_at, second_overdue);
    expect_not_acknowledged(row);

    const DateTime en_route = minutes_after(kT0, 40);
    change_order("DSP-1", [&](DispatchOrder& r) {
        r.status = "En Route";
        r.en_route_at = en_route;
    });
    // Routine allows 20 minutes to arrive, so Watch begins 16 minutes after the en-route time.
    // Falling from Overdue to Watch also clears `escalated_at`.
    EXPECT_EQ(refresh(minutes_after(en_route, 16)), 1);
    row = order("DSP-1");
    EXPECT_EQ(row.escalation_level, "Watch");
    EXPECT_EQ(row.escalation_reason, "Arrival / on-scene update overdue");
    EXPECT_FALSE(row.escalated_at);

    // Finished orders keep their last stored level for good.
    change_order("DSP-1", [&](DispatchOrder& r) { r.status = "Completed"; });
    EXPECT_EQ(refresh(minutes_after(kT0, 600)), 0);
    EXPECT_EQ(order("DSP-1").escalation_level, "Watch");
    EXPECT_EQ(order("DSP-DONE").escalation_level, "Overdue");
    {
        Session s = session();
        // The state is worked out from the row's status and not from its stored level, so a
        // completed order that is stored as Overdue still answers None.
        const OrderState done = order_state(s, order("DSP-DONE"), minutes_after(kT0, 600));
        EXPECT_EQ(done.level, "None");
        EXPECT_EQ(escalation_state(done).timer, "Not active");
        EXPECT_TRUE(done.allowed_next_statuses.empty());
    }

    const std::vector<AuditEvent> events = trail("dispatch", "DSP-1");
    // One event for each of the five passes that returned 1; the passes that returned 0 left none.
    ASSERT_EQ(events.size(), 5u);
    const std::vector<std::array<std::string, 3>> expected{
        {"None", "Watch", "Acknowledgement overdue"},
        {"Watch", "Overdue", "Acknowledgement overdue"},
        {"Overdue", "Critical", "Acknowledgement overdue"},
        {"Critical", "Overdue", "En-route update overdue"},
        {"Overdue", "Watch", "Arrival / on-scene update overdue"},
    };
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].action, "Dispatch escalation changed");
        EXPECT_EQ(events[i].actor, "System timer");
        EXPECT_EQ(events[i].field, "escalation_level");
        EXPECT_EQ(events[i].old_value, expected[i][0]);
        EXPECT_EQ(events[i].new_value, expected[i][1]);
        EXPECT_EQ(events[i].note, expected[i][2]);
    }
    EXPECT_TRUE(trail("dispatch", "DSP-DONE").empty());
}

TEST_P(DispatchEscalationStore, AStoredWatchPercentOfZeroActsAsEighty) {
    // Taken literally, a share of 0 would put an order on Watch as soon as it is created. The pass
    // must read it as 80, which gives 8 minutes for Routine.
    store_settings({.watch_percent = 0, .thresholds = default_thresholds()});
    add_order("DSP-1");
    EXPECT_EQ(refresh(minutes_after(kT0, 7.9)), 0);
    EXPECT_EQ(refresh(minutes_after(kT0, 8)), 1);
    EXPECT_EQ(order("DSP-1").escalation_level, "Watch");
}

TEST_P(DispatchEscalationStore, TurningEscalationOffReturnsActiveOrdersToNoneUnderTheEditor) {
    add_order("DSP-1");
    add_order("DSP-2", "New", "Emergency");
    add_order("DSP-3", "Cancelled", "Routine", kT0, "Critical");
    const DateTime later = minutes_after(kT0, 12);
    // At 12 minutes DSP-1 is past its limit of 10 but short of 20, so Overdue. DSP-2, an Emergency
    // with a limit of 1, is past 2 and so Critical. The cancelled DSP-3 is passed over, which
    // leaves two changes.
    EXPECT_EQ(refresh(later), 2);
    acknowledge("DSP-1", later);

    Session s = session();
    // The update runs a pass in the same session, so the new settings and the levels that follow
    // from them are committed together, and the level changes carry the editor's name instead of
    // the timer's.
    const DispatchEscalationSettings answer =
        update_escalation_settings(s,
                                   {.enabled = false,
                                    .watch_percent = 80,
                                    .critical_multiplier = 2.0,
                                    .thresholds = default_thresholds()},
                                   "mia", later);
    s.commit();
    EXPECT_FALSE(answer.enabled);
    for (const char* id : {"DSP-1", "DSP-2"}) {
        SCOPED_TRACE(id);
        const DispatchOrder row = order(id);
        EXPECT_EQ(row.escalation_level, "None");
        EXPECT_EQ(row.escalation_reason, "");
        EXPECT_FALSE(row.escalated_at);
        expect_not_acknowledged(row);
        const std::vector<AuditEvent> events = trail("dispatch", id);
        // The first event is the timer's raise, the second the return to None.
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[1].actor, "mia");
        EXPECT_EQ(events[1].new_value, "None");
        EXPECT_EQ(events[1].note, "");
    }
    EXPECT_EQ(order("DSP-3").escalation_level, "Critical");
    {
        Session reader = session();
        EXPECT_EQ(escalation_state(order_state(reader, order("DSP-1"), later)).timer, "Disabled");
    }

    // Turned on again, the next pass raises levels from the elapsed times.
    Session again = session();
    // No separate refresh follows: the levels checked below come from the pass inside this update.
    // The empty thresholds are filled with the defaults, so the levels are those of the first pass
    // again.
    update_escalation_settings(again,
                               {.enabled = true,
                                .watch_percent = 80,
                                .critical_multiplier = 2.0,
                                .thresholds = Json::object()},
                               "mia", later);
    again.commit();
    EXPECT_EQ(order("DSP-1").escalation_level, "Overdue");
    EXPECT_EQ(order("DSP-2").escalation_level, "Critical");
}

TEST_P(DispatchEscalationStore, SettingsUpdatesAreNormalisedAuditedAndAnswerTheStoredRow) {
    {
        // Stores the default row first, so that the audited old value is the default text.
        Session s = session();
        get_escalation_settings(s, kT0);
        s.commit();
    }
    // Only one priority is sent, with its keys in the opposite order to the defaults. The stored
    // row gets the missing limits and the default order, while the audit event keeps what was
    // sent.
    const Json sent = Json::parse(R"({"Urgent": {"en_route": 4, "acknowledge": 2}})");
    Session s = session();
    const DispatchEscalationSettings answer = update_escalation_settings(
        s, {.enabled = true, .watch_percent = 0, .critical_multiplier = 1.5, .thresholds = sent},
        "mia", kT0);
    s.commit();

    EXPECT_EQ(answer.watch_percent, 80);  // 0 is stored as 80 by the refresh's read
    EXPECT_EQ(answer.critical_multiplier, 1.5);
    EXPECT_EQ(answer.updated_by, "mia");
    Json expected = default_thresholds();
    expected["Urgent"]["acknowledge"] = 2;
    expected["Urgent"]["en_route"] = 4;
    EXPECT_EQ(answer.thresholds.dump(), expected.dump());

    const auto stored = stored_settings().value();
    EXPECT_EQ(stored.watch_percent, 80);
    EXPECT_EQ(stored.critical_multiplier, 1.5);
    EXPECT_EQ(stored.thresholds.dump(), expected.dump());
    EXPECT_EQ(stored.updated_by, "mia");

    const std::vector<AuditEvent> events = trail("dispatch_settings", "1");
    // Filling in the limits and turning 0 into 80 add no event of their own.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].action, "Escalation settings updated");
    EXPECT_EQ(events[0].actor, "mia");
    EXPECT_EQ(events[0].field, "");
    EXPECT_EQ(events[0].old_value, kDefaultSettingsText);
    // The text shows the request before any repair: a share of 0 and just the two limits that were
    // sent.
    EXPECT_EQ(events[0].new_value,
              "{'enabled': True, 'watch_percent': 0, 'critical_multiplier': 1.5, 'thresholds': "
              "{'Urgent': {'en_route': 4, 'acknowledge': 2}}}");
}

TEST(DispatchEscalationText, TextsAreWrittenAsPythonLiterals) {
    // Covers the quoting rules: a key with a single quote is put in double quotes, a key with a
    // double quote stays in single ones, a backslash is doubled, and 10.0 keeps its decimal.
    EXPECT_EQ(escalation_settings_text(false, 95, 10.0,
                                       Json::parse(R"({"it's": {"a\\b": 3}, "x\"y": {}})")),
              "{'enabled': False, 'watch_percent': 95, 'critical_multiplier': 10.0, "
              "'thresholds': {\"it's\": {'a\\\\b': 3}, 'x\"y': {}}}");
}

// Two requests reading the settings for the first time at once both succeed; on
// PostgreSQL the second is held until the first commits and then reads its row.
TEST_P(DispatchEscalationStore, TwoFirstReadsAtOnceBothSucceed) {
    Session first = session();
    // Left uncommitted on purpose, so that the second session starts while the new row is still
    // pending.
    get_escalation_settings(first, kT0);
    auto second = std::async(std::launch::async, [&] {
        Session s = session();
        const DispatchEscalationSettings row = get_escalation_settings(s, minutes_after(kT0, 1));
        s.commit();
        return row;
    });
    if (GetParam() == Backend::Postgresql) {
        // Without this wait the commit could come before the second session has begun to read, and
        // the two would not overlap.
        EXPECT_TRUE(wait_for_blocked_session(database_->engine()));
    }
    // Must come before second.get(): on PostgreSQL the other session is waiting for this commit,
    // so asking for its result first would hang.
    first.commit();
    const DispatchEscalationSettings row = second.get();
    EXPECT_EQ(row.id, 1);
    EXPECT_EQ(row.thresholds.dump(), default_thresholds().dump());
    Session s = session();
    // The second session used the row of the first and did not add another.
    EXPECT_EQ(s.query<DispatchEscalationSettings>().count(), 1);
}

// Two passes that would make the same change at once: the second waits for the first
// and then finds nothing left to do, so the change is audited once.
TEST(DispatchEscalationPostgresql, SimultaneousRefreshesAuditAChangeOnce) {
    TESKAR_REQUIRE_BACKEND(Backend::Postgresql);
    TestDatabase database(Backend::Postgresql, Schema::AllTables);
    {
        Session s(database.engine());
        // The settings row is stored beforehand, so that the two passes meet over the order and
        // not over adding the defaults.
        get_escalation_settings(s, kT0);
        DispatchOrder order{.dispatch_id = "DSP-1",
                            .created_at = kT0,
                            .site = "North Gate",
                            .title = "Gate",
                            .assigned_to = "amy",
                            .created_by = "dan"};
        s.add(order);
        s.commit();
    }
    const DateTime now = minutes_after(kT0, 10);
    Session first(database.engine());
    // The change to Overdue, due at 10 minutes, is made but stays uncommitted until the second
    // pass is seen waiting for it.
    EXPECT_EQ(refresh_dispatch_escalations(first, now), 1);
    auto second = std::async(std::launch::async, [&] {
        Session s(database.engine());
        const int changed = refresh_dispatch_escalations(s, now);
        s.commit();
        return changed;
    });
    EXPECT_TRUE(wait_for_blocked_session(database.engine()));
    first.commit();
    // Once released, the second pass must judge the order by its committed level. If it still went
    // by the None from before the wait, it would return 1 and audit the same change twice.
    EXPECT_EQ(second.get(), 0);
    Session s(database.engine());
    EXPECT_EQ(audit_trail(s, "dispatch", "DSP-1", AuditOrder::OldestFirst).size(), 1u);
    EXPECT_EQ(s.get<DispatchOrder>("DSP-1")->escalation_level, "Overdue");
}

// Runs the tests of the fixture once for each backend; the plain TEST cases above do not depend on
// it.
TESKAR_ON_BOTH_BACKENDS(Backends, DispatchEscalationStore);

}  // namespace
}  // namespace teskar::test
