/*
 * Gives each test a seeded roster database, helpers that write rows directly, and a check that a
 * refused operation left no trace. Every helper opens a session of its own and the writers commit
 * before returning, so the code under test and later helpers see the rows. expect_refused() ties
 * this together: it takes a snapshot, runs the work, commits, and compares with a second snapshot.
 */
#pragma once

// A roster database with real rows for the shift-rule tests: officers of every role,
// active and inactive sites and posts, and the default roster settings.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/db/condition.hpp"
#include "app/db/row_json.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "app/errors.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/officer_status.hpp"
#include "app/models/roster.hpp"
#include "app/models/settings_tables.hpp"
#include "app/models/site.hpp"
#include "app/models/user.hpp"
#include "app/services/audit.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"

namespace teskar::test {

// The text must be a date and time that parse_datetime accepts, as the result is used without a
// check.
inline api::DateTime at(const char* text) { return *api::parse_datetime(text); }

// amy and ivy (inactive) are staff, max a manager, sue a supervisor, dan a dispatcher,
// cal a client. Sites "North Gate" and "South Yard" are active, "Old Depot" is not.
// Posts: POST-1 "Main Gate" and POST-3 "Back Door" (inactive) at North Gate, POST-2
// "Dock" at South Yard.
class RosterStore : public BackendDatabaseTest<Schema::AllTables> {
  protected:
    void SetUp() override {
        BackendDatabaseTest::SetUp();
        // Without a database there is nothing to seed, and session() would dereference a null
        // pointer.
        if (!database_) return;
        api::db::Session s = session();
        for (const auto& [name, role, active] :
             std::vector<std::tuple<std::string, std::string, bool>>{{"amy", "staff", true},
                                                                     {"ivy", "staff", false},
                                                                     {"max", "manager", true},
                                                                     {"sue", "supervisor", true},
                                                                     {"dan", "dispatcher", true},
                                                                     {"cal", "client", true}}) {
            // The password hash is a plain word and not a real hash, so these users are for rule
            // tests and not for signing in with a password.
            api::User user{
                .username = name, .password_hash = "hash", .role = role, .active = active};
            s.add(user);
        }
        for (const auto& [name, active] : std::vector<std::pair<std::string, bool>>{
                 {"North Gate", true}, {"South Yard", true}, {"Old Depot", false}}) {
            api::Site site{.name = name, .active = active};
            s.add(site);
        }
        // The site is given by name, so these names must match the sites added above.
        for (const auto& [id, site, name, active] :
             std::vector<std::tuple<std::string, std::string, std::string, bool>>{
                 {"POST-1", "North Gate", "Main Gate", true},
                 {"POST-2", "South Yard", "Dock", true},
                 {"POST-3", "North Gate", "Back Door", false}}) {
            api::Post post{.post_id = id, .site = site, .post_name = name, .active = active};
            s.add(post);
        }
        // Stored with the model's own defaults; a test that needs other limits has to change this
        // row.
        api::RosterSettings settings;
        s.add(settings);
        // One commit for all the seed rows; the sessions opened later by the tests depend on it.
        s.commit();
    }

    // Each call gives a new session, so changes made through one helper are not pending in
    // another.
    api::db::Session session() { return api::db::Session(database_->engine()); }

