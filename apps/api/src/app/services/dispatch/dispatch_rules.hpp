#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/datetime.hpp"
#include "app/json.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/settings_tables.hpp"
#include "app/schemas/dispatch_words.hpp"

namespace teskar::api::dispatch {

// Orders that are escalated, refreshed and counted as active.
inline constexpr std::array<std::string_view, 4> kActiveStatuses{"New", "Acknowledged", "En Route",
                                                                 "On Scene"};
inline constexpr std::array<std::string_view, 2> kFinalStatuses{"Completed", "Cancelled"};
// What every filter and counter of "escalated" orders counts.
inline constexpr std::array<std::string_view, 3> kEscalatedLevels{"Watch", "Overdue", "Critical"};

inline constexpr std::string_view kLevelNone = "None";
inline constexpr std::string_view kLevelWatch = "Watch";
inline constexpr std::string_view kLevelOverdue = "Overdue";
inline constexpr std::string_view kLevelCritical = "Critical";

bool is_active_status(std::string_view status);

// The statuses an order may move to next, in the order people are offered them.
struct StatusTransitions {
    std::string_view from{};
    std::span<const std::string_view> next{};
};

namespace detail {
inline constexpr std::array<std::string_view, 2> kFromNew{"Acknowledged", "Cancelled"};
inline constexpr std::array<std::string_view, 4> kFromAcknowledged{"En Route", "On Scene",
                                                                   "Completed", "Cancelled"};
inline constexpr std::array<std::string_view, 3> kFromEnRoute{"On Scene", "Completed", "Cancelled"};
inline constexpr std::array<std::string_view, 2> kFromOnScene{"Completed", "Cancelled"};
}  // namespace detail

// Completed and Cancelled are final.
inline constexpr std::array<StatusTransitions, 6> kTransitions{{
    {"New", detail::kFromNew},
    {"Acknowledged", detail::kFromAcknowledged},
    {"En Route", detail::kFromEnRoute},
    {"On Scene", detail::kFromOnScene},
    {"Completed", {}},
    {"Cancelled", {}},
}};

// The status's row of kTransitions; empty for an unknown status.
std::span<const std::string_view> next_statuses(std::string_view status);
// next_statuses as a new list.
std::vector<std::string> allowed_next_statuses(std::string_view status);

// The stage keys of the threshold table, in its order.
inline constexpr std::array<std::string_view, 4> kStageKeys{"acknowledge", "en_route", "on_scene",
                                                            "on_scene_duration"};

// Whole minutes per priority (kPriorities order) and stage (kStageKeys order).
inline constexpr std::array<std::array<int, 4>, 4> kDefaultThresholds{{
    {10, 15, 20, 90},
    {5, 10, 15, 60},
    {3, 5, 10, 45},
    {1, 3, 5, 30},
}};

// Bounds of the other settings: Watch begins at a share of the threshold (a stored 0
// reads as the default), Critical at a multiple of it.
inline constexpr int kDefaultWatchPercent = 80;
inline constexpr int kMaximumWatchPercent = 99;
inline constexpr double kDefaultCriticalMultiplier = 2.0;
inline constexpr double kMinimumCriticalMultiplier = 1.1;

// kDefaultThresholds as the stored JSON form {"Routine": {"acknowledge": 10, …}, …}.
Json default_thresholds();

// The complete 4 x 4 table from any value: entries that are missing or not whole
// numbers take the default, fractions are cut toward zero, everything is at least 1,
// unknown priorities and stages are dropped. Keys in kPriorities/kStageKeys order.
Json normalized_thresholds(const Json& value);

// The columns of an order that its escalation is computed from.
struct EscalationInput {
    std::string_view status{};
    std::string_view priority{};
    DateTime created_at{};
    std::optional<DateTime> acknowledged_at{};
    std::optional<DateTime> en_route_at{};
    std::optional<DateTime> on_scene_at{};
};
EscalationInput escalation_input(const DispatchOrder& order);

// The stage an order's status is in: what its escalation measures and from when.
struct EscalationStage {
    std::string_view key{};     // empty for a status that is not active
    std::string_view reason{};  // shown while the level is not "None"
    std::optional<DateTime> start{};
};

// The stage of the order's status with its start, the first stamp of the status's
// fall-back list that is set (On Scene never falls back to `acknowledged_at`).
EscalationStage escalation_stage(const EscalationInput& order);
EscalationStage escalation_stage(const DispatchOrder& order);

// The settings reduced to what the computation needs, for computing many orders at
// one moment without normalising the table each time.
struct EscalationRules {
    bool enabled = true;
    double watch_fraction = 0.8;
    double critical_multiplier = 2.0;
    std::array<std::array<int, 4>, 4> thresholds = kDefaultThresholds;
};
EscalationRules escalation_rules(const DispatchEscalationSettings& settings);

// The escalation state of one order at one moment, its words the constants above, so
// that many orders are read without a text each.
struct EscalationReading {
    std::string_view level = kLevelNone;
    std::string_view reason{};
    std::string_view stage{};
    double elapsed_minutes = 0.0;  // one decimal
    int threshold_minutes = 0;
    // "Not active", "Disabled" or "Time unavailable" for an order whose time is not
    // measured; otherwise empty, and the timer counts `timer_minutes` remaining or,
    // once the threshold is passed, overdue.
    std::string_view unmeasured_timer{};
    long long timer_minutes = 0;
    bool overdue = false;
};
EscalationReading read_escalation(const EscalationInput& order, const EscalationRules& rules,
                                  DateTime now);

// Room for any timer text.
using TimerBuffer = std::array<char, 48>;
// "12 min remaining", "3 min overdue" or the unmeasured timer; a count is written into
// `buffer`, which the answer then points into.
std::string_view timer_text(const EscalationReading& reading, TimerBuffer& buffer);

// The escalation state of one order at one moment, as texts.
struct EscalationState {
    std::string level = std::string(kLevelNone);
    std::string reason{};
    double elapsed_minutes = 0.0;  // one decimal
    int threshold_minutes = 0;
    std::string timer{};
    std::string stage{};
};
EscalationState escalation_state(const EscalationReading& reading);

// The state of `order` at `now` under `settings` (as get_escalation_settings gives
// it). Needs no database.
EscalationState calculate_escalation(const DispatchOrder& order,
                                     const DispatchEscalationSettings& settings, DateTime now);
EscalationState calculate_escalation(const DispatchOrder& order, const EscalationRules& rules,
                                     DateTime now);

// The first moment after `now` at which `order`'s computed level moves on by time alone
// (Watch, Overdue or Critical begins); none for an order that time no longer changes
// (not active, escalation off, no stage start, already at its last level). May come a
// microsecond early, never late.
std::optional<DateTime> next_level_change(const EscalationInput& order,
                                          const EscalationRules& rules, DateTime now);

}  // namespace teskar::api::dispatch
