// The printable end-of-shift summary read back with poppler: page and title, the
// overview, metrics and texts as entered, and the snapshot tables across pages.
#include "app/services/end_of_shift/end_of_shift_pdf.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/document_reader.hpp"
#include "support/every_script.hpp"

namespace teskar::test {
namespace {

using namespace api;
using end_of_shift::build_pdf;

constexpr const char* kId = "EOS-20260302-0A1B2C3D";
constexpr const char* kDash = "\u2014";

DateTime at(const char* text) { return *parse_datetime(text); }

// Each search resumes one character after the last hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Dispatch order as the snapshot stores it, with times as text or null. The location is empty by
// default, which the table has to show as a dash.
Json order_row(const std::string& id, const std::string& title, const std::string& location = "") {
    return {{"dispatch_id", id},           {"created_at", "2026-03-02T14:05:00Z"},
            {"priority", "Urgent"},        {"site", "North Gate"},
            {"location_area", location},   {"title", title},
            {"assigned_to", "amy"},        {"created_by", "dan"},
            {"status", "On Scene"},        {"acknowledged_at", nullptr},
            {"en_route_at", nullptr},      {"on_scene_at", nullptr},
            {"completed_at", nullptr},     {"cancelled_at", nullptr},
            {"escalation_level", "Watch"}, {"linked_report_id", ""},
            {"response_note", ""}};
}

// The check-in is passed as JSON so that a test can give a time, null or an empty text.
Json shift_row(const std::string& id, const Json& check_in) {
    return {{"shift_id", id},
            {"start_at", "2026-03-02T13:00:00Z"},
            {"end_at", "2026-03-02T21:00:00Z"},
            {"username", "amy"},
            {"site", "North Gate"},
            {"post_id", "POST-1"},
            {"post_name", "Main Gate"},
            {"shift_role", ""},
            {"status", "Checked In"},
            {"confirmation_at", nullptr},
            {"check_in_at", check_in},
            {"check_out_at", nullptr},
            {"call_off_reason", ""},
            {"replacement_for", ""}};
}

EndOfShift report_with(Json orders = Json::array(), Json shifts = Json::array()) {
    EndOfShift report;
    report.shift_report_id = kId;
    report.shift_start = at("2026-03-02T13:00:00Z");
    report.shift_end = at("2026-03-02T21:00:00Z");
    report.dispatcher = "dan";
    report.submitted_by = "sue";
    report.narrative = "Quiet night.";
    // The first five numbers all differ, so a value printed under the wrong heading is noticed. In
    // the order of the page they read 7 3 2 1 4 2.5.
    report.metrics = {{"order_count", 7},       {"completed", 3},
                      {"active_carryover", 2},  {"urgent_emergency", 1},
                      {"escalation_events", 4}, {"average_acknowledgement_minutes", 2.5}};
    report.order_snapshot = std::move(orders);
    report.roster_snapshot = std::move(shifts);
    return report;
}

// Opens the bytes as a PDF and has qpdf check them. The check uses EXPECT because a function that
// returns a value cannot use ASSERT; the caller gets the file even if the check failed.
std::unique_ptr<PdfFile> checked(const std::string& bytes) {
    auto file = std::make_unique<PdfFile>(bytes);
    std::string report;
    EXPECT_TRUE(file->passes_qpdf_check(report)) << report;
    return file;
}

TEST(EndOfShiftPdf, IsALandscapeLetterFileTitledWithTheReportId) {
    const auto file = checked(build_pdf(report_with()));
    const auto info = file->info();
    // Letter on its side: 11 * 72 = 792 by 8.5 * 72 = 612 points.
    EXPECT_EQ(info.at("Page size"), "792 x 612 pts (letter)");
    EXPECT_EQ(info.at("Title"), std::string("End of Shift ") + kId);
    const std::string fonts = file->fonts();
    // The blank after two of the names ends the match there. Otherwise "Helvetica" would also be
    // found in "Helvetica-Bold", and that in "Helvetica-BoldOblique".
    for (const char* font : {"Helvetica-Bold ", "Helvetica-BoldOblique", "Helvetica "})
        EXPECT_NE(fonts.find(font), std::string::npos) << font << "\n" << fonts;
}

TEST(EndOfShiftPdf, AnEmptyWindowStillHasTwoPagesWithBothEmptyRows) {
    EndOfShift report = report_with();
    // Removes the keys altogether, which is different from counts of zero.
    report.metrics = Json::object();
    const auto file = checked(build_pdf(report));
    ASSERT_EQ(file->pages(), 2);
    const std::string first = flat(file->page_text(1));
    EXPECT_NE(first.find("TESKAR End-of-Shift Summary"), std::string::npos);
    EXPECT_NE(first.find(kId), std::string::npos);
    // Missing counts read 0, a missing average the dash.
    EXPECT_NE(first.find(std::string("0 0 0 0 0 ") + kDash), std::string::npos) << first;
    // The snapshot tables start on the second page, so their empty rows must not show up here.
    EXPECT_EQ(first.find("No dispatch activity"), std::string::npos);
    const std::string second = flat(file->page_text(2));
    EXPECT_TRUE(second.starts_with(
        "Dispatch activity snapshot ID Created Priority Site Location Title Assigned Status "
        "Escalation No dispatch activity Staffing roster snapshot"))
        << second;
    // The roster's empty row wraps inside its first column (0.9 in), under "Shift ID".
    const std::vector<PdfWord> words = file->words();
    // The first "Shift" on page 2 is in the roster's header, because the dispatch table above it
    // has no such word.
    const auto shift_header = std::find_if(words.begin(), words.end(), [](const PdfWord& w) {
        return w.page == 2 && w.text == "Shift";
    });
    // Must hold before the loop below dereferences the iterator.
    ASSERT_NE(shift_header, words.end());
    std::vector<std::string> empty_row;
    for (const PdfWord& word : words)
        if (word.page == 2 && word.y_min > shift_header->y_max) {
            // y grows downwards, so the words tested here lie below the header. Each has to end
            // within 0.9 * 72 = 64.8 points of the header's left edge.
            EXPECT_LE(word.x_max, shift_header->x_min + 0.9 * 72) << word.text;
            empty_row.push_back(word.text);
        }
    // An exact comparison, so any further word below the roster's header would fail as well.
    EXPECT_EQ(empty_row, (std::vector<std::string>{"No", "roster", "assignments"}));
    for (const char* header : {"Start", "End", "Officer", "Post", "Check out"})
        EXPECT_NE(second.find(header), std::string::npos) << header;
}

TEST(EndOfShiftPdf, ShowsTheOverviewAndMetricsInTheDisplayZone) {
    struct Case {
        const char* zone;
        const char* start;
        const char* end;
    };
    // The shift runs from 13:00 to 21:00 UTC. New York is five hours behind on that date, which
    // gives 08:00 to 16:00 EST. The unknown zone gives the same times, so it falls back to New
    // York.
    const std::vector<Case> cases = {
        {"America/New_York", "2026-03-02 08:00 EST", "2026-03-02 16:00 EST"},
        {"Atlantis/Capital", "2026-03-02 08:00 EST", "2026-03-02 16:00 EST"},
        {"Europe/Berlin", "2026-03-02 14:00 CET", "2026-03-02 22:00 CET"},
        {"UTC", "2026-03-02 13:00 UTC", "2026-03-02 21:00 UTC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        const auto file = checked(build_pdf(report_with(), c.zone));
        const std::string text = flat(file->page_text(1));
        EXPECT_NE(text.find(std::string("Shift start ") + c.start + " Shift end " + c.end),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("Dispatcher dan Submitted by sue Site All sites Status Submitted "
                            "Reviewed by Pending Email Not sent"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("Orders Completed Active carryover Urgent / emergency Escalations "
                            "Avg. acknowledge 7 3 2 1 4 2.5"),
                  std::string::npos)
            << text;
    }

    EndOfShift reviewed = report_with();
    reviewed.site_filter = "South Yard";
    reviewed.reviewed_by = "max";
    reviewed.status = "Reviewed";
    reviewed.email_status = "Failed";
    // A whole number, to show that the average keeps its one decimal.
    reviewed.metrics["average_acknowledgement_minutes"] = 3.0;
    const std::string text = flat(checked(build_pdf(reviewed))->page_text(1));
    EXPECT_NE(text.find("Site South Yard Status Reviewed Reviewed by max Email Failed"),
              std::string::npos)
        << text;
    // Urgent orders, escalations and average stand next to each other at the end of the metrics
    // row.
    EXPECT_NE(text.find("1 4 3.0"), std::string::npos) << text;
}

TEST(EndOfShiftPdf, PrintsTextsExactlyAsEnteredAndADashForEmptyOnes) {
    EndOfShift report = report_with();
    // Tags, an ampersand and both kinds of quotes would change or vanish if the text were taken as
    // markup. The line breaks have to stay line breaks.
    report.narrative = "<b>Gate 3</b> & \"fence\" 'east'\nsecond line\nthird line";
    report.handoff_notes = "Keys with <i>sue</i>";
    report.staffing_issues = "";
    report.follow_up_items = "Call R&D";
    report.review_notes = "";
    const auto file = checked(build_pdf(report));
    // Not passed through flat(), because the expected texts contain the line breaks.
    const std::string text = file->page_text(1);
    EXPECT_NE(text.find("Shift narrative\n<b>Gate 3</b> & \"fence\" 'east'\nsecond line\nthird "
                        "line\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Outstanding orders and handoff\nKeys with <i>sue</i>\n"),
              std::string::npos);
    EXPECT_NE(
        text.find(std::string("Staffing, equipment, or communications issues\n") + kDash + "\n"),
        std::string::npos);
    EXPECT_NE(text.find("Items requiring follow-up\nCall R&D\n"), std::string::npos);
    EXPECT_NE(text.find(std::string("Supervisor / manager review\n") + kDash), std::string::npos);
}

// Dispatchers', officers' and sites' names in every script, in the overview, the texts
// and the snapshot tables, show as typed; a Chinese narrative wraps inside the page.
TEST(EndOfShiftPdf, NamesAndTextsInEveryScriptShowAsTyped) {
    // The location is Cyrillic and the title mixes Latin, Chinese and an emoji, so one table row
    // needs several scripts side by side.
    Json order = order_row("DSP-1", "Fence 北门 " + kEmoji, kCyrillicName);
    order["assigned_to"] = "김민수";
    Json shift = shift_row("SHF-1", "2026-03-02T13:05:00Z");
    shift["username"] = "张伟";
    shift["post_name"] = "Πύλη 3";
    EndOfShift report = report_with(Json::array({order}), Json::array({shift}));
    report.narrative = every_script_narrative();
    report.handoff_notes = kCjkNames + " " + kEmoji;
    report.dispatcher = "山田太郎";
    report.site_filter = "北门 · " + kGreekName;
    const auto file = checked(build_pdf(report));
    // The helper's result lists what is wrong, so an empty text means that all the strings were
    // found. The Cyrillic name is followed by "Fence" because the location column stands just
    // before the title.
    EXPECT_EQ(every_script_faults(*file, {"Dispatcher 山田太郎", "Site 北门 · " + kGreekName,
                                          every_script_narrative(), kCjkNames + " " + kEmoji,
                                          "Fence 北门 " + kEmoji, kCyrillicName + " " + "Fence",
                                          "김민수", "张伟 North Gate Πύλη 3"}),
              "");
    // The page is 11 in wide with a margin of 0.45 in, so the text area ends at 10.55 * 72 = 759.6
    // points. Half a point is allowed for rounding.
    const double right_margin = (11 - 0.45) * 72;
    for (const PdfWord& word : file->words())
        EXPECT_LE(word.x_max, right_margin + 0.5) << word.text;
}

TEST(EndOfShiftPdf, SnapshotRowsShowTimesInTheZoneAndDashesForEmptyValues) {
    // One roster row has null as its check-in and the other an empty text; both have to print the
    // same dash.
    const auto file = checked(
        build_pdf(report_with(Json::array({order_row("DSP-1", "Door")}),
                              Json::array({shift_row("SHF-1", nullptr), shift_row("SHF-2", "")}))));
    ASSERT_EQ(file->pages(), 2);
    const std::string text = flat(file->page_text(2));
    // 14:05 UTC is 09:05 EST, so the default zone is used. The dash between site and title is the
    // empty location.
    EXPECT_NE(text.find(std::string("DSP-1 2026-03-02 09:05 EST Urgent North Gate ") + kDash +
                        " Door amy On Scene Watch"),
              std::string::npos)
        << text;
    // The first dash is the empty role, the last two are check-in and check-out.
    const std::string shift = std::string(
                                  "2026-03-02 08:00 EST 2026-03-02 16:00 EST amy North "
                                  "Gate Main Gate ") +
                              kDash + " Checked In " + kDash + " " + kDash;
    EXPECT_NE(text.find("SHF-1 " + shift), std::string::npos) << text;
    EXPECT_NE(text.find("SHF-2 " + shift), std::string::npos) << text;
}

TEST(EndOfShiftPdf, LongSnapshotsRepeatTheHeaderOnEveryPage) {
    Json orders = Json::array();
    for (int i = 0; i < 400; ++i)
        orders.push_back(order_row("DSP-" + std::to_string(1000 + i), "Door"));
    const auto file = checked(build_pdf(report_with(orders)));
    // One page of overview and at least four of orders, so the header has to be repeated several
    // times.
    ASSERT_GE(file->pages(), 5);

    std::map<int, std::vector<PdfWord>> pages;
    // Sorts the words by page, so that positions are compared only within one page.
    for (PdfWord& word : file->words()) pages[word.page].push_back(std::move(word));
    int rows = 0;
    for (int page = 2; page <= file->pages(); ++page) {
        SCOPED_TRACE(page);
        const auto& words = pages[page];
        // Start values that no word can have: 1e9 means that no order row was seen, -1 that no
        // header was.
        double first_row = 1e9, header = -1;
        for (const PdfWord& word : words) {
            if (word.text.starts_with("DSP-")) {
                ++rows;
                first_row = std::min(first_row, word.y_min);
            }
            // The heading of the last column. The cells below it read "Watch", so the word marks
            // the header row only.
            if (word.text == "Escalation") header = word.y_min;
        }
        // A page that holds no order rows, such as one with only the roster, needs no dispatch
        // header.
        if (first_row == 1e9) continue;
        ASSERT_GE(header, 0) << "no header row";
        EXPECT_LT(header, first_row);
    }
    // No row was lost or printed twice at a page break.
    EXPECT_EQ(rows, 400);
    EXPECT_EQ(count_of(flat(file->text()), "No roster"), 1u);
}

TEST(EndOfShiftPdf, ALongTitleStaysInsideItsColumn) {
    const std::string title =
        "Perimeter fence breach reported near the north loading dock by the night patrol";
    const auto file = checked(build_pdf(report_with(Json::array({order_row("DSP-1", title)}))));
    // The dispatch table (8.45 in) is centred in the 10.1 in between the margins.
    const double table_left = 0.45 * 72 + (10.1 - 8.45) / 2 * 72;
    // The five columns before the title add up to 4.6 in, so the title runs from 91.8 + 331.2 =
    // 423 to 423 + 111.6 = 534.6 points.
    const double title_left = table_left + (0.95 + 1.15 + 0.65 + 0.9 + 0.95) * 72;
    const double title_right = title_left + 1.55 * 72;
    std::set<std::string> title_words;
    // Splits the title at its blanks. The last word has none after it, so end is set to the length
    // and the loop stops after it.
    for (std::size_t start = 0, end; start < title.size(); start = end + 1) {
        end = title.find(' ', start);
        if (end == std::string::npos) end = title.size();
        title_words.insert(title.substr(start, end - start));
    }
    int inside = 0;
    double assigned_left = 0;
    for (const PdfWord& word : file->words()) {
        if (word.page != 2) continue;
        if (word.text == "amy") assigned_left = word.x_min;
        // The comparison minds case, so the site "North Gate" is not taken for the title's
        // "north".
        if (!title_words.count(word.text) || word.text == "by" || word.text == "the") continue;
        EXPECT_GE(word.x_min, title_left) << word.text;
        EXPECT_LE(word.x_max, title_right) << word.text;
        ++inside;
    }
    // Ten title words remain once "by" and "the" are left out. A word broken in two would match
    // neither half and bring the count below ten.
    EXPECT_GE(inside, 10);
    // assigned_left stays 0 if the officer's name was not found, so this also fails when the next
    // column is missing.
    EXPECT_GE(assigned_left, title_right);
    EXPECT_NE(flat(file->page_text(2)).find("DSP-1"), std::string::npos);
}

}  // namespace
}  // namespace teskar::test