    // A shift row as stored, in any status.
    api::Shift add_shift(const std::string& id, const std::string& username, const char* start,
                         const char* end, const std::string& status = "Scheduled",
                         const std::string& post_id = "", const std::string& post_name = "",
                         const std::string& site = "North Gate", const std::string& note = "") {
        // The row goes straight to the table without a call to the roster rules, so a test can set
        // up overlaps or odd states that the rules would turn down. Neither the user nor the post
        // is looked up here.
        api::db::Session s = session();
        api::Shift shift{.shift_id = id,
                         .start_at = at(start),
                         .end_at = at(end),
                         .username = username,
                         .site = site,
                         .post_id = post_id,
                         .post_name = post_name,
                         .shift_role = "Security Officer",
                         .status = status,
                         .note = note,
                         .created_by = "dan",
                         .updated_by = "dan"};
        s.add(shift);
        s.commit();
        return shift;
    }
    // Reads the row afresh, so it shows what was committed and not the copy that add_shift()
    // returned. An unknown id throws.
    api::Shift shift(const std::string& id) {
        api::db::Session s = session();
        return s.get<api::Shift>(id).value();
    }
    // Empty when the officer has no status row: SetUp() adds none, so a test can tell "never set"
    // from a set status.
    std::optional<api::OfficerStatus> officer(const std::string& username) {
        api::db::Session s = session();
        return s.get<api::OfficerStatus>(username);
    }
    void set_officer(const std::string& username, const std::string& status,
                     const std::string& current_dispatch_id) {
        api::db::Session s = session();
        // The fixed note lets a test see whether the code under test replaced it or left it alone.
        api::OfficerStatus row{.username = username,
                               .status = status,
                               .site = "North Gate",
                               .post_assignment = "Main Gate",
                               .current_dispatch_id = current_dispatch_id,
                               .note = "before"};
        // Called a second time for the same officer, this writes over the earlier row, so a test
        // can move an officer from one status to another.
        if (s.get<api::OfficerStatus>(username))
            s.update(row);
        else
            s.add(row);
        s.commit();
    }
    // Gives the order only the fields listed here; the rest keep the model's defaults. The
    // officer's status row is not touched, so a test that needs both to agree must also call
    // set_officer() with the same id.
    void add_order(const std::string& id, const std::string& assignee, const std::string& status,
                   const char* created) {
        api::db::Session s = session();
        api::DispatchOrder order{.dispatch_id = id,
                                 .created_at = at(created),
                                 .site = "North Gate",
                                 .title = "Gate",
                                 .assigned_to = assignee,
                                 .created_by = "dan",
                                 .status = status};
        s.add(order);
        s.commit();
    }
    void set_user_active(const std::string& username, bool active) {
        api::db::Session s = session();
        // The user must be one that SetUp() or the test has added; value() throws for an unknown
        // name.
        api::User user =
            s.query<api::User>().where(api::db::eq(&api::User::username, username)).first().value();
        user.active = active;
        // Writes the one column, so the rest of the user's row stays as stored.
        s.update_columns(user, &api::User::active);
        s.commit();
    }
    // Oldest first, so a test can compare the entries in the order in which the actions were made.
    std::vector<api::AuditEvent> trail(std::string_view entity_type, const std::string& id) {
        api::db::Session s = session();
        return api::audit_trail(s, entity_type, id, api::AuditOrder::OldestFirst);
    }
    std::int64_t count_shifts() {
        api::db::Session s = session();
        return s.query<api::Shift>().count();
    }

    // Every shift, officer status and audit row, to show that a refusal changed nothing.
    std::string snapshot() {
        api::db::Session s = session();
        api::Json all = api::Json::array();
        // Ordered by key, because two snapshots are compared as text and rows in another order
        // would look like a change.
        for (const auto& row : s.query<api::Shift>().order_by(&api::Shift::shift_id).all())
            all.push_back(api::db::row_to_json(row));
        for (const auto& row :
             s.query<api::OfficerStatus>().order_by(&api::OfficerStatus::username).all())
            all.push_back(api::db::row_to_json(row));
        // Audit events enter as a count: one more event changes the snapshot, while a changed text
        // in an old one does not.
        all.push_back(s.query<api::AuditEvent>().count());
        return all.dump();
    }

    // Runs `work` in a session and expects the refusal; the session is then committed
    // as a careless caller might, and still nothing has changed.
    template <class Work>
    void expect_refused(Work work, api::Refusal kind, const std::string& detail) {
        const std::string before = snapshot();
        {
            // This block ends the session before the second snapshot opens its own.
            api::db::Session s = session();
            try {
                work(s);
                // Does not end the test, so the commit and the comparison below still run and show
                // what the work changed.
                ADD_FAILURE() << "not refused; expected: " << detail;
            } catch (const api::DomainError& error) {
                // Other exception types are not caught here and leave the function, so they fail
                // the test without being taken for a refusal.
                EXPECT_EQ(error.kind(), kind) << detail;
                EXPECT_EQ(error.detail(), detail);
            }
            // Writes made before the refusal would be stored by this commit and show up in the
            // second snapshot. That is how a rule that checks too late is found.
            s.commit();
        }
        EXPECT_EQ(snapshot(), before) << detail;
    }
};

}  // namespace teskar::test
