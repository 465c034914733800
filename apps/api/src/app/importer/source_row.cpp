/*
 * Gives typed access to one CSV record by column name. The other readers here go through cell(),
 * directly or by way of text() and absent_or(), so its trimming of id and user name columns
 * reaches them too. The row keeps pointers to the table and the record and copies neither, so both
 * must outlive it and stay where they are.
 */
#include "app/importer/source_row.hpp"

#include <algorithm>
#include <array>

#include "app/text.hpp"

namespace teskar::api::importer {
namespace {

// Matched by exact spelling, letter case included. The array length is fixed at 16 and must grow
// with a new column.
constexpr std::array<std::string_view, 16> kTrimmedColumns = {
    "ReportID",      "DispatchID", "PostID",      "ShiftID",    "ShiftReportID",
    "RecordID",      "Username",   "AssignedTo",  "CreatedBy",  "UpdatedBy",
    "InitiatedBy",   "Dispatcher", "SubmittedBy", "ReviewedBy", "EscalationAcknowledgedBy",
    "ReplacementFor"};

// The blanks that trim() removes.
constexpr std::string_view kBlanks = " \t\r\n\f\v";

std::string_view trimmed_view(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    // A cell of blanks only becomes empty, not absent: absent_or() then gives "", while empty_or()
    // gives its fallback.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

Cell SourceRow::cell(std::string_view column) const {
    const Cell value = table_->cell(*record_, column);
    if (!value ||
        std::find(kTrimmedColumns.begin(), kTrimmedColumns.end(), column) == kTrimmedColumns.end())
        return value;
    return trimmed_view(*value);
}

std::string SourceRow::text(std::string_view column) const { return absent_or(column, ""); }

std::string SourceRow::absent_or(std::string_view column, std::string_view fallback) const {
    return std::string(cell(column).value_or(fallback));
}

std::string SourceRow::empty_or(std::string_view column, std::string_view fallback) const {
    const Cell value = cell(column);
    // The emptiness test follows cell(), so a single blank counts as a value in an ordinary column
    // but as empty in a trimmed one.
    return std::string(value && !value->empty() ? *value : fallback);
}

std::string SourceRow::trimmed(std::string_view column) const { return trim(text(column)); }

std::optional<DateTime> SourceRow::datetime(std::string_view column) const {
    return read_datetime(cell(column));
}

DateTime SourceRow::datetime_or_now(std::string_view column) const {
    return datetime(column).value_or(utc_now());
}

std::optional<double> SourceRow::number(std::string_view column) const {
    return read_number(cell(column));
}

std::vector<SourceRow> rows_of(const CsvTable& table) {
    std::vector<SourceRow> rows;
    rows.reserve(table.records().size());
    for (const auto& record : table.records()) rows.emplace_back(table, record);
    return rows;
}

}  // namespace teskar::api::importer
