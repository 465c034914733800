#include "app/services/identifiers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <set>

#include "app/datetime.hpp"

namespace teskar::api {
namespace {

using namespace std::chrono;

// A far-off local zone for one test: the identifier's date must not come from it.
class FarLocalZone {
  public:
    FarLocalZone() {
        ::setenv("TZ", "Pacific/Kiritimati", 1);  // UTC+14: its date differs from UTC's
        ::tzset();
    }
    ~FarLocalZone() {
        ::unsetenv("TZ");
        ::tzset();
    }
};

DateTime at(const char* moment) { return *parse_datetime(moment); }

TEST(PublicId, HasThePrefixTheUtcDateAndEightUpperCaseHexDigits) {
    const FarLocalZone zone;
    const std::regex shape(R"(^(RPT|DSP|SHF|POST|EOS|SOS)-\d{8}-[0-9A-F]{8}$)");
    for (std::string_view prefix : {kReportIdPrefix, kDispatchIdPrefix, kShiftIdPrefix,
                                    kPostIdPrefix, kEndOfShiftIdPrefix, kEmergencyIdPrefix}) {
        const std::string id = public_id(prefix, at("2025-03-01T12:00:00Z"));
        SCOPED_TRACE(id);
        EXPECT_TRUE(std::regex_match(id, shape));
        EXPECT_TRUE(id.starts_with(std::string(prefix) + "-20250301-"));
        EXPECT_EQ(id.size(), prefix.size() + 18);
    }
}

TEST(PublicId, TakesTheDateOfTheUtcDayWhateverTheLocalZone) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"2025-03-01T23:59:59.990Z", "DSP-20250301-"},
        {"2025-03-02T00:00:00Z", "DSP-20250302-"},
        {"2024-02-29T10:00:00-13:00", "DSP-20240229-"},  // 23:00 UTC
        {"2025-12-31T23:59:59.900Z", "DSP-20251231-"},
        {"2026-01-01T00:00:00.000001Z", "DSP-20260101-"},
    };
    for (const auto& [moment, start] : cases) {
        SCOPED_TRACE(moment);
        const FarLocalZone zone;
        EXPECT_TRUE(public_id(kDispatchIdPrefix, at(moment)).starts_with(start));
    }
}

TEST(PublicId, RandomPartDiffersBetweenCalls) {
    std::set<std::string> random_parts;
    for (int i = 0; i < 500; ++i)
        random_parts.insert(public_id(kShiftIdPrefix, utc_now()).substr(13));
    // 32 random bits: 500 draws collide with a chance of about 3 in 100,000.
    EXPECT_GE(random_parts.size(), 499u);
    std::set<char> digits;
    for (const auto& part : random_parts) digits.insert(part.begin(), part.end());
    EXPECT_EQ(digits.size(), 16u);  // every hexadecimal digit turns up, letters in upper case
}

}  // namespace
}  // namespace teskar::api
