/*
 * Turns the database library's exception into the service's own error types, with the SQL text
 * appended to the message. The driver's error code picks the type; constraint violations and a
 * full disk get their own, and the rest become a plain DatabaseError.
 */
#include "app/db/errors.hpp"

#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <sqlite3.h>

namespace teskar::api::db {
namespace {

bool is_constraint_violation(const soci::soci_error& error) {
    // The low byte holds SQLite's primary code: 2067 (unique constraint) & 0xff is 19,
    // SQLITE_CONSTRAINT.
    if (const auto* sqlite = dynamic_cast<const soci::sqlite3_soci_error*>(&error))
        return (sqlite->result() & 0xff) == SQLITE_CONSTRAINT;
    // SQLSTATE class 23 covers integrity violations, such as 23505 for a duplicate key.
    if (const auto* postgres = dynamic_cast<const soci::postgresql_soci_error*>(&error))
        return postgres->sqlstate().rfind("23", 0) == 0;
    return error.get_error_category() == soci::soci_error::constraint_violation;
}

bool is_disk_full(const soci::soci_error& error) {
    if (const auto* sqlite = dynamic_cast<const soci::sqlite3_soci_error*>(&error))
        return (sqlite->result() & 0xff) == SQLITE_FULL;
    if (const auto* postgres = dynamic_cast<const soci::postgresql_soci_error*>(&error))
        return postgres->sqlstate() == "53100";  // disk_full
    return false;
}

}  // namespace

void rethrow_as_database_error(const std::string& sql) {
    try {
        // Needs an exception being handled, so call this only inside a catch block; without one
        // the program terminates.
        throw;
    } catch (const DatabaseError&) {
        throw;
    } catch (const soci::soci_error& error) {
        const std::string message = std::string(error.get_error_message()) + " [SQL: " + sql + "]";
        if (is_constraint_violation(error)) throw IntegrityError(message);
        if (is_disk_full(error)) throw StorageFullError(message);
        throw DatabaseError(message);
    }
}

}  // namespace teskar::api::db
