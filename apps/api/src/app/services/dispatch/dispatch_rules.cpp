/*
 * Decides which status moves an order may make and how far its time has escalated. Settings first
 * become EscalationRules with bad values replaced or limited. measure() then finds the order's
 * stage, start and threshold, and read_escalation() turns these into a level and a timer.
 * next_level_change() works from the same Measure, so its forecast uses the same bounds as the
 * level. Nothing here keeps state: `now` is passed in.
 */
#include "app/services/dispatch/dispatch_rules.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <initializer_list>

#include "app/text.hpp"

namespace teskar::api::dispatch {
namespace {

using Stamp = std::optional<DateTime> EscalationInput::*;

// The stage of each active status, in kActiveStatuses order.
struct StageRule {
    std::string_view status;
    std::string_view key;
    std::string_view reason;
    // What the stage is measured from: the first of these set, else the creation.
    std::array<Stamp, 2> since;
};
// A rule's position is also its column in the threshold table, so the rows must follow
// `kStageKeys` too. Stamps left out are null member pointers; New has none and is timed from
// creation.
constexpr std::array<StageRule, 4> kStageRules{{
    {"New", "acknowledge", "Acknowledgement overdue", {}},
    {"Acknowledged", "en_route", "En-route update overdue", {&EscalationInput::acknowledged_at}},
    {"En Route",
     "on_scene",
     "Arrival / on-scene update overdue",
     {&EscalationInput::en_route_at, &EscalationInput::acknowledged_at}},
    {"On Scene",
     "on_scene_duration",
     "On-scene assignment running long",
     {&EscalationInput::on_scene_at, &EscalationInput::en_route_at}},
}};

template <std::size_t N>
std::optional<std::size_t> index_of(const std::array<std::string_view, N>& words,
                                    std::string_view word) {
    const auto found = std::find(words.begin(), words.end(), word);
    if (found == words.end()) return std::nullopt;
    return static_cast<std::size_t>(found - words.begin());
}

// Clamps before the cast, because converting a double outside the range of int is undefined. NaN
// would pass through the clamp, so callers have to filter it out first.
int clamp_to_int(double value) {
    return static_cast<int>(std::clamp(value, double(INT_MIN), double(INT_MAX)));
}

// The value as a whole number of minutes, if it reads as one.
std::optional<int> whole_minutes(const Json& value) {
    if (value.is_number_integer()) {
        // Unsigned values are read as such because the largest do not fit a signed 64-bit integer.
        // The detour through double loses digits only far outside the range of int, where the
        // clamp decides anyway.
        if (value.is_number_unsigned()) return clamp_to_int(double(value.get<std::uint64_t>()));
        return clamp_to_int(double(value.get<std::int64_t>()));
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!std::isfinite(number)) return std::nullopt;
        return clamp_to_int(std::trunc(number));
    }
    if (value.is_string()) return parse_decimal_int(trim(value.get<std::string>()));
    return std::nullopt;
}

std::array<std::array<int, 4>, 4> threshold_table(const Json& value) {
    // Starts from the defaults and overlays only what can be read, so a partial or malformed value
    // leaves no gap. Unknown priorities and stages are dropped.
    std::array<std::array<int, 4>, 4> table = kDefaultThresholds;
    if (!value.is_object()) return table;
    for (std::size_t p = 0; p < kPriorities.size(); ++p) {
        const auto stages = value.find(kPriorities[p]);
        if (stages == value.end() || !stages->is_object()) continue;
        for (std::size_t s = 0; s < kStageKeys.size(); ++s) {
            const auto minutes = stages->find(kStageKeys[s]);
            if (minutes == stages->end()) continue;
            // Zero and negative minutes become 1, while null keeps the default. 7.9 becomes 7.
            if (const auto whole = whole_minutes(*minutes)) table[p][s] = std::max(*whole, 1);
        }
    }
    return table;
}

Json table_json(const std::array<std::array<int, 4>, 4>& table) {
    Json result = Json::object();
    for (std::size_t p = 0; p < kPriorities.size(); ++p) {
        Json stages = Json::object();
        for (std::size_t s = 0; s < kStageKeys.size(); ++s) stages[kStageKeys[s]] = table[p][s];
        result[kPriorities[p]] = std::move(stages);
    }
    return result;
}

// Round half to even at one decimal of the exact binary value (0.25 → 0.2, 0.75 → 0.8),
// which fixed formatting does exactly.
double round_one_decimal(double value) {
    // Room enough for minutes: the largest 64-bit count of microseconds is about 1.5e11 minutes,
    // 12 digits before the point.
    char buffer[64];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    double rounded = value;
    std::from_chars(buffer, written.ptr, rounded);
    return rounded;
}

// The stage rule of an active status; none for any other.
const StageRule* stage_rule(std::string_view status) {
    for (const StageRule& rule : kStageRules)
        if (rule.status == status) return &rule;
    return nullptr;
}

std::optional<DateTime> stage_start(const StageRule& rule, const EscalationInput& order) {
    // A missing stamp falls through to the next: an En Route order without `en_route_at` is timed
    // from `acknowledged_at`. The null check comes first because reading through a null member
    // pointer is undefined.
    for (const Stamp stamp : rule.since)
        if (stamp && order.*stamp) return order.*stamp;
    // A creation time never set (the zero time) counts as missing.
    if (order.created_at == DateTime{}) return std::nullopt;
    return order.created_at;
}

// Where an order's time stands against its threshold, or why it is not measured.
struct Measure {
    std::string_view unmeasured_timer{};  // set when not measured
    const StageRule* rule = nullptr;
    int threshold = 0;
    // Where Watch, Overdue and Critical begin, in minutes, rising.
    std::array<double, 3> bounds{};
    DateTime start{};
    double elapsed = 0.0;
};

Measure measure(const EscalationInput& order, const EscalationRules& rules, DateTime now) {
    Measure m;
    m.rule = stage_rule(order.status);
    // The order of these checks decides the text: a closed order reads "Not active" even when
    // escalation is disabled. Only "Time unavailable" keeps the rule, so the stage can still be
    // reported.
    if (!m.rule) return {.unmeasured_timer = "Not active"};
    if (!rules.enabled) return {.unmeasured_timer = "Disabled"};
    const std::optional<DateTime> start = stage_start(*m.rule, order);
    if (!start) return {.unmeasured_timer = "Time unavailable", .rule = m.rule};
    // An unknown priority is measured as the first one in `kPriorities`.
    const std::size_t priority = index_of(kPriorities, order.priority).value_or(0);
    m.threshold = rules.thresholds[priority][static_cast<std::size_t>(m.rule - kStageRules.data())];
    // With threshold 10, watch fraction 0.8 and multiplier 2 the bounds are 8, 10 and 20. For an
    // emergency they are 8, 10 and 10, so it goes from Watch straight to Critical.
    const double threshold = m.threshold;
    const bool emergency = kPriorities[priority] == "Emergency";
    // An emergency is critical once overdue.
    m.bounds = {threshold * rules.watch_fraction, threshold,
                emergency ? threshold : threshold * rules.critical_multiplier};
    m.start = *start;
    // A start later than `now` counts as no time elapsed.
    m.elapsed = std::max(0.0, now.seconds_since(*start) / 60.0);
    return m;
}

}  // namespace

