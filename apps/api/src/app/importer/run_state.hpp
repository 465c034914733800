#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include "app/db/session.hpp"
#include "app/importer/import_error.hpp"
#include "app/importer/insert_batches.hpp"
#include "app/importer/run_keys.hpp"
#include "app/importer/source_data.hpp"
#include "app/importer/source_row.hpp"
#include "app/importer/summary.hpp"
#include "app/text.hpp"

namespace teskar::api::importer {

// The highest row ids of the log tables before the run: log rows are compared only with
// rows up to these, so two equal lines of one file are both imported.
struct LogBaseline {
    std::int64_t audit_events = 0;
    std::int64_t email_deliveries = 0;
    std::int64_t dispatch_email_deliveries = 0;
    std::int64_t end_of_shift_email_deliveries = 0;
    std::int64_t gps_history = 0;
    std::int64_t report_photos = 0;
};

// What the steps of one run share. The session holds the run's one transaction; new
// rows wait in `inserts` until the run flushes them after each step.
struct RunState {
    db::Session& session;
    const SourceData& data;
    std::ostream& warnings;  // one line per row skipped for a bad id or a missing user
    ImportCounts counts{};
    RunKeys users, sites, reports, dispatch_orders, posts, shifts, end_of_shift;
    LogBaseline before{};
    InsertBatches inserts;
};

// The keys and log baselines stored now, read in `session`.
RunState start_run(db::Session& session, const SourceData& data, std::ostream& warnings);

// Throws ImportError naming `place` and the column when a text is longer than its
// column (PostgreSQL would refuse it; SQLite would keep it).
template <class Row>
void check_fits(const Row& row, const std::string& place) {
    const auto& table = Row::table();
    for (std::size_t i = 0; i < table.columns().size(); ++i) {
        const db::ColumnInfo& column = table.columns()[i];
        if (column.type.kind != db::ColumnKind::Text) continue;
        const db::Value value = table.access(i).get(row);
        const auto* text = std::get_if<std::string>(&value);
        if (text && utf8_length(*text) > static_cast<std::size_t>(column.type.length))
            throw ImportError(place + ": the value for " + table.name() + "." + column.name +
                              " is longer than " + std::to_string(column.type.length) +
                              " characters");
    }
}

// Queues a new row for insertion after checking it fits.
template <class Row>
void add_checked(RunState& state, Row& row, const std::string& place) {
    check_fits(row, place);
    state.inserts.add(row);
}

// Adds the row when it is new, else updates it, at once.
template <class Row>
void save_checked(RunState& state, Row& row, bool stored, const std::string& place) {
    check_fits(row, place);
    if (stored)
        state.session.update(row);
    else
        state.session.add(row);
}

// The whole part of `value`; throws ImportError naming `place` and `column` when it lies
// outside the range of an integer column.
int whole_number(double value, const std::string& place, std::string_view column);

// Ids name records in files and download names: 1 to 80 of A-Z a-z 0-9 . _ -.
bool is_valid_id(std::string_view id);

// The trimmed id in `column` of `row`: nothing when it is empty, and nothing for an
// invalid id, which is reported on `warnings` with file, line and id (unless null).
std::optional<std::string> read_id(const SourceRow& row, std::string_view column,
                                   std::ostream* warnings);

}  // namespace teskar::api::importer
