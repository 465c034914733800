/*
 * Merges up to three delivery tables into one newest-first list and writes it as JSON. email_log
 * reads each wanted table through collect, which hands back the rows and adds a creation time,
 * kind and row index for each to one common vector. Sorting and cutting that vector picks the
 * entries while the rows stay where they were read. email_log_text then follows the entries back
 * to the rows and lets write_delivery write each one, so it needs no session.
 */
#include "app/services/email/email_log.hpp"

#include <algorithm>
#include <string_view>

#include "app/db/query.hpp"
#include "app/schemas/email.hpp"
#include "app/schemas/row_plan.hpp"

namespace teskar::api {
namespace {

std::size_t column_index(const db::TableInfo& table, const db::ColumnInfo& column) {
    return static_cast<std::size_t>(&column - table.columns.data());
}

// The newest `limit` rows of one delivery table, with their place in the log.
template <class Row>
db::TableRows<Row> collect(db::Session& session, EmailLog::Kind kind, std::size_t limit,
                           std::vector<std::pair<DateTime, EmailLog::Entry>>& entries) {
    // `limit` rows per table are enough, because the merged list cannot take more than that from
    // one of them: with limit 50, at most 150 candidates are sorted for 50 places. The id settles
    // the order of rows created at the same moment.
    db::TableRows<Row> rows = session.query<Row>()
                                  .order_by(&Row::created_at, db::Order::Desc)
                                  .order_by(&Row::id, db::Order::Desc)
                                  .limit(static_cast<std::int64_t>(limit))
                                  .rows();
    const db::TableInfo& table = Row::table().info();
    const std::size_t created_at = column_index(table, *table.find("created_at"));
    for (std::size_t i = 0; i < rows.size(); ++i)
        entries.push_back(
            {db::read_datetime(rows.cells[i].at(created_at), "created_at"), {kind, i}});
    return rows;
}

// The list column `name` as written, or [] when the table has none or holds no list.
void write_list_cell(const db::TableInfo& table, const std::vector<db::Value>& cells,
                     std::string_view name, JsonWriter& value) {
    if (const db::ColumnInfo* column = table.find(name)) {
        // JSON null, an object or a plain value falls through to the empty list below, so readers
        // of the output find a list here in each case.
        const Json list = db::read_json(cells.at(column_index(table, *column)), column->name);
        if (list.is_array()) return value.value(list);
    }
    value.begin_array();
    value.end_array();
}

// A delivery row as the log shows it: its cells and the record it is of.
struct Delivery {
    // References and views only: a Delivery is made for a single plan.write call and must not
    // outlive the rows it points into.
    const db::TableInfo& table;
    const std::vector<db::Value>& cells;
    std::string_view record_type;
    std::size_t record_index;  // of the record's key among the cells
};

// What GenericEmailLogOut lays over the columns of every delivery table.
const schemas::Extras<Delivery> kDeliveryExtras{
    {"record_type",
     [](const Delivery& delivery, JsonWriter& value) { value.string(delivery.record_type); }},
    {"record_id",
     [](const Delivery& delivery, JsonWriter& value) {
         value.string(db::read_text(delivery.cells.at(delivery.record_index), "record_id"));
     }},
    {"recipients",
     [](const Delivery& delivery, JsonWriter& value) {
         write_list_cell(delivery.table, delivery.cells, "recipients", value);
     }},
    {"attachment_names",
     [](const Delivery& delivery, JsonWriter& value) {
         write_list_cell(delivery.table, delivery.cells, "attachment_names", value);
     }},
};

// One delivery of the table whose record column is `record_column`.
template <class Row>
void write_delivery(const db::TableRows<Row>& rows, std::size_t row, std::string_view record_type,
                    std::string_view record_column, std::string& out) {
    const db::TableInfo& table = Row::table().info();
    static const schemas::ExtrasPlan<Delivery> plan(schemas::GenericEmailLogOut, table,
                                                    kDeliveryExtras);
    // Static in a template, so it is worked out once per Row type at the first call. Each Row must
    // therefore be passed the same `record_column` every time; a different one later would be
    // ignored.
    static const std::size_t record_index = column_index(table, *table.find(record_column));
    const std::vector<db::Value>& cells = rows.cells[row];
    plan.write(cells, {table, cells, record_type, record_index}, out);
}

}  // namespace

EmailLog email_log(db::Session& session, const std::optional<std::string>& record_type,
                   std::size_t limit) {
    const auto included = [&](const char* kind) { return !record_type || *record_type == kind; };
    EmailLog log;
    std::vector<std::pair<DateTime, EmailLog::Entry>> entries;
    if (included("report"))
        log.reports = collect<EmailDelivery>(session, EmailLog::Kind::Report, limit, entries);
    if (included("dispatch"))
        log.dispatch =
            collect<DispatchEmailDelivery>(session, EmailLog::Kind::Dispatch, limit, entries);
    if (included("end-of-shift"))
        log.end_of_shift =
            collect<EndOfShiftEmailDelivery>(session, EmailLog::Kind::EndOfShift, limit, entries);
    // A stable sort keeps the order of collection for equal times: report, dispatch, end-of-shift,
    // and within a table the higher id first.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // The cut comes after the sort, so an old row of one table cannot displace a newer one of
    // another. Rows that lose their place stay in `log` without an entry.
    for (std::size_t i = 0; i < entries.size() && i < limit; ++i)
        log.entries.push_back(entries[i].second);
    return log;
}

std::string email_log_text(const EmailLog& log) {
    std::string out = "[";
    for (const EmailLog::Entry& entry : log.entries) {
        // More than the opening bracket means a delivery was already written, so a comma is due.
        if (out.size() > 1) out += ',';
        switch (entry.kind) {
            case EmailLog::Kind::Report:
                write_delivery(log.reports, entry.row, "report", "report_id", out);
                break;
            case EmailLog::Kind::Dispatch:
                write_delivery(log.dispatch, entry.row, "dispatch", "dispatch_id", out);
                break;
            case EmailLog::Kind::EndOfShift:
                write_delivery(log.end_of_shift, entry.row, "end-of-shift", "shift_report_id", out);
                break;
        }
    }
    out += ']';
    return out;
}

}  // namespace teskar::api
