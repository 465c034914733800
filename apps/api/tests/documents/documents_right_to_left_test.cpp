// Arabic and Hebrew in the PDFs, read back with poppler and mupdf: extracted as typed, drawn
// right to left in joined forms, numbers and Latin words inside kept left to right.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/documents/pdf_glyphs.hpp"
#include "app/documents/pdf_lines.hpp"
#include "app/documents/pdf_writer.hpp"
#include "app/documents/unicode_text.hpp"
#include "app/services/end_of_shift/end_of_shift_pdf.hpp"
#include "app/services/reports/report_exports.hpp"
#include "support/document_reader.hpp"
#include "support/drawn_characters.hpp"

namespace teskar::test {
namespace {

using namespace api::pdf;
using api::documents::decode_utf8;

constexpr double kMargin = inches(0.5);
// mutool writes positions to a few decimals.
constexpr double kSamePlace = 0.01;

const std::string kRiyadhSite = "موقع الرياض";  // "Riyadh site"
const std::string kHebrewName = "משה כהן";
// "The door was found open at the north gate."
const std::string kArabicSentence = "تم العثور على الباب مفتوحا عند البوابة الشمالية.";
const std::string kOrderId = "DSP-20260301-1A2B3C4D";
const std::string kArabicOrder = "أرسل الأمر " + kOrderId;  // "the order was sent"
const std::string kNorthGate = "البوابة الشمالية";
// The sentence without its full stop, which pdftotext puts first on a page of mostly Latin
// text, and a line with an order id.
const std::string kArabicNarrative =
    "تم العثور على الباب مفتوحا عند " + kNorthGate + "\n" + kArabicOrder;

std::string pdf_of(const std::vector<std::string>& paragraphs) {
    PdfWriter writer({.margins = {kMargin, kMargin, kMargin, kMargin}, .title = "Test"});
    for (const std::string& paragraph : paragraphs)
        writer.paragraph({.runs = {{paragraph}}, .style = standard_styles().body});
    return writer.finish();
}

// pdftotext's text, its lines flattened, without the directional embeddings (U+202A to
// U+202C) that poppler puts around the runs it turned back into the order typed.
std::string typed_text(const PdfFile& file) {
    std::string kept;
    for (const char32_t c : decode_utf8(file.text()))
        if (c < 0x202A || c > 0x202C) api::documents::append_utf8(kept, c);
    return flat(kept);
}

std::vector<std::string> characters_of(const std::string& word) {
    std::vector<std::string> characters;
    for (const char32_t c : decode_utf8(word)) {
        characters.emplace_back();
        api::documents::append_utf8(characters.back(), c);
    }
    return characters;
}

// Where mutool finds each character of `word`, in the order typed: the first run of drawn
// characters that spells the word, drawn either way round; empty when none does.
std::vector<double> positions_of(const std::vector<DrawnLine>& lines, const std::string& word) {
    const std::vector<std::string> wanted = characters_of(word);
    std::vector<std::string> reversed(wanted.rbegin(), wanted.rend());
    for (const DrawnLine& line : lines) {
        const auto& drawn = line.characters;
        for (std::size_t start = 0; start + wanted.size() <= drawn.size(); ++start) {
            for (const bool backwards : {false, true}) {
                const auto& order = backwards ? reversed : wanted;
                if (!std::equal(
                        order.begin(), order.end(), drawn.begin() + start,
                        [](const std::string& a, const DrawnCharacter& b) { return a == b.text; }))
                    continue;
                std::vector<double> xs;
                for (std::size_t i = 0; i < wanted.size(); ++i)
                    xs.push_back(drawn[start + (backwards ? wanted.size() - 1 - i : i)].x);
                return xs;
            }
        }
    }
    return {};
}

// "" when each character of `word` is drawn left of the one before it (`leftwards`), else
// right of it; else what is not. A character a glyph draws with another (a ligature's, a
// mark's) may stand where that one does.
std::string steps(const std::vector<DrawnLine>& lines, const std::string& word, bool leftwards) {
    const std::vector<double> xs = positions_of(lines, word);
    if (xs.empty()) return word + " is not drawn\n";
    for (std::size_t i = 1; i < xs.size(); ++i)
        if (leftwards ? xs[i] > xs[i - 1] + kSamePlace : xs[i] < xs[i - 1] - kSamePlace)
            return word + " steps the wrong way at character " + std::to_string(i + 1) + "\n";
    if (xs.size() > 1 && (leftwards ? xs.back() >= xs.front() : xs.back() <= xs.front()))
        return word + " does not move from its first character\n";
    return "";
}

std::string right_to_left(const std::vector<DrawnLine>& lines,
                          const std::vector<std::string>& words) {
    std::string faults;
    for (const std::string& word : words) faults += steps(lines, word, true);
    return faults;
}

// Paragraphs as people type them, each on a page of its own: pdftotext reads them back as
// typed, mutool finds every right-to-left word drawn from right to left and every number and
// Latin word inside one from left to right.
TEST(RightToLeftPdf, ReadsBackAsTypedAndDrawsEachWordInItsDirection) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> leftwards;
        std::vector<std::string> rightwards;
    } cases[] = {
        {"an Arabic site", kRiyadhSite, {"موقع", "الرياض"}, {}},
        {"an Arabic sentence with its full stop",
         kArabicSentence,
         {"العثور", "الباب", "مفتوحا", "البوابة", "الشمالية"},
         {}},
        {"a Hebrew name", kHebrewName, {"משה", "כהן"}, {}},
        {"an Arabic site with its number", kRiyadhSite + " 12", {"الرياض"}, {"12"}},
        {"an order id in an Arabic sentence", kArabicOrder, {"أرسل", "الأمر"}, {kOrderId}},
        {"Hebrew with brackets and a number", "שער (צפון) 123", {"שער", "צפון"}, {"123"}},
        {"lam with alef", "لا بأس", {"لا", "بأس"}, {}},
        {"marks over letters", "شكراً جزيلاً", {}, {}},
        {"an Arabic name after English", "Guard on duty: سامي", {"سامي"}, {"Guard", "duty:"}},
        {"a Latin name after Arabic", "الحارس Sami", {"الحارس"}, {"Sami"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PdfFile file(pdf_of({c.text}));
        EXPECT_EQ(typed_text(file), c.text);
        const std::vector<DrawnLine> lines = file.drawn_lines();
        EXPECT_EQ(right_to_left(lines, c.leftwards), "");
        for (const std::string& word : c.rightwards) EXPECT_EQ(steps(lines, word, false), "");
    }
}

// A number inside Arabic text stays left to right, and what follows it in the text is drawn
// left of it. (pdftotext puts the blanks beside such a number on the wrong side of it: its
// own reordering is not the Unicode algorithm.)
TEST(RightToLeftPdf, KeepsANumberInsideArabicTextLeftToRight) {
    const PdfFile file(pdf_of({"البوابة 10:30 شمال"}));  // "the gate 10:30 north"
    const std::vector<DrawnLine> lines = file.drawn_lines();
    EXPECT_EQ(right_to_left(lines, {"البوابة", "شمال"}), "");
    EXPECT_EQ(steps(lines, "10:30", false), "");
    const std::vector<double> gate = positions_of(lines, "البوابة");
    const std::vector<double> time = positions_of(lines, "10:30");
    const std::vector<double> north = positions_of(lines, "شمال");
    ASSERT_FALSE(gate.empty() || time.empty() || north.empty());
    EXPECT_LT(time.back(), gate.back());
    EXPECT_LT(north.front(), time.front());
    for (const char* word : {"البوابة", "10:30", "شمال"})
        EXPECT_NE(typed_text(file).find(word), std::string::npos) << word;
}

// The first line of a page that holds only `text`, rendered.
GreyImage first_line(const std::string& text) {
    const PdfFile file(pdf_of({text}));
    return file.render(1, kMargin, kMargin, inches(8.5) - kMargin,
                       kMargin + standard_styles().body.leading);
}

// At 300 dpi a letter's body is hundreds of pixels, a dot a few dozen.
constexpr int kLeastStroke = 60;

TEST(RightToLeftPdf, JoinsArabicLettersIntoOneStroke) {
    // beh, yeh and teh ("house") join each other.
    const GreyImage joined = first_line("بيت");
    EXPECT_EQ(ink_strokes(joined, kLeastStroke), 1);
    // A zero-width non-joiner keeps them apart, each in its isolated form.
    EXPECT_EQ(ink_strokes(first_line("ب\u200Cي\u200Cت"), kLeastStroke), 3);
    // Drawn as the initial, medial and final forms typed as such are.
    EXPECT_EQ(joined.pixels, first_line("\uFE91\uFEF4\uFE96").pixels);
    // Lam and alef make their ligature.
    EXPECT_EQ(first_line("لا").pixels, first_line("\uFEFB").pixels);
    EXPECT_NE(first_line("لا").pixels, first_line("ل\u200Cا").pixels);
}

std::u32string shown_of(const std::vector<Glyph>& glyphs) {
    std::u32string shown;
    for (const Glyph& glyph : glyphs) shown += glyph.shown;
    return shown;
}

// Each character's glyph and level in the order typed, through the fonts the PDFs embed.
TEST(ShapeText, JoinsArabicLettersAndMirrorsWhatReadsRightToLeft) {
    HaruDocument document;
    FontSet fonts(document);
    const struct {
        const char* name;
        std::string text;
        std::u32string shown;
        std::vector<int> levels;
        bool right_to_left;
    } cases[] = {
        {"joined forms", "بيت", U"\uFE91\uFEF4\uFE96", {1, 1, 1}, true},
        {"lam with alef as one glyph", "لا", U"\uFEFB", {1}, true},
        {"brackets mirrored", "(ب)", U")\uFE8F(", {1, 1, 1}, true},
        // DejaVu Sans has no reverse solidus operator (U+29F5), the division slash's mirror.
        {"a mirror the font lacks", "ب\u2215ب", U"\uFE8F\u2215\uFE8F", {1, 1, 1}, true},
        {"Hebrew as typed", "דוד", U"דוד", {1, 1, 1}, true},
        {"a number in Arabic", "ب 12", U"\uFE8F 12", {1, 1, 2, 2}, true},
        {"Latin in an Arabic paragraph", "ب Gate", U"\uFE8F Gate", {1, 1, 2, 2, 2, 2}, true},
        {"Arabic in a Latin paragraph", "Gate ب", U"Gate \uFE8F", {0, 0, 0, 0, 0, 1}, false},
        {"Latin and CJK untouched", "Gate (4) 张伟", U"Gate (4) 张伟", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ShapedText shaped = shape({{c.text}}, standard_styles().body, fonts);
        EXPECT_EQ(shown_of(shaped.glyphs), c.shown);
        std::vector<int> levels;
        for (const Glyph& glyph : shaped.glyphs) levels.push_back(glyph.level);
        if (c.levels.empty()) {
            EXPECT_TRUE(std::all_of(levels.begin(), levels.end(), [](int l) { return l == 0; }));
        } else {
            EXPECT_EQ(levels, c.levels);
        }
        EXPECT_EQ(shaped.right_to_left, std::vector<bool>{c.right_to_left});
    }
    // What reads back from the glyphs: a mirrored bracket as typed, from an embedded font
    // that can say so (Helvetica's codes read as their own characters).
    const std::vector<Glyph> brackets = shape({{"(ب)"}}, standard_styles().body, fonts).glyphs;
    EXPECT_EQ(brackets.front().code_point, U'(');
    EXPECT_EQ(brackets.front().face, Face::Unicode);
    const Glyph ligature = shape({{"لا"}}, standard_styles().body, fonts).glyphs.front();
    char32_t buffer[2];
    EXPECT_EQ(read_as(ligature, buffer), U"\u0627\u0644");  // as drawn: alef, then lam
}

std::u32string drawn_text(const Line& line) {
    std::u32string text;
    for (const Glyph& glyph : line.glyphs) text += glyph.code_point;
    return text;
}

// Lines break in the order typed, then each is drawn right to left: the first words of a
// right-to-left paragraph are on its first line, drawn last.
TEST(BreakLines, BreaksRightToLeftTextAsTypedAndDrawsEachLineReversed) {
    HaruDocument document;
    FontSet fonts(document);
    const ParagraphStyle style = standard_styles().body;
    const double site_width = break_lines({{kRiyadhSite}}, style, 500, fonts).front().width;
    const std::vector<Line> lines =
        break_lines({{kRiyadhSite + " 12 شمال"}}, style, site_width + 1, fonts);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(drawn_text(lines[0]), U"ضايرلا عقوم");
    EXPECT_EQ(drawn_text(lines[1]), U"لامش 12");
    for (const Line& line : lines) EXPECT_TRUE(line.right_to_left);
    // Every paragraph takes its own direction.
    const std::vector<Line> mixed =
        break_lines({{"Gate 4\nשער 4\n\n"}}, standard_styles().body, 400, fonts);
    ASSERT_EQ(mixed.size(), 3u);
    EXPECT_FALSE(mixed[0].right_to_left);
    EXPECT_EQ(drawn_text(mixed[0]), U"Gate 4");
    EXPECT_TRUE(mixed[1].right_to_left);
    EXPECT_EQ(drawn_text(mixed[1]), U"4 רעש");
}

api::DateTime at(const char* text) { return *api::parse_datetime(text); }

// A report on an Arabic site with an Arabic narrative, filed by and assigned to a Hebrew name.
api::reports::ReportContent arabic_report() {
    api::reports::ReportContent content;
    content.zone = api::display_zone("Asia/Riyadh");
    content.report = {.report_id = "RPT-20260710-00C0FFEE",
                      .occurred_at = at("2026-07-10T01:00:00Z"),
                      .submitted_at = at("2026-07-10T02:00:00Z"),
                      .site = kRiyadhSite,
                      .location_area = kNorthGate,
                      .category = "Safety",
                      .risk = 2,
                      .comments = kArabicNarrative,
                      .people_involved = kHebrewName,
                      .submitted_by = kHebrewName,
                      .assigned_to = kHebrewName,
                      .last_updated = at("2026-07-10T02:00:00Z")};
    content.audit.push_back({.occurred_at = at("2026-07-10T03:05:00Z"),
                             .entity_type = "report",
                             .entity_id = content.report.report_id,
                             .actor = kHebrewName,
                             .action = "Updated",
                             .field = "site",
                             .old_value = "North Campus",
                             .new_value = kRiyadhSite});
    content.follow_ups.push_back({.report_id = content.report.report_id,
                                  .created_at = at("2026-07-10T03:00:00Z"),
                                  .created_by = kHebrewName,
                                  .entry_type = "Follow-up",
                                  .note = kArabicOrder});
    return content;
}

// Every right-to-left word of the documents below, drawn from right to left.
const std::vector<std::string> kDrawnWords = {"موقع",  "الرياض", "الباب", "مفتوحا",
                                              "الأمر", "משה",    "כהן"};

// mutool finds the order id drawn left to right, left of the word before it in the text.
std::string order_id_faults(const std::vector<DrawnLine>& lines) {
    std::string faults = steps(lines, kOrderId, false);
    const std::vector<double> order = positions_of(lines, "الأمر");
    const std::vector<double> id = positions_of(lines, kOrderId);
    if (!order.empty() && !id.empty() && id.back() >= order.back())
        faults += "the order id is not drawn left of the word before it\n";
    return faults;
}

// What qpdf finds wrong with the file and what poppler says while reading it.
std::string soundness_faults(const PdfFile& file) {
    std::string report;
    if (file.passes_qpdf_check(report)) report.clear();
    return report + file.poppler_messages();
}

TEST(RightToLeftPdf, AReportShowsItsArabicSiteNarrativeAndHebrewNamesAsTyped) {
    const PdfFile file(api::reports::build_report_pdf(arabic_report(), "/nonexistent"));
    const std::string text = typed_text(file);
    for (const std::string& typed : std::vector<std::string>{
             "Site " + kRiyadhSite + " Location " + kNorthGate,
             "Submitted by " + kHebrewName + " Assigned to " + kHebrewName,
             "Observation / Incident Narrative تم العثور على الباب مفتوحا عند " + kNorthGate,
             "People Involved or Witnesses " + kHebrewName, "أرسل الأمر", kOrderId,
             "North Campus → " + kRiyadhSite})
        EXPECT_NE(text.find(typed), std::string::npos) << typed << "\nin\n" << text;
    const std::vector<DrawnLine> lines = file.drawn_lines();
    EXPECT_EQ(right_to_left(lines, kDrawnWords), "");
    EXPECT_EQ(order_id_faults(lines), "");
    EXPECT_EQ(soundness_faults(file), "");
}

TEST(RightToLeftPdf, AnEndOfShiftSummaryShowsArabicAndHebrewAsTyped) {
    api::EndOfShift report;
    report.shift_report_id = "EOS-20260302-0A1B2C3D";
    report.shift_start = at("2026-03-02T13:00:00Z");
    report.shift_end = at("2026-03-02T21:00:00Z");
    report.dispatcher = kHebrewName;
    report.submitted_by = kHebrewName;
    report.site_filter = kRiyadhSite;
    report.narrative = kArabicNarrative;
    report.order_snapshot = api::Json::array({{{"dispatch_id", kOrderId},
                                               {"created_at", "2026-03-02T14:05:00Z"},
                                               {"priority", "Urgent"},
                                               {"site", kRiyadhSite},
                                               {"location_area", kNorthGate},
                                               {"title", "الباب مفتوحا"},
                                               {"assigned_to", kHebrewName},
                                               {"status", "On Scene"},
                                               {"escalation_level", "Watch"}}});
    const PdfFile file(api::end_of_shift::build_pdf(report));
    const std::string text = typed_text(file);
    for (const std::string& typed : std::vector<std::string>{
             "Dispatcher " + kHebrewName + " Submitted by " + kHebrewName, "Site " + kRiyadhSite,
             "Shift narrative تم العثور على الباب مفتوحا عند " + kNorthGate, "أرسل الأمر",
             kRiyadhSite + " " + kNorthGate + " الباب مفتوحا " + kHebrewName})
        EXPECT_NE(text.find(typed), std::string::npos) << typed << "\nin\n" << text;
    const std::vector<DrawnLine> lines = file.drawn_lines();
    EXPECT_EQ(right_to_left(lines, kDrawnWords), "");
    EXPECT_EQ(order_id_faults(lines), "");
    EXPECT_EQ(soundness_faults(file), "");
}

}  // namespace
}  // namespace teskar::test
