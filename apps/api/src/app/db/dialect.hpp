#pragma once

namespace teskar::api::db {

// The two databases the service runs on: an SQLite file on the desktop, PostgreSQL
// on a site server.
enum class Dialect { Sqlite, Postgresql };

}  // namespace teskar::api::db
