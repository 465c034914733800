#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/datetime.hpp"
#include "support/db_test_database.hpp"
#include "support/test_app.hpp"

// Fixture bases for tests run once per backend (the gtest parameter). Each skips the test
// when the backend has no server; a derived SetUp calls the base first and returns when
// the base left its member empty.
namespace teskar::test {

// gtest's parameter name of a backend: "Sqlite", "Postgresql".
inline std::string backend_param_name(const ::testing::TestParamInfo<Backend>& info) {
    return backend_name(info.param);
}

// A fresh database of the test's backend holding `schema`.
template <Schema schema = Schema::AllTables>
class BackendDatabaseTest : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        TESKAR_REQUIRE_BACKEND(GetParam());
        database_.emplace(GetParam(), schema);
    }

    std::optional<TestDatabase> database_;
};

// The whole service in process on the test's backend, seeded with the sample installation.
class SeededAppTest : public ::testing::TestWithParam<Backend> {
  protected:
    // `start`: the clock's time from before the seeding on; without it the clock starts now.
    explicit SeededAppTest(std::optional<api::DateTime> start = std::nullopt) : start_(start) {}

    void SetUp() override {
        TESKAR_REQUIRE_BACKEND(GetParam());
        app_.emplace(GetParam());
        if (start_) app_->clock().set(*start_);
        app_->seed();
    }

    std::optional<TestApp> app_;

  private:
    std::optional<api::DateTime> start_;
};

}  // namespace teskar::test

// Runs every TEST_P of `suite` on SQLite and on PostgreSQL, as "prefix/suite.case/Sqlite"
// and "prefix/suite.case/Postgresql".
#define TESKAR_ON_BOTH_BACKENDS(prefix, suite)                                                   \
    INSTANTIATE_TEST_SUITE_P(                                                                    \
        prefix, suite,                                                                           \
        ::testing::Values(::teskar::test::Backend::Sqlite, ::teskar::test::Backend::Postgresql), \
        ::teskar::test::backend_param_name)
