// Dispatch status flow and escalation levels computed at set moments, without a database.
#include "app/services/dispatch/dispatch_rules.hpp"

#include <gtest/gtest.h>

namespace teskar::test {
namespace {

using namespace api;
using namespace api::dispatch;

// The parse result is dereferenced without a check, so pass only text that parse_datetime accepts.
DateTime at(const char* text) { return *parse_datetime(text); }

// Zero point of the time arithmetic here. It must stay above kAck and kEnRoute, which are computed
// from it when the program starts, in the order of their definition.
const DateTime kCreated = at("2026-03-02 08:00:00");

// Takes fractions, since the cases sit just beside a bound: 7.9 minutes becomes 474 seconds.
DateTime minutes_after(DateTime start, double minutes) { return start.plus_seconds(minutes * 60); }

// Leaves the acknowledged, en-route and on-scene stamps unset, so a stage start falls back to
// kCreated unless stamped() fills them in.
DispatchOrder order_in(const std::string& status, const std::string& priority = "Routine") {
    return DispatchOrder{
        .dispatch_id = "DSP-1", .created_at = kCreated, .priority = priority, .status = status};
}

// Sets only the thresholds and leaves the rest to the member defaults. The cases rely on those
// being enabled, a watch of 80 percent and a critical multiplier of 2: with a threshold of 10,
// Watch starts at 8 minutes and Critical at 20.
DispatchEscalationSettings defaults() {
    return DispatchEscalationSettings{.thresholds = default_thresholds()};
}

// One row of the table: the inputs up to minutes, then what calculate_escalation must answer. The
// order of the fields matters, because the rows are filled by position.
struct EscalationCase {
    const char* what;
    DispatchOrder order;
    DispatchEscalationSettings settings;
    double minutes;  // after kCreated
    const char* level;
    // Whole minutes left or over, with ties going to the even number: 2.5 left reads as 2 and 3.5
    // as 4. The wording turns to overdue only once the threshold is passed, not when it is
    // reached.
    const char* timer;
    // Minutes since the stage began, rounded to one decimal with ties to even, so 0.25 is expected
    // as 0.2 and 0.75 as 0.8.
    double elapsed;
    // Zero when no threshold applies: a finished or unknown status, escalation disabled, or no
    // usable start time.
    int threshold;
    // Empty when the status has no stage or escalation is off. An order without a start time still
    // names its stage.
    const char* stage;
};

// The percentage is taken of the threshold: 99 with a threshold of 10 leaves Watch only the band
// from 9.9 to 10 minutes.
DispatchEscalationSettings with_watch(int percent) {
    DispatchEscalationSettings settings = defaults();
    settings.watch_percent = percent;
    return settings;
}

// Critical starts at the threshold times this factor. A factor of 1.0 is expected to act as 1.1,
// so with a threshold of 10 Critical starts at 11 minutes and Overdue keeps a band of its own.
DispatchEscalationSettings with_multiplier(double multiplier) {
    DispatchEscalationSettings settings = defaults();
    settings.critical_multiplier = multiplier;
    return settings;
}

DispatchEscalationSettings disabled() {
    DispatchEscalationSettings settings = defaults();
    settings.enabled = false;
    return settings;
}

// Works on a copy, so the order passed in keeps its stamps. All three are overwritten, and an
// empty argument clears its stamp.
DispatchOrder stamped(DispatchOrder order, std::optional<DateTime> acknowledged,
                      std::optional<DateTime> en_route, std::optional<DateTime> on_scene) {
    order.acknowledged_at = acknowledged;
    order.en_route_at = en_route;
    order.on_scene_at = on_scene;
    return order;
}

// This stamp and the next lie at different distances from creation, so the elapsed time shows
// which start was used. At 21 minutes it is 21 from creation, 19 from kAck and 16 from kEnRoute.
const DateTime kAck = minutes_after(kCreated, 2);
const DateTime kEnRoute = minutes_after(kCreated, 5);

// Rows come in pairs on either side of a bound where they can, so a comparison that changes from
// "at least" to "more than" fails one of them. Where a stamp is the start, minutes is written as a
// sum: 2 + 15 means 15 minutes after kAck.
std::vector<EscalationCase> escalation_cases() {
    const DispatchOrder routine = order_in("New");
    DispatchOrder never_created = routine;
    // An empty time stands for a missing creation date. The result must then be "Time unavailable"
    // at level None, not an age counted from some zero date.
    never_created.created_at = DateTime{};
    DispatchOrder future = routine;
    // Starts 30 minutes after the moment asked about. Elapsed is held at 0 instead of going to
    // -30, so the full 10 minutes remain.
    future.created_at = minutes_after(kCreated, 30);
    // Emergency has no Overdue step: with a threshold of 1 it goes from Watch straight to Critical
    // at 1 minute, although the multiplier alone would put that at 2. Urgent follows the usual
    // sum, 3 times 2, and is Critical at 6.
    return {
        {"routine new just before watch", routine, defaults(), 7.9, "None", "2 min remaining", 7.9,
         10, "acknowledge"},
        {"routine new at watch", routine, defaults(), 8, "Watch", "2 min remaining", 8.0, 10,
         "acknowledge"},
        {"routine new at threshold", routine, defaults(), 10, "Overdue", "0 min remaining", 10.0,
         10, "acknowledge"},
        {"routine new just past threshold", routine, defaults(), 10.4, "Overdue", "0 min overdue",
         10.4, 10, "acknowledge"},
        {"routine new before critical", routine, defaults(), 19.9, "Overdue", "10 min overdue",
         19.9, 10, "acknowledge"},
        {"routine new at critical", routine, defaults(), 20, "Critical", "10 min overdue", 20.0, 10,
         "acknowledge"},
        {"emergency below its threshold", order_in("New", "Emergency"), defaults(), 0.9, "Watch",
         "0 min remaining", 0.9, 1, "acknowledge"},
        {"emergency at its threshold", order_in("New", "Emergency"), defaults(), 1, "Critical",
         "0 min remaining", 1.0, 1, "acknowledge"},
        {"watch 99 just before the band", routine, with_watch(99), 9.8, "None", "0 min remaining",
         9.8, 10, "acknowledge"},
        {"watch 99 in the last percent", routine, with_watch(99), 9.9, "Watch", "0 min remaining",
         9.9, 10, "acknowledge"},
        {"multiplier 1.0 acts as 1.1, below", routine, with_multiplier(1.0), 10.9, "Overdue",
         "1 min overdue", 10.9, 10, "acknowledge"},
        {"multiplier 1.0 acts as 1.1, at", routine, with_multiplier(1.0), 11, "Critical",
         "1 min overdue", 11.0, 10, "acknowledge"},
        {"timer tie 2.5 goes to even", routine, defaults(), 7.5, "None", "2 min remaining", 7.5, 10,
         "acknowledge"},
        {"timer tie 3.5 goes to even", routine, defaults(), 6.5, "None", "4 min remaining", 6.5, 10,
         "acknowledge"},
        {"timer tie 0.5 goes to even", routine, defaults(), 9.5, "Watch", "0 min remaining", 9.5,
         10, "acknowledge"},
        {"overdue tie 2.5 goes to even", routine, defaults(), 12.5, "Overdue", "2 min overdue",
         12.5, 10, "acknowledge"},
        {"overdue tie 3.5 goes to even", routine, defaults(), 13.5, "Overdue", "4 min overdue",
         13.5, 10, "acknowledge"},
        {"elapsed 0.25 rounds to 0.2", routine, defaults(), 0.25, "None", "10 min remaining", 0.2,
         10, "acknowledge"},
        {"elapsed 0.75 rounds to 0.8", routine, defaults(), 0.75, "None", "9 min remaining", 0.8,
         10, "acknowledge"},
        {"acknowledged from its stamp", stamped(order_in("Acknowledged"), kAck, {}, {}), defaults(),
         2 + 15, "Overdue", "0 min remaining", 15.0, 15, "en_route"},
        {"acknowledged without stamp from creation", order_in("Acknowledged"), defaults(), 15,
         "Overdue", "0 min remaining", 15.0, 15, "en_route"},
        {"en route falls back to acknowledgement", stamped(order_in("En Route"), kAck, {}, {}),
         defaults(), 2 + 20, "Overdue", "0 min remaining", 20.0, 20, "on_scene"},
        {"en route from its own stamp", stamped(order_in("En Route"), kAck, kEnRoute, {}),
         defaults(), 5 + 16, "Watch", "4 min remaining", 16.0, 20, "on_scene"},
        {"on scene skips the acknowledgement", stamped(order_in("On Scene"), kAck, {}, {}),
         defaults(), 90, "Overdue", "0 min remaining", 90.0, 90, "on_scene_duration"},
        {"on scene falls back to en route", stamped(order_in("On Scene"), kAck, kEnRoute, {}),
         defaults(), 5 + 60, "None", "30 min remaining", 60.0, 90, "on_scene_duration"},
        {"priority thresholds", order_in("New", "Priority"), defaults(), 5, "Overdue",
         "0 min remaining", 5.0, 5, "acknowledge"},
        {"urgent thresholds", order_in("New", "Urgent"), defaults(), 6, "Critical", "3 min overdue",
         6.0, 3, "acknowledge"},
        {"unknown priority uses routine", order_in("New", "Whenever"), defaults(), 10, "Overdue",
         "0 min remaining", 10.0, 10, "acknowledge"},
        {"a start in the future", future, defaults(), 0, "None", "10 min remaining", 0.0, 10,
         "acknowledge"},
        {"finished order", order_in("Completed"), defaults(), 500, "None", "Not active", 0.0, 0,
         ""},
        {"unknown status", order_in("Parked"), defaults(), 500, "None", "Not active", 0.0, 0, ""},
        {"escalation disabled", routine, disabled(), 500, "None", "Disabled", 0.0, 0, ""},
        {"no stage start", never_created, defaults(), 500, "None", "Time unavailable", 0.0, 0,
         "acknowledge"},
    };
}

TEST(DispatchEscalation, LevelTimerAndElapsedAtSetMoments) {
    for (const EscalationCase& c : escalation_cases()) {
        SCOPED_TRACE(c.what);
        // The moment is passed in rather than read from a clock, which is what makes the exact
        // bounds testable.
        const EscalationState state =
            calculate_escalation(c.order, c.settings, minutes_after(kCreated, c.minutes));
        EXPECT_EQ(state.level, c.level);
        EXPECT_EQ(state.timer, c.timer);
        EXPECT_DOUBLE_EQ(state.elapsed_minutes, c.elapsed);
        EXPECT_EQ(state.threshold_minutes, c.threshold);
        EXPECT_EQ(state.stage, c.stage);
        // A reason is present exactly when there is a level, so Watch must carry one too and None
        // must not.
        EXPECT_EQ(state.reason.empty(), state.level == "None");
    }
}

// The orders carry no stamps, so each stage counts from kCreated. After 1000 minutes even the
// longest Routine stage, 90 minutes and Critical at 180, is far past its last bound.
TEST(DispatchEscalation, EachStageHasItsReason) {
    const std::vector<std::pair<std::string, std::string>> reasons{
        {"New", "Acknowledgement overdue"},
        {"Acknowledged", "En-route update overdue"},
        {"En Route", "Arrival / on-scene update overdue"},
        {"On Scene", "On-scene assignment running long"},
    };
    for (const auto& [status, reason] : reasons) {
        SCOPED_TRACE(status);
        const EscalationState state =
            calculate_escalation(order_in(status), defaults(), minutes_after(kCreated, 1000));
        EXPECT_EQ(state.level, "Critical");
        EXPECT_EQ(state.reason, reason);
    }
}

TEST(DispatchEscalation, StoredThresholdsAreNormalisedBeforeUse) {
    DispatchEscalationSettings settings = defaults();
    // One value needs cutting and one entry is not an object, as a stored row might hold. The
    // other priorities and stages are absent.
    settings.thresholds = Json::parse(R"({"Routine": {"acknowledge": 2.7}, "Urgent": "x"})");
    const EscalationState state =
        calculate_escalation(order_in("New"), settings, minutes_after(kCreated, 2));
    // 2.7 is cut to 2, so an age of exactly 2 minutes has reached the threshold. Against 2.7 it
    // would be 74 percent and still below Watch.
    EXPECT_EQ(state.threshold_minutes, 2);
    EXPECT_EQ(state.level, "Overdue");
    // Asked at the moment of creation, since only the threshold matters here: the text "x" is
    // dropped and Urgent falls back to 3.
    EXPECT_EQ(calculate_escalation(order_in("New", "Urgent"), settings, kCreated).threshold_minutes,
              3);
}

TEST(DispatchEscalation, NormalisedThresholdsAreTheFullTableInOrder) {
    // Compared as text, so the order of the keys counts as well as the values. It is not
    // alphabetical, and Json has to keep keys in the order they were inserted.
    const std::string full_defaults =
        R"({"Routine":{"acknowledge":10,"en_route":15,"on_scene":20,"on_scene_duration":90},)"
        R"("Priority":{"acknowledge":5,"en_route":10,"on_scene":15,"on_scene_duration":60},)"
        R"("Urgent":{"acknowledge":3,"en_route":5,"on_scene":10,"on_scene_duration":45},)"
        R"("Emergency":{"acknowledge":1,"en_route":3,"on_scene":5,"on_scene_duration":30}})";
    EXPECT_EQ(default_thresholds().dump(), full_defaults);

    struct Case {
        const char* what;
        const char* given;
        const char* priority;
        const char* stage;
        int expected;
    };
    // A number is cut towards zero and then raised to at least 1, so -0.5 becomes 0 and then 1.
    // Text counts only when it holds a whole number, spaces around it allowed. Anything else, such
    // as "7.5", true or null, gives way to the default for that one stage.
    const std::vector<Case> cases{
        {"not an object", R"([1, 2])", "Routine", "acknowledge", 10},
        {"a text", R"("fast")", "Emergency", "on_scene", 5},
        {"only urgent, raised to 1", R"({"Urgent": {"acknowledge": 0}})", "Urgent", "acknowledge",
         1},
        {"the others keep defaults", R"({"Urgent": {"acknowledge": 0}})", "Priority", "en_route",
         10},
        {"a fraction is cut", R"({"Routine": {"en_route": 2.7}})", "Routine", "en_route", 2},
        {"a negative fraction is cut then raised", R"({"Routine": {"en_route": -0.5}})", "Routine",
         "en_route", 1},
        {"a negative number is raised", R"({"Routine": {"on_scene": -3}})", "Routine", "on_scene",
         1},
        {"a whole number text", R"({"Routine": {"on_scene": " 7 "}})", "Routine", "on_scene", 7},
        {"a fraction text", R"({"Routine": {"on_scene": "7.5"}})", "Routine", "on_scene", 20},
        {"a flag", R"({"Routine": {"on_scene": true}})", "Routine", "on_scene", 20},
        {"a null", R"({"Routine": {"on_scene": null}})", "Routine", "on_scene", 20},
        {"a priority that is no object", R"({"Priority": 4})", "Priority", "acknowledge", 5},
        {"an unknown stage beside a known one", R"({"Priority": {"lunch": 4, "acknowledge": 6}})",
         "Priority", "acknowledge", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Json table = normalized_thresholds(Json::parse(c.given));
        // Four priorities with four stages each must come out whatever went in, so callers can
        // look up any pair without checking for it.
        EXPECT_EQ(table.size(), 4u);
        for (const auto& [priority, stages] : table.items())
            EXPECT_EQ(stages.size(), 4u) << priority;
        EXPECT_EQ(table.at(c.priority).at(c.stage), c.expected);
    }
    // Unknown priorities are dropped; the order is the table's, whatever was sent.
    const Json reordered = normalized_thresholds(Json::parse(
        R"({"Bogus": {"acknowledge": 4}, "Emergency": {"on_scene_duration": 30, "acknowledge": 1}})"));
    // The Emergency values sent equal the defaults, 1 and 30, so the whole text must match again
    // although they arrived in another order.
    EXPECT_EQ(reordered.dump(), full_defaults);
}

TEST(DispatchStatusFlow, AllowedNextStatusesFollowTheTransitionTable) {
    // "Parked" shows that an unknown status leads nowhere instead of failing, and "new" that the
    // names are matched with their case.
    const std::vector<std::pair<std::string, std::vector<std::string>>> table{
        {"New", {"Acknowledged", "Cancelled"}},
        {"Acknowledged", {"En Route", "On Scene", "Completed", "Cancelled"}},
        {"En Route", {"On Scene", "Completed", "Cancelled"}},
        {"On Scene", {"Completed", "Cancelled"}},
        {"Completed", {}},
        {"Cancelled", {}},
        {"Parked", {}},
        {"new", {}},
    };
    for (const auto& [status, next] : table)
        EXPECT_EQ(allowed_next_statuses(status), next) << status;

    // Each answer is a new list: changing one leaves the table alone.
    std::vector<std::string> first = allowed_next_statuses("New");
    first.push_back("Completed");
    EXPECT_EQ(allowed_next_statuses("New").size(), 2u);
}

TEST(DispatchStatusFlow, StageStartsFollowTheirFallBacks) {
    EXPECT_EQ(escalation_stage(order_in("New")).start, kCreated);
    EXPECT_EQ(escalation_stage(stamped(order_in("Acknowledged"), kAck, {}, {})).start, kAck);
    EXPECT_EQ(escalation_stage(stamped(order_in("En Route"), kAck, {}, {})).start, kAck);
    EXPECT_EQ(escalation_stage(order_in("En Route")).start, kCreated);
    // The acknowledgement is set but not used: without an en-route stamp, On Scene goes straight
    // back to creation. En Route does use the acknowledgement, as checked above.
    EXPECT_EQ(escalation_stage(stamped(order_in("On Scene"), kAck, {}, {})).start, kCreated);
    const DateTime arrived = minutes_after(kCreated, 7);
    EXPECT_EQ(escalation_stage(stamped(order_in("On Scene"), kAck, kEnRoute, {})).start, kEnRoute);
    // With all three stamps set, the status's own one wins.
    EXPECT_EQ(escalation_stage(stamped(order_in("On Scene"), kAck, kEnRoute, arrived)).start,
              arrived);
    // A finished order has no stage: key and reason are empty and the start tests as false.
    const EscalationStage finished = escalation_stage(order_in("Cancelled"));
    EXPECT_EQ(finished.key, "");
    EXPECT_EQ(finished.reason, "");
    EXPECT_FALSE(finished.start);
}

}  // namespace
}  // namespace teskar::test