// Filled by position, so it must follow the field order of EscalationInput; two swapped stamps
// would still compile.
EscalationInput escalation_input(const DispatchOrder& order) {
    return {order.status,          order.priority,    order.created_at,
            order.acknowledged_at, order.en_route_at, order.on_scene_at};
}

bool is_active_status(std::string_view status) {
    return index_of(kActiveStatuses, status).has_value();
}

// An unknown status gives the same empty result as one without further moves.
std::span<const std::string_view> next_statuses(std::string_view status) {
    for (const StatusTransitions& row : kTransitions)
        if (row.from == status) return row.next;
    return {};
}

std::vector<std::string> allowed_next_statuses(std::string_view status) {
    const std::span<const std::string_view> next = next_statuses(status);
    return {next.begin(), next.end()};
}

Json default_thresholds() { return table_json(kDefaultThresholds); }

// Reads the value the way escalation_rules() does, so the result shows the thresholds that really
// apply.
Json normalized_thresholds(const Json& value) { return table_json(threshold_table(value)); }

// Ignores whether escalation is enabled. A missing start leaves the time empty but keeps key and
// reason.
EscalationStage escalation_stage(const EscalationInput& order) {
    const StageRule* rule = stage_rule(order.status);
    if (!rule) return {};
    return {rule->key, rule->reason, stage_start(*rule, order)};
}

EscalationStage escalation_stage(const DispatchOrder& order) {
    return escalation_stage(escalation_input(order));
}

