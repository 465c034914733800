/*
 * Reads the dispatch orders and roster shifts that touch a window into flat lists of text or null,
 * then counts the metrics from those same lists, so that counters and rows agree. build_snapshot
 * drives it: window check, orders, shifts, metrics. The key arrays tie the steps together, as a
 * key's position selects the SQL column, the cell in a row and the value a counter tests.
 */
#include "app/services/end_of_shift/snapshot.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "app/db/condition.hpp"
#include "app/errors.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/roster.hpp"
#include "app/schemas/answer_datetimes.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"
#include "app/services/roster/roster_vocabulary.hpp"

namespace teskar::api::end_of_shift {
namespace {

constexpr std::array<std::string_view, 2> kUrgentPriorities{"Urgent", "Emergency"};

template <std::size_t N>
constexpr std::size_t key_index(const std::array<std::string_view, N>& keys, std::string_view key) {
    for (std::size_t i = 0; i < N; ++i)
        if (keys[i] == key) return i;
    // The callers below initialise constexpr values, where reaching a throw is a compile error: a
    // misspelt or removed key stops the build instead of counting the wrong column.
    throw std::logic_error("no snapshot key");
}

namespace order_key {
// Derived by name, so the keys can be reordered without touching these. With the present order the
// status of an order is at 8.
constexpr std::size_t kDispatchId = key_index(kOrderKeys, "dispatch_id");
constexpr std::size_t kCreatedAt = key_index(kOrderKeys, "created_at");
constexpr std::size_t kPriority = key_index(kOrderKeys, "priority");
constexpr std::size_t kStatus = key_index(kOrderKeys, "status");
constexpr std::size_t kAcknowledgedAt = key_index(kOrderKeys, "acknowledged_at");
constexpr std::size_t kEscalationLevel = key_index(kOrderKeys, "escalation_level");
}  // namespace order_key

namespace shift_key {
constexpr std::size_t kShiftId = key_index(kShiftKeys, "shift_id");
constexpr std::size_t kStartAt = key_index(kShiftKeys, "start_at");
constexpr std::size_t kStatus = key_index(kShiftKeys, "status");
constexpr std::size_t kCheckInAt = key_index(kShiftKeys, "check_in_at");
}  // namespace shift_key

// The comparison is exact, so "all sites" in lower case would count as the name of a site.
bool is_filter(std::string_view value, std::string_view all_word) {
    return !value.empty() && value != all_word;
}

template <std::size_t N>
bool is_one_of(std::string_view value, const std::array<std::string_view, N>& words) {
    return std::find(words.begin(), words.end(), value) != words.end();
}

// Row's table cut down to the columns named by `keys`, in their order.
template <class Row>
db::TableInfo key_columns(std::span<const std::string_view> keys) {
    const db::TableInfo& table = Row::table().info();
    db::TableInfo chosen{table.name, {}};
    for (const std::string_view key : keys) {
        const db::ColumnInfo* column = table.find(key);
        // A key without a column is a programming error. It shows on the first query of that
        // table, when the static column list is built.
        if (!column) throw std::logic_error(table.name + " has no column " + std::string(key));
        chosen.columns.push_back(*column);
    }
    return chosen;
}

// A cell as the snapshot keeps it: text as read (a number SQLite keeps in a text
// column as its digits), a date-time as the API's text. A cell its column's type
// cannot hold throws db::DatabaseError, as reading the typed row would.
std::optional<std::string> snapshot_value(db::Value& cell, const db::ColumnInfo& column) {
    // A null in a column that does not allow one goes on to the typed readers below, which refuse
    // it.
    if (db::is_null_value(cell) && column.nullable) return std::nullopt;
    auto* text = std::get_if<std::string>(&cell);
    if (column.type.kind == db::ColumnKind::DateTime) {
        std::string written;
        // The direct way for a stored text, without building a DateTime. When it reports failure,
        // `written` is dropped and the cell is read and checked as a typed date-time.
        if (text && schemas::append_stored_datetime(written, *text, true)) return written;
        return to_api_text(db::read_datetime(cell, column.name));
    }
    // Moves the text out of the result set, so a cell can be converted only once.
    if (text) return std::move(*text);
    return db::read_text(cell, column.name);
}

// The rows of `columns`' table chosen by `parts`, as the snapshot list `rows`.
void read_rows(db::Session& session, const db::TableInfo& columns, const db::SelectParts& parts,
               SnapshotRows& rows) {
    db::ResultSet result = session.select(db::select_rows_sql(columns, session.dialect(), parts));
    rows.values.reserve(result.rows.size() * columns.columns.size());
    // Row after row and in key order, as SnapshotRows::at computes its index: the status of the
    // third order is at 2 * 17 + 8 = 42. A row with too few cells throws at cells.at(i) and cannot
    // shift the values behind it.
    for (std::vector<db::Value>& cells : result.rows)
        for (std::size_t i = 0; i < columns.columns.size(); ++i)
            rows.values.push_back(snapshot_value(cells.at(i), columns.columns[i]));
}

template <class Row>
void add_condition(db::SelectParts& parts, const db::Condition<Row>& condition) {
    parts.conditions.push_back(condition.fragment);
}

SnapshotRows window_orders(db::Session& session, const DateTime& start, const DateTime& end,
                           std::string_view dispatcher, std::string_view site_filter) {
    using db::ge;
    static const db::TableInfo columns = key_columns<DispatchOrder>(kOrderKeys);
    const std::vector<std::string> active(dispatch::kActiveStatuses.begin(),
                                          dispatch::kActiveStatuses.end());
    db::SelectParts parts;
    // For a window from 08:00 to 16:00, an order created at 06:00 and completed at 09:00 is in;
    // one completed at 07:30 and no longer active is out. One created at 16:00 exactly is still
    // in. Unset completion and cancellation times match nothing, which is why active orders need a
    // test of their own.
    add_condition(
        parts,
        db::le(&DispatchOrder::created_at, end) &&
            (ge(&DispatchOrder::completed_at, start) || ge(&DispatchOrder::cancelled_at, start) ||
             db::in(&DispatchOrder::status, active) || ge(&DispatchOrder::created_at, start)));
    if (is_filter(site_filter, kAllSites))
        add_condition(parts, db::eq(&DispatchOrder::site, std::string(site_filter)));
    if (is_filter(dispatcher, kAllDispatchers))
        add_condition(parts, db::eq(&DispatchOrder::created_by, std::string(dispatcher)));
    // The sort columns are given by position, which works because key_columns keeps the order of
    // kOrderKeys. The id makes the order definite for equal creation times.
    parts.order = {{order_key::kCreatedAt, db::Asc}, {order_key::kDispatchId, db::Asc}};
    SnapshotRows rows{kOrderKeys, {}};
    read_rows(session, columns, parts, rows);
    return rows;
}

// Takes no dispatcher: the roster covers the whole site selection even when the orders are
// narrowed to one dispatcher.
SnapshotRows window_shifts(db::Session& session, const DateTime& start, const DateTime& end,
                           std::string_view site_filter) {
    static const db::TableInfo columns = key_columns<Shift>(kShiftKeys);
    db::SelectParts parts;
    // Strict on both sides, so shifts that only touch the window are left out. For 08:00 to 16:00,
    // a shift from 00:00 to 08:00 is out and one from 15:00 to 23:00 is in.
    add_condition(parts, db::lt(&Shift::start_at, end) && db::gt(&Shift::end_at, start));
    if (is_filter(site_filter, kAllSites))
        add_condition(parts, db::eq(&Shift::site, std::string(site_filter)));
    parts.order = {{shift_key::kStartAt, db::Asc}, {shift_key::kShiftId, db::Asc}};
    SnapshotRows rows{kShiftKeys, {}};
    read_rows(session, columns, parts, rows);
    return rows;
}

// The rows whose value at `key` passes `test`.
template <class Test>
std::int64_t count_where(const SnapshotRows& rows, std::size_t key, Test test) {
    std::int64_t count = 0;
    for (std::size_t row = 0; row < rows.size(); ++row)
        if (test(rows.at(row, key))) ++count;
    return count;
}

// A null never matches. The predicate keeps only a view, so the text behind `word` must outlive
// it.
auto text_is(std::string_view word) {
    return [word](const std::optional<std::string>& value) { return value && *value == word; };
}

// The predicate refers to the array itself, so it must not be given a temporary.
template <std::size_t N>
auto text_in(const std::array<std::string_view, N>& words) {
    return [&words](const std::optional<std::string>& value) {
        return value && is_one_of(*value, words);
    };
}

DateTime read_time(const std::string& api_text) { return parse_datetime(api_text).value(); }

// The mean of the per-order minutes to acknowledgement, each rounded to one decimal;
// none when no order was acknowledged.
std::optional<double> average_acknowledgement(const SnapshotRows& orders) {
    // Rounding each order first can change the result. Acknowledgements after 10, 10 and 4 seconds
    // count as 0.2, 0.2 and 0.1 minutes and give 0.2, whereas the plain mean of 8 seconds would
    // give 0.1.
    double total = 0;
    int count = 0;
    for (std::size_t row = 0; row < orders.size(); ++row)
        if (const auto& acknowledged = orders.at(row, order_key::kAcknowledgedAt)) {
            const DateTime created = read_time(*orders.at(row, order_key::kCreatedAt));
            total += round_to(read_time(*acknowledged).seconds_since(created) / 60.0, 1);
            ++count;
        }
    // Avoids dividing by zero, and keeps "nobody acknowledged" apart from an average of 0 minutes.
    if (count == 0) return std::nullopt;
    return round_to(total / count, 1);
}

// The counters overlap and need not add up to the totals: one order may be completed, urgent and
// escalated at once, and a check-in counts whatever the shift's status. Statuses are those at the
// time of reading, so an order created in the window but completed after its end counts as
// completed. A window of 8 hours 20 minutes is given as 8.33 hours.
Metrics metrics_of(const SnapshotRows& orders, const SnapshotRows& shifts, const DateTime& start,
                   const DateTime& end) {
    using namespace order_key;
    const auto shifts_in = [&](std::string_view status) {
        return count_where(shifts, shift_key::kStatus, text_is(status));
    };
    return {
        .order_count = static_cast<std::int64_t>(orders.size()),
        .completed = count_where(orders, kStatus, text_is("Completed")),
        .cancelled = count_where(orders, kStatus, text_is("Cancelled")),
        .active_carryover = count_where(orders, kStatus,
                                        [](const std::optional<std::string>& status) {
                                            return status && dispatch::is_active_status(*status);
                                        }),
        .urgent_emergency = count_where(orders, kPriority, text_in(kUrgentPriorities)),
        .escalation_events =
            count_where(orders, kEscalationLevel, text_in(dispatch::kEscalatedLevels)),
        .average_acknowledgement_minutes = average_acknowledgement(orders),
        .roster_assignments = static_cast<std::int64_t>(shifts.size()),
        .roster_checked_in =
            count_where(shifts, shift_key::kCheckInAt,
                        [](const std::optional<std::string>& stamp) { return stamp.has_value(); }),
        .roster_completed = shifts_in(roster::kCompleted),
        .roster_call_offs = shifts_in(roster::kCallOff),
        .roster_no_shows = shifts_in(roster::kNoShow),
        .roster_cancelled = shifts_in(roster::kCancelled),
        .shift_duration_hours = round_to(end.seconds_since(start) / 3600.0, 2),
    };
}

}  // namespace

void check_window(const DateTime& start, const DateTime& end) {
    if (end <= start) throw invalid(std::string(message::kEndNotAfterStart));
    // Compared in microseconds, so a single one beyond seven days is refused. The limit of
    // 604,800,000,000 needs the 64-bit product.
    if (end.micros - start.micros > kMaxWindowSeconds * 1'000'000LL)
        throw invalid(std::string(message::kWindowTooLong));
}

Snapshot build_snapshot(db::Session& session, const DateTime& start, const DateTime& end,
                        std::string_view dispatcher, std::string_view site_filter) {
    // First, so that a refused window costs no query.
    check_window(start, end);
    Snapshot snapshot;
    snapshot.orders = window_orders(session, start, end, dispatcher, site_filter);
    snapshot.roster = window_shifts(session, start, end, site_filter);
    snapshot.metrics = metrics_of(snapshot.orders, snapshot.roster, start, end);
    return snapshot;
}

double round_to(double value, int decimals) {
    // The first call only measures the text; the buffer gets one more byte for the terminator that
    // snprintf writes. Reading the text back gives the double nearest to the rounded decimal.
    const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace teskar::api::end_of_shift
