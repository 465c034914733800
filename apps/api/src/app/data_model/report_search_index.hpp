#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/db/dialect.hpp"
#include "app/models/report.hpp"

namespace teskar::api::db {
class Engine;
}

// The index behind the report search: a substring index over the searched columns of
// `reports`, kept up to date by the database itself.
//
// SQLite: an FTS5 table with the trigram tokenizer (`report_search`), whose row ids come
// from `report_search_keys` (a stable integer per report, in order of indexing, with the
// newest `submitted_at` of that key and every earlier one), filled by triggers on
// `reports`. PostgreSQL: a pg_trgm GIN index over the lower-cased searched columns
// joined by line feeds.
namespace teskar::api::data_model {

// The columns the report search looks in, in this order.
inline constexpr std::array<std::string Report::*, 7> kSearchedReportColumns = {
    &Report::report_id,    &Report::site,     &Report::location_area,
    &Report::category,     &Report::comments, &Report::people_involved,
    &Report::actions_taken};

// The names of the tables the index adds on `dialect` (none on PostgreSQL).
std::vector<std::string> report_search_tables(db::Dialect dialect);

// Creates the index where it is missing and fills it from the reports already stored,
// in one transaction. On PostgreSQL without pg_trgm (or the right to create it) the
// search stays correct but reads the table; that is logged, not thrown.
void ensure_report_search_index(db::Engine& engine);

// PostgreSQL: the indexed expression, the lower-cased searched columns joined by line
// feeds. A report matches a search only if this text matches it too.
std::string report_search_text_expression();

}  // namespace teskar::api::data_model