EscalationRules escalation_rules(const DispatchEscalationSettings& settings) {
    EscalationRules rules;
    rules.enabled = settings.enabled;
    // 80 percent becomes 0.8. At 0 an order is on Watch from its first moment.
    rules.watch_fraction =
        std::clamp(settings.watch_percent / 100.0, 0.0, kMaximumWatchPercent / 100.0);
    rules.critical_multiplier = std::max(settings.critical_multiplier, kMinimumCriticalMultiplier);
    rules.thresholds = threshold_table(settings.thresholds);
    return rules;
}

EscalationReading read_escalation(const EscalationInput& order, const EscalationRules& rules,
                                  DateTime now) {
    const Measure m = measure(order, rules, now);
    if (!m.unmeasured_timer.empty())
        return {.stage = m.rule ? m.rule->key : std::string_view{},
                .unmeasured_timer = m.unmeasured_timer};
    EscalationReading reading;
    // Tested from the highest bound down, since a time past Critical has passed the lower bounds
    // too. The unrounded time decides: 9.96 of 10 minutes is shown as 10.0 but is not yet Overdue.
    if (m.elapsed >= m.bounds[2])
        reading.level = kLevelCritical;
    else if (m.elapsed >= m.bounds[1])
        reading.level = kLevelOverdue;
    else if (m.elapsed >= m.bounds[0])
        reading.level = kLevelWatch;
    if (reading.level != kLevelNone) reading.reason = m.rule->reason;
    reading.stage = m.rule->key;
    reading.elapsed_minutes = round_one_decimal(m.elapsed);
    reading.threshold_minutes = m.threshold;
    // Exactly at the threshold the level is already Overdue or higher, while the timer still reads
    // "0 min remaining".
    const double remaining = m.threshold - m.elapsed;
    reading.overdue = remaining < 0;
    // Nearest whole number, halves to even; never a negative zero.
    reading.timer_minutes = std::llrint(reading.overdue ? -remaining : remaining);
    return reading;
}

// For a measured order the result points into `buffer`, which must outlive it and hold the number
// plus up to 14 characters of unit.
std::string_view timer_text(const EscalationReading& reading, TimerBuffer& buffer) {
    if (!reading.unmeasured_timer.empty()) return reading.unmeasured_timer;
    const std::string_view unit = reading.overdue ? " min overdue" : " min remaining";
    char* end =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), reading.timer_minutes).ptr;
    end = std::copy(unit.begin(), unit.end(), end);
    return {buffer.data(), static_cast<std::size_t>(end - buffer.data())};
}

EscalationState escalation_state(const EscalationReading& reading) {
    TimerBuffer buffer;
    return {.level = std::string(reading.level),
            .reason = std::string(reading.reason),
            .elapsed_minutes = reading.elapsed_minutes,
            .threshold_minutes = reading.threshold_minutes,
            .timer = std::string(timer_text(reading, buffer)),
            .stage = std::string(reading.stage)};
}

EscalationState calculate_escalation(const DispatchOrder& order, const EscalationRules& rules,
                                     DateTime now) {
    return escalation_state(read_escalation(escalation_input(order), rules, now));
}

// Rebuilds the rules on each call; for many orders, build them once and use the other overload.
EscalationState calculate_escalation(const DispatchOrder& order,
                                     const DispatchEscalationSettings& settings, DateTime now) {
    return calculate_escalation(order, escalation_rules(settings), now);
}

std::optional<DateTime> next_level_change(const EscalationInput& order,
                                          const EscalationRules& rules, DateTime now) {
    const Measure m = measure(order, rules, now);
    if (!m.unmeasured_timer.empty()) return std::nullopt;
    for (const double minutes : m.bounds) {
        // With bounds 8, 10 and 20, an order at 5 minutes gets the moment of minute 8 and one at 9
        // that of minute 10. Past the last bound there is no further change.
        if (m.elapsed >= minutes) continue;
        // Rounded to the microsecond: never later than the compared moment.
        const DateTime moment{m.start.micros +
                              static_cast<std::int64_t>(std::floor(minutes * 60e6))};
        // At least a microsecond after `now`, so a caller who waits for this moment and asks again
        // moves forward even if rounding down lands on `now`.
        return std::max(moment, DateTime{now.micros + 1});
    }
    return std::nullopt;
}

}  // namespace teskar::api::dispatch
