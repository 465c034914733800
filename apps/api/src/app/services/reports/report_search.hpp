#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/db/dialect.hpp"
#include "app/db/query.hpp"
#include "app/models/report.hpp"

// The report list's search: `text` found anywhere in the searched columns, without
// regard to ASCII letter case on SQLite and to the database's lower() on PostgreSQL,
// "%" and "_" inside it acting as wildcards (an SQL LIKE with "%" on both sides). The
// search index only narrows the rows looked at; every answer is checked by that rule.
namespace teskar::api::reports {

// The index query for `text` (already trimmed) on `dialect`, or nothing when the index
// cannot serve it and the search reads the table: SQLite, an FTS5 query of each piece
// between wildcards that has three characters or more; PostgreSQL, the LIKE pattern when
// a piece holds three letters or digits in a row (what pg_trgm can look up). Texts that
// are not UTF-8 or hold a NUL are never served.
std::optional<std::string> index_query(const std::string& text, db::Dialect dialect);

// The rule itself: any searched column matches `text` (trimmed, not empty). A query
// with only this reads the whole table.
db::Condition<Report> matches_search(const std::string& text);

// The newest `limit` reports (by submission, then id) that pass every one of
// `conditions`.
db::TableRows<Report> newest_reports(db::Session& session,
                                     const std::vector<db::Condition<Report>>& conditions,
                                     std::int64_t limit);

// newest_reports of those that also match `text` (trimmed, not empty), read through the
// index where it serves the text.
db::TableRows<Report> search_reports(db::Session& session,
                                     std::vector<db::Condition<Report>> conditions,
                                     const std::string& text, std::int64_t limit);

}  // namespace teskar::api::reports
