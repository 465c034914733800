#include "app/json_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/datetime.hpp"
#include "app/schemas/answer_datetimes.hpp"

namespace teskar::api {
namespace {

std::string dumped(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

TEST(JsonWriter, StringsAreEscapedAsTheLibraryWritesThem) {
    std::string all_bytes;  // every byte once: controls, DEL and stray high bytes
    for (int c = 0; c < 256; ++c) all_bytes += static_cast<char>(c);
    const std::vector<std::string> cases = {
        "",
        "plain",
        "quote \" and backslash \\ and slash /",
        "\b\f\n\r\t\x01\x1f\x7f",
        std::string("nul \0 inside", 12),
        "Grüße · — 日本語 😀",
        "\xF0\x9F\x98",  // a cut four-byte sequence at the end
        "a\xFF"
        "b\xC0\xAF"
        "c",                      // invalid lead and an overlong form
        "\xED\xA0\x80",           // a surrogate
        "\xF4\x90\x80\x80",       // above U+10FFFF
        "\xE2\x82",               // cut three-byte sequence
        "ok \xC3\xA9 then \xC3",  // good, then cut
        all_bytes,
        std::string(20000, 'x') + "\"",
    };
    for (const std::string& text : cases) {
        std::string out = "prefix";
        append_json_string(out, text);
        EXPECT_EQ(out, "prefix" + dumped(Json(text))) << dumped(Json(text));
    }
}

TEST(JsonWriter, NumbersAndContainersMatchTheLibrary) {
    const std::vector<double> numbers = {0.0,
                                         -0.0,
                                         1.0,
                                         2.5,
                                         0.1,
                                         1e21,
                                         1e-7,
                                         123456789.125,
                                         -3.75,
                                         1e300,
                                         4.9e-324,
                                         std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::infinity()};
    for (const double number : numbers) {
        std::string out;
        append_json_number(out, number);
        EXPECT_EQ(out, dumped(Json(number))) << number;
    }

    std::string out;
    JsonWriter writer(out);
    writer.begin_object();
    writer.key("a");
    writer.integer(-42);
    writer.key("list");
    writer.begin_array();
    writer.string("x");
    writer.begin_object();
    writer.end_object();
    writer.boolean(false);
    writer.null();
    writer.number(0.5);
    writer.end_array();
    writer.key("tail");
    writer.value(Json{{"k", {1, 2}}});
    writer.end_object();
    const Json expected = {{"a", -42},
                           {"list", {"x", Json::object(), false, nullptr, 0.5}},
                           {"tail", {{"k", {1, 2}}}}};
    EXPECT_EQ(out, dumped(expected));
}

// The stored forms become the answer's text as parse_datetime and the UTC rule (or the
// due-date writer) make it; anything else is read, or refused when it is no date-time.
TEST(JsonWriter, StoredDateTimesBecomeTheirAnswerText) {
    const std::vector<std::string> accepted = {
        "2025-03-01 14:05:09.000000",  // SQLite, zero fraction
        "2025-03-01 14:05:09.000500",  // SQLite, microseconds
        "2025-03-01 14:05:09.123456",
        "2025-03-01 14:05:09",    // PostgreSQL text, zero fraction dropped
        "2025-03-01 14:05:09.5",  // PostgreSQL text, trailing zeros dropped
        "2025-03-01 14:05:09.00005",
        "0001-01-01 00:00:00",
        "9999-12-31 23:59:59.999999",
        "2024-02-29 23:59:59.000001",  // leap day
        "2025-03-01T14:05:09",         // other forms go through the reader
        "2025-03-01 14:05:09.1234567",
        "2025-03-01 16:05:09+02:00",
        "2025-03-01T14:05:09Z",
        "2025-03-01 14:05",
        "2025-03-01",
    };
    for (const std::string& stored : accepted) {
        const auto value = parse_datetime(stored);
        ASSERT_TRUE(value) << stored;
        std::string api = "[", due = "[";
        ASSERT_TRUE(schemas::append_stored_datetime(api, stored, true)) << stored;
        ASSERT_TRUE(schemas::append_stored_datetime(due, stored, false)) << stored;
        EXPECT_EQ(api, "[" + to_api_text(*value)) << stored;
        EXPECT_EQ(due, "[" + schemas::due_date_text(*value)) << stored;
    }
    for (const char* stored :
         {"2025-02-29 10:00:00", "2025-13-01 10:00:00", "2025-03-01 24:00:00",
          "2025-03-01 10:60:00", "2025-03-01 10:00:60", "2025-03-01 10:00:00.", "garbage", ""}) {
        std::string out = "kept";
        EXPECT_FALSE(schemas::append_stored_datetime(out, stored, true)) << stored;
        EXPECT_EQ(out, "kept");
    }
}

}  // namespace
}  // namespace teskar::api
