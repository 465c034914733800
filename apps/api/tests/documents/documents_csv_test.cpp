/*
 * Pins down CSV output byte by byte: first the quoting of a single field, then whole rows with
 * separators, CRLF line ends and the optional leading UTF-8 mark.
 */
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "app/documents/csv_writer.hpp"

namespace teskar::test {
namespace {

TEST(CsvWriter, QuotesOnlyFieldsThatNeedIt) {
    // A comma, a quote or either line break character brings quotes; blanks, tabs, semicolons and
    // non-ASCII text do not. Inner quotes are doubled, so a lone quote grows to four characters.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"plain", "plain"},
        {"with blank", "with blank"},
        {" padded ", " padded "},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"line\nfeed", "\"line\nfeed\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},
        {"semi;colon", "semi;colon"},
        {"'single'", "'single'"},
        {"=SUM(A1:A2)", "'=SUM(A1:A2)"},  // a spreadsheet would run it
        {"tab\there", "tab\there"},
        {"Ünïcode — →", "Ünïcode — →"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(api::csv::field(text), expected);
    }
}

TEST(CsvWriter, EndsEveryRowWithCrLfAndStartsWithTheMarkOnlyWhenAsked) {
    api::csv::CsvWriter with_mark(true);
    with_mark.row(std::array<std::string_view, 3>{"id", "name", "note"});
    with_mark.row(std::vector<std::string>{"1", "Gate, north", "two\r\nlines"});
    // A row without fields still writes its line end, which is the last CRLF of the expected text.
    with_mark.row(std::vector<std::string>{});
    EXPECT_EQ(with_mark.text(),
              "\xEF\xBB\xBFid,name,note\r\n1,\"Gate, north\",\"two\r\nlines\"\r\n\r\n");

    api::csv::CsvWriter without(false);
    without.row(std::array<std::string_view, 2>{"a", ""});
    EXPECT_EQ(without.text(), "a,\r\n");
}

}  // namespace
}  // namespace teskar::test
