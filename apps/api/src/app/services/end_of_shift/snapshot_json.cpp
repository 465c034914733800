/*
 * Turns a snapshot into JSON in two ways: as Json values for storing, and straight into text for
 * the preview, without building the values first. Both take the metrics from each_metric and the
 * rows from the snapshot's key list, which keeps names and order the same in the two forms.
 */
#include "app/services/end_of_shift/snapshot_json.hpp"

#include <cstdint>
#include <utility>

#include "app/json_writer.hpp"

namespace teskar::api::end_of_shift {
namespace {

// Each metric by its key, in the map's order.
template <class Visit>
void each_metric(const Metrics& m, Visit visit) {
    // A new metric needs its line here to appear in either form, and its type needs a write_value
    // overload.
    visit("order_count", m.order_count);
    visit("completed", m.completed);
    visit("cancelled", m.cancelled);
    visit("active_carryover", m.active_carryover);
    visit("urgent_emergency", m.urgent_emergency);
    visit("escalation_events", m.escalation_events);
    visit("average_acknowledgement_minutes", m.average_acknowledgement_minutes);
    visit("roster_assignments", m.roster_assignments);
    visit("roster_checked_in", m.roster_checked_in);
    visit("roster_completed", m.roster_completed);
    visit("roster_call_offs", m.roster_call_offs);
    visit("roster_no_shows", m.roster_no_shows);
    visit("roster_cancelled", m.roster_cancelled);
    visit("shift_duration_hours", m.shift_duration_hours);
}

// The overload follows the metric's type, so counters go through the integer writer and do not
// take the form of a double.
void write_value(JsonWriter& out, std::int64_t count) { out.integer(count); }
void write_value(JsonWriter& out, double number) { out.number(number); }
void write_value(JsonWriter& out, const std::optional<double>& number) {
    if (number)
        out.number(*number);
    else
        out.null();
}

void write_rows(JsonWriter& out, const SnapshotRows& rows) {
    out.begin_array();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        out.begin_object();
        for (std::size_t key = 0; key < rows.keys.size(); ++key) {
            out.key(rows.keys[key]);
            // A missing value is written as null under its key, so every row has the full set of
            // keys.
            if (const auto& value = rows.at(row, key))
                out.string(*value);
            else
                out.null();
        }
        out.end_object();
    }
    out.end_array();
}

}  // namespace

Json rows_json(const SnapshotRows& rows) {
    Json list = Json::array();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        // The reference is used only within this pass, as adding the next row may move the
        // objects.
        Json& object = list.emplace_back(Json::object());
        for (std::size_t key = 0; key < rows.keys.size(); ++key) {
            const auto& value = rows.at(row, key);
            object[std::string(rows.keys[key])] = value ? Json(*value) : Json(nullptr);
        }
    }
    return list;
}

Json metrics_json(const Metrics& metrics) {
    Json map = Json::object();
    each_metric(metrics, [&map](const char* key, const auto& value) {
        using T = std::decay_t<decltype(value)>;
        // Decided at compile time for each metric's type: an average that does not exist is stored
        // as null, not left out.
        if constexpr (std::is_same_v<T, std::optional<double>>)
            map[key] = value ? Json(*value) : Json(nullptr);
        else
            map[key] = value;
    });
    return map;
}

// The stored date-times are already the API's UTC text, which the snapshot rule of the
// answers leaves as it is.
std::string preview_answer_text(const Snapshot& snapshot) {
    std::string text;
    // A starting size to spare regrowth, not a limit. Ten orders and five shifts hold 170 + 70
    // values, which reserves 512 + 240 * 40 = 10,112 bytes.
    text.reserve(512 + snapshot.orders.values.size() * 40 + snapshot.roster.values.size() * 40);
    JsonWriter out(text);
    out.begin_object();
    out.key("metrics");
    out.begin_object();
    each_metric(snapshot.metrics, [&out](const char* key, const auto& value) {
        out.key(key);
        write_value(out, value);
    });
    out.end_object();
    out.key("order_snapshot");
    write_rows(out, snapshot.orders);
    out.key("roster_snapshot");
    write_rows(out, snapshot.roster);
    out.end_object();
    return text;
}

}  // namespace teskar::api::end_of_shift
