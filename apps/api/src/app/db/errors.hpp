#pragma once

#include <stdexcept>
#include <string>

#include "app/platform/out_of_space.hpp"

namespace teskar::api::db {

// Any failure reported by the database or the pool, with the database's message.
class DatabaseError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A refused constraint: unique, foreign key, not null.
class IntegrityError : public DatabaseError {
  public:
    using DatabaseError::DatabaseError;
};

// The database could not grow: the disk that holds it is full.
class StorageFullError : public DatabaseError, public DiskFullError {
  public:
    using DatabaseError::DatabaseError;
};

// Turns the exception being handled into one of the errors above and throws it; must
// be called from a catch block. `sql` is added to the message for context.
[[noreturn]] void rethrow_as_database_error(const std::string& sql);

}  // namespace teskar::api::db
