/*
 * Checks the text helpers with tables of inputs and expected results: cutting UTF-8 at either end,
 * printing floating-point numbers and shortening text for display. Lengths are counted in
 * characters, and the cases mix one-, two- and four-byte ones to tell that apart from counting
 * bytes.
 */
#include "app/text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace teskar::api {
namespace {

TEST(Text, Utf8PrefixCutsBetweenCharactersNeverInsideOne) {
    struct Case {
        std::string text;
        std::size_t count;
        std::string expected;
    };
    const Case cases[] = {
        {"admin", 3, "adm"},
        {"admin", 5, "admin"},
        {"admin", 80, "admin"},
        {"admin", 0, ""},
        {"", 4, ""},
        {"ab \u00B7 cd", 4, "ab \u00B7"},  // the two-byte middle dot stays whole
        {"\u00E9t\u00E9", 2, "\u00E9t"},
        {"\xF0\x9F\x9A\xA8 alarm", 1, "\xF0\x9F\x9A\xA8"},  // four-byte character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + std::to_string(c.count));
        EXPECT_EQ(utf8_prefix(c.text, c.count), c.expected);
        // Holds for counts beyond the text too: "admin" with 80 keeps its 5 characters.
        EXPECT_LE(utf8_length(utf8_prefix(c.text, c.count)), c.count);
    }
}

TEST(Text, Utf8SuffixKeepsTheLastCharactersWhole) {
    struct Case {
        std::string text;
        std::size_t count;
        std::string expected;
    };
    const Case cases[] = {
        {"admin", 3, "min"},
        {"admin", 80, "admin"},
        {"admin", 0, ""},
        {"", 4, ""},
        {"ab \u00B7 cd", 4, "\u00B7 cd"},
        {"\u00E9t\u00E9", 1, "\u00E9"},
        {"alarm \xF0\x9F\x9A\xA8", 1, "\xF0\x9F\x9A\xA8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + std::to_string(c.count));
        EXPECT_EQ(utf8_suffix(c.text, c.count), c.expected);
    }
}

TEST(Text, FloatTextIsTheShortestRoundTripWithAFractionOnWholeNumbers) {
    // Whole numbers gain ".0" only in plain notation; 1e16 switches to an exponent and stays
    // "1e+16".
    const std::pair<double, const char*> cases[] = {
        {500.0, "500.0"}, {40.7128, "40.7128"}, {-73.935242, "-73.935242"},
        {0.1, "0.1"},     {3.0, "3.0"},         {0.00001, "1e-05"},
        {1e16, "1e+16"},  {-0.5, "-0.5"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(float_text(value), expected) << value;
}

TEST(Text, ExcerptIsBoundedAndAlwaysUtf8) {
    EXPECT_EQ(excerpt("short"), "short");
    EXPECT_EQ(excerpt(std::string(500, 'a')), std::string(500, 'a'));
    EXPECT_EQ(excerpt(std::string(10'000, 'a')),
              std::string(500, 'a') + "\u2026 (9500 more bytes)");
    EXPECT_EQ(excerpt("G\xc3\xbcnter", 2), "G\xc3\xbc\u2026 (4 more bytes)");  // whole characters
    // Each invalid byte gets its own replacement character. The literal is split because "b" would
    // otherwise be read as another hex digit of the escape.
    EXPECT_EQ(excerpt("a\xff\xfe"
                      "b"),
              "a\uFFFD\uFFFD"
              "b");
    EXPECT_EQ(excerpt("\xc3("), "\uFFFD(");  // a lead byte without its continuation
    EXPECT_TRUE(is_utf8(excerpt("\xed\xa0\x80 surrogate")));
}

}  // namespace
}  // namespace teskar::api
