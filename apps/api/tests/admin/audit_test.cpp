// The audit trail in a real SQLite file and on the test PostgreSQL server.
#include "app/services/audit.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "app/datetime.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"

namespace teskar::test {
namespace {

using namespace api;

// Checks that audit rows live and die with the caller's transaction and come back in a fixed
// order. Tests write through one session, either with audit() or with add_event(), and read back
// through stored(), which opens a session of its own and so shows what has been committed rather
// than what the writer still holds. The tests are parameterised by backend, and the engine of
// database_ is the state the sessions share.
class AuditTrail : public BackendDatabaseTest<Schema::AllTables> {
  protected:
    // What another request would read.
    std::vector<AuditEvent> stored(const std::string& entity_id = "DSP-1") {
        db::Session reader(database_->engine());
        return audit_trail(reader, audit_entity::kDispatch, entity_id, AuditOrder::OldestFirst);
    }

    void add_event(const std::string& entity_id, const char* occurred_at,
                   const std::string& action) {
        db::Session session(database_->engine());
        // Builds the row by hand instead of calling audit(), so that the test picks the time. The
        // parse result is dereferenced unchecked, so occurred_at must be valid date text.
        AuditEvent row{.occurred_at = *parse_datetime(occurred_at),
                       .entity_type = std::string(audit_entity::kDispatch),
                       .entity_id = entity_id,
                       .actor = "ann",
                       .action = action};
        session.add(row);
        // Each event gets its own commit, so rows are stored in call order whatever their
        // occurred_at says.
        session.commit();
    }
};

TEST_P(AuditTrail, RowsAreKeptOnlyWithTheCallersCommit) {
    // Lower bound for the time audit() stamps itself, as the caller passes none.
    const DateTime before = utc_now();
    {
        db::Session session(database_->engine());
        audit(session, {.entity_type = std::string(audit_entity::kDispatch),
                        .entity_id = "DSP-1",
                        .actor = "ann",
                        .action = audit_action::dispatch_moved_to("En Route"),
                        .field = "status",
                        .old_value = "Acknowledged",
                        .new_value = "En Route",
                        .note = "On my way"});
        // Another session does not see it before the commit. (SQLite sessions take the
        // write lock at their first statement, so only the server can show this.)
        if (GetParam() == Backend::Postgresql) {
            EXPECT_TRUE(stored().empty());
        }
        session.commit();
    }
    const auto rows = stored();
    // An assertion that ends the test on a wrong count, because rows[0] below would otherwise read
    // past the end.
    ASSERT_EQ(rows.size(), 1u);
    const AuditEvent& event = rows[0];
    EXPECT_GT(event.id, 0);
    EXPECT_EQ(event.entity_type, "dispatch");
    EXPECT_EQ(event.actor, "ann");
    EXPECT_EQ(event.action, "Dispatch moved to En Route");
    EXPECT_EQ(event.field, "status");
    EXPECT_EQ(event.old_value, "Acknowledged");
    EXPECT_EQ(event.new_value, "En Route");
    EXPECT_EQ(event.note, "On my way");
    EXPECT_EQ(event.metadata_json, Json::object());
    // Both bounds are inclusive, since the clock may give the same value twice in a row.
    EXPECT_GE(event.occurred_at, before);
    EXPECT_LE(event.occurred_at, utc_now());

    // Field, values and note default to empty text.
    {
        db::Session session(database_->engine());
        audit(session, {.entity_type = std::string(audit_entity::kDispatch),
                        .entity_id = "DSP-1",
                        .actor = std::string(kSystemTimerActor),
                        .action = std::string(audit_action::kDispatchOrderCreated)});
        session.commit();
    }
    const auto both = stored();
    ASSERT_EQ(both.size(), 2u);
    // Index 1 is the later event because stored() asks for oldest first.
    EXPECT_EQ(both[1].actor, "System timer");
    EXPECT_EQ(both[1].field, "");
    EXPECT_EQ(both[1].note, "");
}

TEST_P(AuditTrail, AFailedRequestLeavesNoRow) {
    // The throw unwinds the session after audit() has run but before any commit, as a route
    // failing midway would.
    const auto failing_request = [&] {
        db::Session session(database_->engine());
        audit(session, {.entity_type = std::string(audit_entity::kDispatch),
                        .entity_id = "DSP-1",
                        .actor = "ann",
                        .action = std::string(audit_action::kDispatchOrderUpdated)});
        throw std::runtime_error("the route fails before its commit");
    };
    EXPECT_THROW(failing_request(), std::runtime_error);
    {
        db::Session session(database_->engine());
        audit(session, {.entity_type = std::string(audit_entity::kDispatch),
                        .entity_id = "DSP-1",
                        .actor = "ann",
                        .action = std::string(audit_action::kDispatchOrderUpdated)});
        // The second way to lose the row: the caller gives up explicitly and no exception is
        // involved.
        session.rollback();
    }
    EXPECT_TRUE(stored().empty());
}

TEST_P(AuditTrail, DetailViewsReadNewestFirstAndExportsOldestFirst) {
    // Insertion order differs from time order on purpose: 10:00, 12:00, 12:00, 11:00. Sorting by
    // insertion alone would put the 11:00 event last, and sorting by time alone would leave the
    // two 12:00 events undecided.
    add_event("DSP-1", "2025-03-01 10:00:00", "first");
    add_event("DSP-1", "2025-03-01 12:00:00", "third, same time as fourth");
    add_event("DSP-1", "2025-03-01 12:00:00", "fourth");
    add_event("DSP-1", "2025-03-01 11:00:00", "second, added late");
    add_event("DSP-2", "2025-03-01 11:30:00", "another order");

    db::Session reader(database_->engine());
    const auto actions = [&](AuditOrder order) {
        std::vector<std::string> names;
        for (const auto& event : audit_trail(reader, audit_entity::kDispatch, "DSP-1", order))
            names.push_back(event.action);
        return names;
    };
    // The tie is reversed too: "fourth", stored later, comes before "third", so this list is the
    // exact mirror of the oldest-first one. The DSP-2 event appears in neither.
    EXPECT_EQ(actions(AuditOrder::NewestFirst),
              (std::vector<std::string>{"fourth", "third, same time as fourth",
                                        "second, added late", "first"}));
    EXPECT_EQ(actions(AuditOrder::OldestFirst),
              (std::vector<std::string>{"first", "second, added late", "third, same time as fourth",
                                        "fourth"}));
    // The same id under another entity type finds nothing, so the type is part of the lookup.
    EXPECT_TRUE(
        audit_trail(reader, audit_entity::kShift, "DSP-1", AuditOrder::NewestFirst).empty());
}

// A TEST_P body runs only once its suite is instantiated.
TESKAR_ON_BOTH_BACKENDS(Backends, AuditTrail);

}  // namespace
}  // namespace teskar::test
