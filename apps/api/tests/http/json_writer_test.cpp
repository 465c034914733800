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

// Runs of plain bytes are skipped in blocks of sixteen: a byte to escape, a multi-byte
// sequence or a broken one at every place around the block edges (first, last, cut by
// the edge, in the short tail) is still found.
TEST(JsonWriter, StringsAreEscapedAtEveryPlaceAroundBlockEdges) {
    const std::vector<std::string> inserts = {
        "\x01",
        "\x1f",
        "\"",
        "\\",
        "\n",
        "\x7f",              // DEL: not escaped
        "\xC3\xA9",          // two-byte sequence
        "\xE6\x97\xA5",      // three-byte sequence
        "\xF0\x9F\x98\x80",  // four-byte sequence
        "\xFF",              // invalid lead
        "\xC3",              // cut sequence
        std::string("\0", 1),
        "\"\x02\\",  // escapes side by side
    };
    for (const std::string& insert : inserts) {
        for (std::size_t before = 0; before <= 34; ++before) {
            for (const std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{15},
                                            std::size_t{16}, std::size_t{17}}) {
                const std::string text =
                    std::string(before, 'a') + insert + std::string(after, 'b') + insert;
                std::string out = "[";
                append_json_string(out, text);
                EXPECT_EQ(out, "[" + dumped(Json(text)))
                    << dumped(Json(text)) << " before " << before << " after " << after;
            }
        }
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

// A value another writer appends whole gets the comma or the key before it, and what
// follows it gets its own.
TEST(JsonWriter, AValueAppendedWholeTakesItsPlaceAmongTheOthers) {
    std::string out;
    JsonWriter writer(out);
    writer.begin_array();
    writer.value_text() += R"({"whole":1})";
    writer.value_text() += "2";
    writer.string("after");
    writer.begin_object();
    writer.key("k");
    writer.value_text() += "[3]";
    writer.key("next");
    writer.null();
    writer.end_object();
    writer.end_array();
    EXPECT_EQ(out, R"([{"whole":1},2,"after",{"k":[3],"next":null}])");
}

// A stored list is copied into an answer only when its bytes are the library's own
// writing of it; every other text (blanks, other escapes, other values, broken UTF-8,
// not JSON at all) is left to be read and written again.
TEST(JsonWriter, OnlyListsOfStringsInTheLibrarysOwnFormAreCopied) {
    struct Case {
        std::string text;
        bool copied;
    };
    const std::vector<Case> cases = {
        {"[]", true},
        {"[\"\"]", true},
        {"[\"a@example.com\",\"b@example.com\"]", true},
        {"[\"quote \\\" backslash \\\\ \\b\\f\\n\\r\\t\\u0001\\u001f end\"]", true},
        {"[\"Grüße 日本語 😀\"]", true},
        {"[\"" + std::string(40, 'x') + "\",\"" + std::string(17, 'y') + "\"]", true},
        {"[\"a\", \"b\"]", false},  // a blank after the comma
        {" [\"a\"]", false},        // a blank before
        {"[\"a\",]", false},        // a trailing comma
        {"[\"a\"\"b\"]", false},    // no comma
        {"[\"a\",\"b\"", false},    // not closed
        {"[\"a]", false},           // string not closed
        {"[1,2]", false},           // not strings
        {"[\"a\",null]", false},
        {"[[\"a\"]]", false},
        {"{\"a\":\"b\"}", false},
        {"[\"\\/\"]", false},          // an escape the library does not write
        {"[\"\\u00e9\"]", false},      // written as the character itself
        {"[\"\\u000a\"]", false},      // written as \n
        {"[\"\\u001F\"]", false},      // upper-case hex
        {"[\"\\u00\"]", false},        // cut escape
        {"[\"\\\"]", false},           // escape of the closing quote
        {"[\"tab\tinside\"]", false},  // a raw control
        {"[\"\xC3\"]", false},         // cut sequence
        {"[\"a\xFF"
         "b\"]",
         false},                        // invalid byte
        {"[\"\xED\xA0\x80\"]", false},  // a surrogate
        {"[", false},
        {"", false},
        {"not json", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_dumped_string_list(c.text), c.copied) << c.text;
        // What is copied must be what reading and writing it gives.
        if (is_dumped_string_list(c.text)) {
            EXPECT_EQ(dumped(Json::parse(c.text)), c.text);
        }
    }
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
