/*
 * Fixes how the importer turns legacy text into values: dates, flags, numbers, lists, JSON
 * members, CSV cells, ids, whole numbers and the closing summary. The tests call the readers
 * directly, many of them through tables of input and expected result. Two kinds of bad input are
 * kept apart: a cell that cannot be read gives an empty result or a default, while an unclosed
 * quote or a number out of range throws ImportError. The tests share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <limits>

#include "app/importer/csv_reader.hpp"
#include "app/importer/import_error.hpp"
#include "app/importer/run_state.hpp"
#include "app/importer/source_row.hpp"
#include "app/importer/summary.hpp"
#include "app/importer/value_readers.hpp"

namespace teskar::test {
namespace {

using namespace api::importer;
using api::DateTime;
using api::Json;
using Texts = std::vector<std::string>;

// Comparing storage text covers the microseconds and gives readable failures; an empty value stays
// empty, so it cannot be mistaken for a text.
std::optional<std::string> stored(const std::optional<DateTime>& value) {
    if (!value) return std::nullopt;
    return api::to_storage_text(*value);
}

// Slash dates are month first: 03/01/2024 is 1 March, and 13/01/2024 is refused rather than read
// the other way round. The whole trimmed cell must fit, so trailing text gives no value, and
// 2024-02-30 is not rolled over into March. Offsets are subtracted: 09:00+02:00 becomes 07:00, and
// 23:30-05:00 becomes 04:30 on the next day.
TEST(ImporterDateTime, FormatsInOrderThenIso) {
    const std::vector<std::pair<Cell, std::optional<std::string>>> cases = {
        {"2024-03-01 14:05:09", "2024-03-01 14:05:09.000000"},
        {"  2024-03-01 14:05:09  ", "2024-03-01 14:05:09.000000"},
        {"2024-03-01 14:05", "2024-03-01 14:05:00.000000"},
        {"2024-03-01", "2024-03-01 00:00:00.000000"},
        {"03/01/2024 14:05", "2024-03-01 14:05:00.000000"},
        {"3/1/2024 9:05", "2024-03-01 09:05:00.000000"},
        {"03/01/2024", "2024-03-01 00:00:00.000000"},
        {"2024-03-01T14:05:09.250", "2024-03-01 14:05:09.250000"},
        {"2024-03-01 14:05:09.250", "2024-03-01 14:05:09.250000"},
        {"2024-03-01T14:05", "2024-03-01 14:05:00.000000"},
        {"2024-03-01T14:05:09Z", "2024-03-01 14:05:09.000000"},
        // An offset is applied: the stored instant is UTC.
        {"2024-03-02T09:00:00+02:00", "2024-03-02 07:00:00.000000"},
        {"2024-03-01T23:30:00-05:00", "2024-03-02 04:30:00.000000"},
        {"NaT", std::nullopt},
        {"nan", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {std::nullopt, std::nullopt},
        {"2024-02-30", std::nullopt},
        {"13/01/2024", std::nullopt},
        {"2024-03-01 25:00", std::nullopt},
        {"2024-03-01 14:05:09 extra", std::nullopt},
        {"yesterday", std::nullopt},
        {"24-03-01", std::nullopt},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input.value_or("(missing)"));
        EXPECT_EQ(stored(read_datetime(input)), expected);
    }
}

// Surrounding spaces and letter case are ignored, but the rest must match completely: "yes please"
// is no yes, and neither are "on", "t" and "2". A missing cell counts as no.
TEST(ImporterFlag, OnlyTheFourYesWords) {
    for (const char* yes : {"1", "y", "Y", "yes", " YES ", "true", "True"}) {
        SCOPED_TRACE(yes);
        EXPECT_TRUE(read_flag(std::string_view(yes)));
    }
    for (const char* no : {"0", "no", "false", "", "on", "t", "2", "yes please"}) {
        SCOPED_TRACE(no);
        EXPECT_FALSE(read_flag(std::string_view(no)));
    }
    EXPECT_FALSE(read_flag(std::nullopt));
}

// The default is 9, which none of the readable inputs yields, so a 9 shows that the text was
// refused. The whole trimmed text has to be a decimal number: "1 000" and "1e" do not count as 1.
// Hexadecimal, "nan" and "inf" are refused, and 1e999 falls back instead of becoming infinity.
TEST(ImporterNumber, DecimalTextOrTheDefault) {
    const std::vector<std::pair<Cell, double>> cases = {
        {"3", 3},         {" 3.5 ", 3.5}, {"-2", -2},   {"+4", 4},         {"1e3", 1000},
        {"2.5E-1", 0.25}, {".5", 0.5},    {"5.", 5},    {"", 9},           {"abc", 9},
        {"nan", 9},       {"inf", 9},     {"1e999", 9}, {"0x10", 9},       {"1,5", 9},
        {"1 000", 9},     {"e5", 9},      {"1e", 9},    {std::nullopt, 9},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input.value_or("(missing)"));
        EXPECT_DOUBLE_EQ(read_number(input, 9), expected);
    }
    // Without a default, unreadable text gives a result that tests as false.
    EXPECT_FALSE(read_number(std::string_view("n/a")));
}

// Single quotes or a trailing comma make the text invalid JSON, so the list literal reader takes
// it; what neither accepts is split at semicolons, bars and commas. Entries are trimmed, and blank
// or null ones are dropped. An object is valid JSON but no array, so {"a": 1} comes out as one
// text.
TEST(ImporterList, JsonArrayThenListLiteralThenSeparators) {
    const Texts abc = {"a.jpg", "b.jpg", "c.jpg"};
    const std::vector<std::pair<Cell, Texts>> cases = {
        {R"(["a.jpg", "b.jpg", "c.jpg"])", abc},
        {"['a.jpg', 'b.jpg', 'c.jpg']", abc},
        {"a.jpg; b.jpg | c.jpg", abc},
        {"a.jpg,b.jpg,,c.jpg", abc},
        {R"([" a.jpg ", "", "b.jpg", null, "c.jpg"])", abc},
        {R"(['a.jpg', "b.jpg", 'c.jpg',])", abc},
        {R"(['it\'s.jpg'])", {"it's.jpg"}},
        {"[1, 2.5]", {"1", "2.5"}},
        {"[]", {}},
        {"5", {"5"}},
        // Neither JSON nor a literal: split, brackets and all.
        {"[a.jpg, b.jpg]", {"[a.jpg", "b.jpg]"}},
        {R"({"a": 1})", {"{\"a\": 1}"}},
        {"  ", {}},
        {"", {}},
        {std::nullopt, {}},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input.value_or("(missing)"));
        EXPECT_EQ(read_list(input), expected);
    }
}

// Zero, null and anything empty are false, the rest is true. Unlike read_flag, this does not look
// at the words: the string "no" is true because it is not empty, and [0] because it has an
// element.
TEST(ImporterJson, TruthListsTextsAndNumbers) {
    for (const char* falsy : {"false", "null", "0", "0.0", "\"\"", "[]", "{}"}) {
        SCOPED_TRACE(falsy);
        EXPECT_FALSE(json_truth(Json::parse(falsy)));
    }
    for (const char* truthy : {"true", "1", "-2", "0.5", "\"no\"", "[0]", "{\"a\":0}"}) {
        SCOPED_TRACE(truthy);
        EXPECT_TRUE(json_truth(Json::parse(truthy)));
    }
    const Json object = Json::parse(
        R"({"list": [" a ", "", "b"], "text": "c; d", "number": 7, "flag": true, "none": null})");
    EXPECT_EQ(json_list(json_member(object, "list")), (Texts{"a", "b"}));
    // A string member is split like a CSV cell, so both ways of writing a list give the same
    // result.
    EXPECT_EQ(json_list(json_member(object, "text")), (Texts{"c", "d"}));
    EXPECT_EQ(json_list(json_member(object, "none")), Texts{});
    // A missing member may be handed straight to json_list; it gives an empty list, as null does.
    EXPECT_EQ(json_list(json_member(object, "missing")), Texts{});
    EXPECT_EQ(json_text(json_member(object, "number")), "7");
    // A boolean is written with a capital letter, not in JSON's own spelling.
    EXPECT_EQ(json_text(json_member(object, "flag")), "True");
    EXPECT_EQ(json_text(json_member(object, "none")), "");
    EXPECT_EQ(json_number(json_member(object, "number")), 7.0);
    // The temporary object lives until the end of the full expression, so the pointer json_member
    // returns is still valid while json_number reads it.
    EXPECT_EQ(json_number(json_member(Json{{"port", " 2525 "}}, "port")), 2525.0);
    // A boolean does not pass as a number: true is not turned into 1.
    EXPECT_FALSE(json_number(json_member(object, "flag")));
    EXPECT_EQ(json_member(Json::array(), "list"), nullptr);
}

TEST(ImporterCsv, ReadsQuotedCellsLineBreaksAndShortRecords) {
    const std::string text =
        "\xEF\xBB\xBF"
        "Id,Note,Extra\r\n"
        "1,\"a, b\",x\r\n"
        "2,\"say \"\"hi\"\"\",y\n"
        "3,\"two\nlines\",z\r\n"
        "\n"
        "4\n"
        "5,half\"quoted\" text,w\n"
        "6,\"q\"tail,v";
    const CsvTable table(text, "notes.csv");
    // Stops the test on a wrong count, because the loop below indexes the records without a check
    // of its own.
    ASSERT_EQ(table.records().size(), 6u);
    struct Expected {
        std::size_t line;
        std::string id, note;
        std::optional<std::string> extra;
    };
    const std::vector<Expected> expected = {
        {2, "1", "a, b", "x"},
        {3, "2", "say \"hi\"", "y"},
        {4, "3", "two\nlines", "z"},
        {7, "4", "", ""},  // a short record: its missing cells read as empty
        {8, "5", "half\"quoted\" text", "w"},
        {9, "6", "qtail", "v"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        const auto& record = table.records()[i];
        EXPECT_EQ(record.line, expected[i].line);
        EXPECT_EQ(table.cell(record, "Id"), expected[i].id);  // the byte-order mark is gone
        EXPECT_EQ(table.cell(record, "Note"), expected[i].note);
        EXPECT_EQ(table.cell(record, "Extra"), expected[i].extra);
        // A column the header lacks gives an empty optional, which differs from the empty text of
        // a cell missing in a short record.
        EXPECT_EQ(table.cell(record, "Missing"), std::nullopt);
    }
    EXPECT_TRUE(table.has_column("Note"));
    // Column names are matched with their letter case.
    EXPECT_FALSE(table.has_column("note"));
}

TEST(ImporterCsv, EmptyTextHasNoColumnsAndAnOpenQuoteIsAnError) {
    EXPECT_TRUE(CsvTable("", "empty.csv").records().empty());
    EXPECT_TRUE(CsvTable("A,B\n", "header.csv").records().empty());
    try {
        CsvTable("A,B\n1,2\n3,\"never closed\n", "broken.csv");
        // Reached only if the constructor did not throw; an exception of another type is not
        // caught here and fails the test as well.
        FAIL() << "no error";
    } catch (const ImportError& error) {
        EXPECT_STREQ(error.what(),
                     "broken.csv line 3: a quoted cell is not closed before the end of the file");
    }
}

// Spaces and tabs around ids and user names are dropped, while free text such as Comments keeps
// its spaces as written.
TEST(ImporterCsv, IdAndUserNameColumnsReadTrimmed) {
    const CsvTable table(
        "ReportID,Username,AssignedTo,Comments\n RPT-1 , kim ,\tlee ,  as written  \n", "r.csv");
    const SourceRow row(table, table.records().front());
    EXPECT_EQ(row.text("ReportID"), "RPT-1");
    EXPECT_EQ(row.text("Username"), "kim");
    EXPECT_EQ(row.text("AssignedTo"), "lee");
    EXPECT_EQ(row.text("Comments"), "  as written  ");
    // The same "file line N" form as in the error for an unclosed quote.
    EXPECT_EQ(row.place(), "r.csv line 2");
}

// The limit is 80 characters: 80 pass, 81 do not. Dots, underscores and hyphens are allowed;
// spaces, slashes, backslashes, quotes, line breaks and non-ASCII letters are refused, and so is
// an empty id.
TEST(ImporterIds, OnlyShortSafeIds) {
    for (const std::string& id :
         std::vector<std::string>{"RPT-20260501-1A2B3C4D", "a", "x.y_z-1", std::string(80, 'a')}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(is_valid_id(id));
    }
    for (const std::string& id : std::vector<std::string>{
             "", "RPT 1", "RPT/1", "..\\x", "r\xC3\xA9", "a\"b", "a\r\nb", std::string(81, 'a')}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(is_valid_id(id));
    }
}

TEST(ImporterSummary, IndentedAsciiWithTheCountsInOrder) {
    ImportCounts counts;
    counts.users = 3;
    counts.other_email_deliveries = 2;
    const std::string text = summary_text("./old/sauvegarde \xC3\xA9t\xC3\xA9/", counts);
    EXPECT_EQ(text,
              "{\n"
              "  \"status\": \"complete\",\n"
              "  \"source\": \"old/sauvegarde \\u00e9t\\u00e9\",\n"
              "  \"counts\": {\n"
              "    \"users\": 3,\n"
              "    \"sites\": 0,\n"
              "    \"reports\": 0,\n"
              "    \"evidence\": 0,\n"
              "    \"report_audit\": 0,\n"
              "    \"email_deliveries\": 0,\n"
              "    \"dispatch\": 0,\n"
              "    \"dispatch_audit\": 0,\n"
              "    \"officer_status\": 0,\n"
              "    \"gps\": 0,\n"
              "    \"gps_history\": 0,\n"
              "    \"posts\": 0,\n"
              "    \"shifts\": 0,\n"
              "    \"categories\": 0,\n"
              "    \"end_of_shift\": 0,\n"
              "    \"other_email_deliveries\": 2\n"
              "  }\n"
              "}");
    // Doubled and trailing slashes and "." parts are dropped, but ".." stays: if a is a link,
    // a/../b need not be b. A path with nothing left becomes ".", and the root stays "/".
    const std::vector<std::pair<std::string, std::string>> paths = {
        {"/srv/old//install/", "/srv/old/install"},
        {".", "."},
        {"./", "."},
        {"a/./b", "a/b"},
        {"a/../b", "a/../b"},
        {"/", "/"}};
    for (const auto& [input, expected] : paths) {
        SCOPED_TRACE(input);
        EXPECT_EQ(platform_path_text(input), expected);
    }
}

// Cuts towards zero, so -2.7 gives -2 where rounding down would give -3. 1e12 lies beyond a 32-bit
// integer and is refused on both sides of zero; the range has to be checked before the conversion,
// since converting a double that does not fit is undefined in C++.
TEST(ImporterWholeNumber, TruncatesAndRefusesWhatNoIntegerColumnHolds) {
    EXPECT_EQ(whole_number(2.7, "p", "c"), 2);
    EXPECT_EQ(whole_number(-2.7, "p", "c"), -2);
    EXPECT_THROW(whole_number(1e12, "posts.csv line 2", "minimum_staff"), ImportError);
    EXPECT_THROW(whole_number(-1e12, "p", "c"), ImportError);
}

}  // namespace
}  // namespace teskar::test
