// The bound of the bodies held across connections, and one connection's share of it by
// request: a body's bytes go back when its own answer is written, not an earlier one's,
// also for a connection that pipelines more bodies than it keeps apart.
#include "app/http/body_budget.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace teskar::test {
namespace {

using api::http::BodyBudget;
using api::http::HeldBodies;

TEST(BodyBudget, TakesUpToItsBoundAndNoMore) {
    BodyBudget budget(100);
    EXPECT_TRUE(budget.take(60));
    EXPECT_FALSE(budget.take(41));
    EXPECT_EQ(budget.held(), 60u);
    EXPECT_TRUE(budget.take(40));
    EXPECT_FALSE(budget.take(1));
    budget.give_back(100);
    EXPECT_TRUE(budget.take(100));
}

// One connection's requests, in order: each begins, holds its body's bytes (0: none),
// and after all are read the answers come one by one.
TEST(HeldBodies, EachAnswerGivesBackItsOwnRequestsBytes) {
    struct Case {
        std::string name;
        std::vector<std::uint64_t> bodies;
        std::vector<std::uint64_t> held_after_each_answer;
    };
    const std::vector<Case> cases = {
        {"bodies among requests without", {5, 0, 3, 0}, {3, 3, 0, 0}},
        {"a first request without", {0, 7}, {7, 0}},
        // Ten bodies share the eight places: the last three are held until the last is
        // answered.
        {"more bodies than places", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {9, 8, 7, 6, 5, 4, 3, 3, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BodyBudget budget(1000);
        HeldBodies held;
        for (const std::uint64_t bytes : c.bodies) {
            held.begin();
            ASSERT_TRUE(held.hold(budget, bytes));
        }
        for (const std::uint64_t expected : c.held_after_each_answer) {
            held.answered(budget);
            EXPECT_EQ(budget.held(), expected);
        }
    }
}

TEST(HeldBodies, AChunkedBodyGrowsUntilTheBudgetIsFullThenAllGoesBack) {
    BodyBudget budget(10);
    HeldBodies first, second;
    first.begin();
    EXPECT_TRUE(first.hold(budget, 4));
    EXPECT_TRUE(first.hold(budget, 4));
    second.begin();
    EXPECT_FALSE(second.hold(budget, 3));
    EXPECT_TRUE(second.hold(budget, 2));
    EXPECT_EQ(budget.held(), 10u);
    // The first connection ends unanswered: what it held goes back.
    first.release_all(budget);
    EXPECT_EQ(budget.held(), 2u);
    second.answered(budget);
    EXPECT_EQ(budget.held(), 0u);
}

}  // namespace
}  // namespace teskar::test
