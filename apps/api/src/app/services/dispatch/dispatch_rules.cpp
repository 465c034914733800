#include "app/services/dispatch/dispatch_rules.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "app/text.hpp"

namespace teskar::api::dispatch {
namespace {

// The stage of each active status, in kActiveStatuses order.
struct StageRule {
    std::string_view status;
    std::string_view key;
    std::string_view reason;
};
constexpr std::array<StageRule, 4> kStageRules{{
    {"New", "acknowledge", "Acknowledgement overdue"},
    {"Acknowledged", "en_route", "En-route update overdue"},
    {"En Route", "on_scene", "Arrival / on-scene update overdue"},
    {"On Scene", "on_scene_duration", "On-scene assignment running long"},
}};

template <std::size_t N>
std::optional<std::size_t> index_of(const std::array<std::string_view, N>& words,
                                    std::string_view word) {
    const auto found = std::find(words.begin(), words.end(), word);
    if (found == words.end()) return std::nullopt;
    return static_cast<std::size_t>(found - words.begin());
}

int clamp_to_int(double value) {
    return static_cast<int>(std::clamp(value, double(INT_MIN), double(INT_MAX)));
}

// The value as a whole number of minutes, if it reads as one.
std::optional<int> whole_minutes(const Json& value) {
    if (value.is_number_integer()) {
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
    std::array<std::array<int, 4>, 4> table = kDefaultThresholds;
    if (!value.is_object()) return table;
    for (std::size_t p = 0; p < kPriorities.size(); ++p) {
        const auto stages = value.find(kPriorities[p]);
        if (stages == value.end() || !stages->is_object()) continue;
        for (std::size_t s = 0; s < kStageKeys.size(); ++s) {
            const auto minutes = stages->find(kStageKeys[s]);
            if (minutes == stages->end()) continue;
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
// which the C library's formatting does exactly.
double round_one_decimal(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return std::strtod(buffer, nullptr);
}

// Nearest whole number, halves to even; never a negative zero.
long long round_whole(double value) { return std::llrint(value); }

std::string timer_text(double difference) {
    if (difference >= 0) return std::to_string(round_whole(difference)) + " min remaining";
    return std::to_string(round_whole(-difference)) + " min overdue";
}

EscalationState inactive(std::string timer, std::string stage = "") {
    EscalationState state;
    state.timer = std::move(timer);
    state.stage = std::move(stage);
    return state;
}

}  // namespace

bool is_active_status(std::string_view status) {
    return index_of(kActiveStatuses, status).has_value();
}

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

Json normalized_thresholds(const Json& value) { return table_json(threshold_table(value)); }

EscalationStage escalation_stage(const DispatchOrder& order) {
    const auto rule = std::find_if(kStageRules.begin(), kStageRules.end(),
                                   [&](const StageRule& r) { return r.status == order.status; });
    if (rule == kStageRules.end()) return {};
    // A creation time never set (the zero time) counts as missing.
    std::optional<DateTime> created;
    if (order.created_at != DateTime{}) created = order.created_at;
    const auto first_set = [](std::initializer_list<std::optional<DateTime>> stamps) {
        for (const auto& stamp : stamps)
            if (stamp) return stamp;
        return std::optional<DateTime>{};
    };
    std::optional<DateTime> start;
    if (rule->key == "acknowledge")
        start = created;
    else if (rule->key == "en_route")
        start = first_set({order.acknowledged_at, created});
    else if (rule->key == "on_scene")
        start = first_set({order.en_route_at, order.acknowledged_at, created});
    else
        start = first_set({order.on_scene_at, order.en_route_at, created});
    return {std::string(rule->key), std::string(rule->reason), start};
}

EscalationRules escalation_rules(const DispatchEscalationSettings& settings) {
    EscalationRules rules;
    rules.enabled = settings.enabled;
    rules.watch_fraction =
        std::clamp(settings.watch_percent / 100.0, 0.0, kMaximumWatchPercent / 100.0);
    rules.critical_multiplier = std::max(settings.critical_multiplier, kMinimumCriticalMultiplier);
    rules.thresholds = threshold_table(settings.thresholds);
    return rules;
}

EscalationState calculate_escalation(const DispatchOrder& order, const EscalationRules& rules,
                                     DateTime now) {
    if (!is_active_status(order.status)) return inactive("Not active");
    if (!rules.enabled) return inactive("Disabled");
    const EscalationStage stage = escalation_stage(order);
    if (!stage.start) return inactive("Time unavailable", stage.key);

    const std::size_t priority = index_of(kPriorities, order.priority).value_or(0);
    const std::size_t stage_index = *index_of(kStageKeys, stage.key);
    const int threshold = rules.thresholds[priority][stage_index];
    const double elapsed = std::max(0.0, now.seconds_since(*stage.start) / 60.0);

    std::string_view level = kLevelNone;
    const bool emergency = kPriorities[priority] == "Emergency";
    if (elapsed >= threshold * rules.critical_multiplier || (emergency && elapsed >= threshold))
        level = kLevelCritical;
    else if (elapsed >= threshold)
        level = kLevelOverdue;
    else if (elapsed >= threshold * rules.watch_fraction)
        level = kLevelWatch;

    EscalationState state;
    state.level = std::string(level);
    if (level != kLevelNone) state.reason = stage.reason;
    state.elapsed_minutes = round_one_decimal(elapsed);
    state.threshold_minutes = threshold;
    state.timer = timer_text(threshold - elapsed);
    state.stage = stage.key;
    return state;
}

EscalationState calculate_escalation(const DispatchOrder& order,
                                     const DispatchEscalationSettings& settings, DateTime now) {
    return calculate_escalation(order, escalation_rules(settings), now);
}

std::optional<DateTime> next_level_change(const DispatchOrder& order, const EscalationRules& rules,
                                          DateTime now) {
    if (!is_active_status(order.status) || !rules.enabled) return std::nullopt;
    const EscalationStage stage = escalation_stage(order);
    if (!stage.start) return std::nullopt;
    const std::size_t priority = index_of(kPriorities, order.priority).value_or(0);
    const double threshold = rules.thresholds[priority][*index_of(kStageKeys, stage.key)];
    const bool emergency = kPriorities[priority] == "Emergency";
    const double elapsed = std::max(0.0, now.seconds_since(*stage.start) / 60.0);
    // The level bounds of calculate_escalation, in rising order.
    const std::array<double, 3> bounds{
        threshold * rules.watch_fraction, threshold,
        emergency ? threshold : threshold * rules.critical_multiplier};
    for (const double minutes : bounds) {
        if (elapsed >= minutes) continue;
        // Rounded to the microsecond: never later than the compared moment.
        const DateTime moment{stage.start->micros +
                              static_cast<std::int64_t>(std::floor(minutes * 60e6))};
        return std::max(moment, DateTime{now.micros + 1});
    }
    return std::nullopt;
}

}  // namespace teskar::api::dispatch
