/*
 * Lays out text, tables and pictures as PDF and reads the bytes back to check pages, fonts, word
 * positions, images and rendered pixels. Most tests take one path: a PageSetup makes a PdfWriter,
 * content is added in reading order, finish() returns the bytes, and checked() puts them through
 * qpdf and hands back a PdfFile to query. The line breaking tests skip the writer and call
 * break_lines with a FontSet made on a bare HaruDocument, so they can compare widths directly.
 * Lengths are in points, 72 to the inch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "app/documents/pdf_lines.hpp"
#include "app/documents/pdf_writer.hpp"
#include "app/documents/unicode_text.hpp"
#include "support/document_reader.hpp"
#include "support/drawn_characters.hpp"
#include "support/every_script.hpp"
#include "support/test_pictures.hpp"

namespace teskar::test {
namespace {

using namespace api::pdf;

constexpr double kMargin = inches(0.5);
constexpr double kTolerance = 0.5;  // points, for positions read back by poppler

// Half-inch margins leave 7.5 x 10 in, or 540 x 720 pt, on a portrait Letter page. Several
// expected positions and page counts below rest on these numbers.
PageSetup page_setup(Orientation orientation = Orientation::Portrait) {
    return {.orientation = orientation,
            .margins = {kMargin, kMargin, kMargin, kMargin},
            .title = "Test"};
}

// Wraps the content in a single run that is not marked bold, so any weight or slant has to come
// from the style.
Paragraph text(std::string content, ParagraphStyle style = standard_styles().body) {
    return {.runs = {{std::move(content)}}, .style = style};
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // The search resumes one byte after the start of a match, not after its end, so overlapping
    // matches would be counted as well.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// pdftotext's text without the blank lines and form feed it ends with.
std::string text_of(const PdfFile& file) {
    std::string text = file.text();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\f')) text.pop_back();
    return text;
}

// Fails when the file does not pass qpdf's check.
std::unique_ptr<PdfFile> checked(const std::string& bytes) {
    auto file = std::make_unique<PdfFile>(bytes);
    std::string report;
    // A failed check prints qpdf's report and lets the test continue, so the expectations that
    // follow still run on the same file.
    EXPECT_TRUE(file->passes_qpdf_check(report)) << report;
    return file;
}

TEST(PdfWriter, MakesLetterPagesInBothOrientationsWithTheTitleProperty) {
    // The second title mixes Cyrillic, a dash and quotes, so the property is tested beyond plain
    // ASCII and must read back unchanged.
    const std::vector<std::tuple<Orientation, const char*, const char*>> cases = {
        {Orientation::Portrait, "612 x 792 pts (letter)", "RPT-20260501-1A2B3C4D"},
        {Orientation::Landscape, "792 x 612 pts (letter)", "Schicht · Привет — \"quoted\""},
    };
    for (const auto& [orientation, size, title] : cases) {
        SCOPED_TRACE(size);
        PageSetup setup = page_setup(orientation);
        setup.title = title;
        PdfWriter writer(setup);
        const auto file = checked(writer.finish());
        const auto info = file->info();
        EXPECT_EQ(info.at("Page size"), size);
        EXPECT_EQ(info.at("Title"), title);
        EXPECT_EQ(file->pages(), 1);  // an empty document still has its page
    }
}

TEST(PdfWriter, ShowsTextAsStoredWithItsLineBreaks) {
    PdfWriter writer(page_setup());
    writer.paragraph(text("<b>not bold</b> &amp; & \"double\" 'single' (paren) back\\slash"));
    // CRLF and a lone CR each count as one line break, just like LF, and the tab reads back as a
    // blank.
    writer.paragraph(text("one\ntwo\r\nthree\rfour\ttab"));
    // The three runs share a line although the middle one is bold, and the break inside the last
    // run splits the line there and not at a run's edge.
    writer.paragraph(
        {.runs = {{"regular "}, {"bold", true}, {" and\nafter"}}, .style = standard_styles().body});
    const auto file = checked(writer.finish());
    EXPECT_EQ(text_of(*file),
              "<b>not bold</b> &amp; & \"double\" 'single' (paren) back\\slash\n"
              "one\ntwo\nthree\nfour tab\n"
              "regular bold and\nafter");
    EXPECT_NE(file->fonts().find("Helvetica-Bold"), std::string::npos);
}

// The style's weight and slant reach every run; one face per weight and slant.
TEST(PdfWriter, BoldAndObliqueStylesChooseTheirHelveticaFaces) {
    // The blank that ends each name is part of the search: without it, Helvetica-Bold would also
    // be found in Helvetica-BoldOblique. The same blank lets the check for the regular face below
    // match just that face.
    const struct {
        ParagraphStyle style;
        const char* font;
    } cases[] = {
        {{.bold = true}, "Helvetica-Bold "},
        {{.oblique = true}, "Helvetica-Oblique "},
        {standard_styles().heading3, "Helvetica-BoldOblique "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        PdfWriter writer(page_setup());
        writer.paragraph(text("Heading text", c.style));
        const auto file = checked(writer.finish());
        const std::string fonts = file->fonts();
        EXPECT_NE(fonts.find(c.font), std::string::npos) << fonts;
        EXPECT_EQ(fonts.find("Helvetica "), std::string::npos) << fonts;
        EXPECT_EQ(text_of(*file), "Heading text");
    }
    // Slanting changes no width: the same words break at the same places.
    HaruDocument document;
    // The font set is declared after the document it is made from, so it is destroyed first. Keep
    // this order here and in the tests below.
    FontSet fonts(document);
    ParagraphStyle upright = standard_styles().body;
    ParagraphStyle slanted = upright;
    slanted.oblique = true;
    const std::vector<api::pdf::Run> runs{{"the same words break at the same places", false}};
    const auto a = break_lines(runs, upright, 90, fonts);
    const auto b = break_lines(runs, slanted, 90, fonts);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_DOUBLE_EQ(a[i].width, b[i].width);
}

// Each script reaches a font that has it, embedded as a subset, and reads back as typed.
TEST(PdfWriter, EveryScriptIsEmbeddedAsASubsetAndReadsBackAsTyped) {
    struct Case {
        const char* name;
        std::string text;
        bool bold;
        std::vector<const char*> fonts;  // as pdffonts names them after the subset tag
        std::string read_back;           // "": the text itself
    };
    // Fonts are chosen by character, not by run: the bold Cyrillic case needs DejaVu Sans Bold for
    // the letters and Symbol for the arrow. The blank after a name tells DroidSansFallback from
    // DroidSansFallbackFull. Where no font has a character, DejaVu Sans is expected, and the text
    // must still read back.
    const std::vector<Case> cases = {
        {"Cyrillic, Greek and Latin-1", "Привет — Ωμέγα € ü ß", false, {"+DejaVuSans "}, ""},
        {"bold Cyrillic and the arrow", "Жирный →", true, {"+DejaVuSans-Bold ", "Symbol "}, ""},
        {"Chinese, Japanese and Korean",
         "张伟 / 山田太郎 / 김민수",
         false,
         {"+DroidSansFallback "},
         ""},
        {"ideographs in bold text keep their one weight",
         "张伟",
         true,
         {"+DroidSansFallback "},
         ""},
        {"a rare ideograph", "\u3401", false, {"+DroidSansFallbackFull "}, ""},
        {"an emoji DejaVu Sans has", "Smile \U0001F600 please", false, {"+DejaVuSans "}, ""},
        {"emoji only Symbola has",
         "Patrol car \U0001F693 and siren \U0001F6A8 at the gate",
         false,
         {"+Symbola "},
         ""},
        {"an emoji with its variation selector",
         "Thanks \u2764\uFE0F from the desk",
         false,
         {"+DejaVuSans "},
         ""},
        {"a character no font has", "Unknown \U0001FAE0 face", false, {"+DejaVuSans "}, ""},
        {"a variant selector no font has",
         "\u845B\U000E0100",
         false,
         {"+DroidSansFallback ", "+DejaVuSans "},
         ""},
        {"bytes that are not UTF-8",
         "bad \xFF\xFE bytes",
         false,
         {"+DejaVuSans "},
         "bad \uFFFD\uFFFD bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfWriter writer(page_setup());
        writer.paragraph({.runs = {{c.text, c.bold}}, .style = standard_styles().body});
        const auto file = checked(writer.finish());
        EXPECT_EQ(text_of(*file), c.read_back.empty() ? c.text : c.read_back);
        const std::string fonts = file->fonts();
        for (const char* font : c.fonts) EXPECT_NE(fonts.find(font), std::string::npos) << fonts;
        EXPECT_EQ(whole_or_unmapped_fonts(fonts), "");
        EXPECT_EQ(file->poppler_messages(), "");
    }
}

// One document, one subset per font however often and wherever its characters appear.
TEST(PdfWriter, EmbedsEachFontOnceWithOnlyTheGlyphsItDraws) {
    PdfWriter writer(page_setup());
    std::string russian;
    for (int i = 0; i < 200; ++i) russian += "Охранник на посту ";
    writer.paragraph(text(russian));
    Table table;
    // The cell reaches the same two fonts from a table and at another size than the paragraphs
    // around it. Neither may lead to a second subset.
    table.columns = {{inches(2), {.font_size = 7, .leading = 9}}};
    table.rows.push_back({.cells = {{.runs = {{"Пост 张伟"}}}}});
    writer.table(table);
    writer.paragraph(text("山田太郎 김민수 张伟"));
    const std::string bytes = writer.finish();
    const auto file = checked(bytes);
    const std::string fonts = file->fonts();
    EXPECT_EQ(count_of(fonts, "+DejaVuSans "), 1u) << fonts;
    EXPECT_EQ(count_of(fonts, "+DroidSansFallback "), 1u) << fonts;
    // The whole of DejaVu Sans is 740 KiB and Droid Sans Fallback 3.3 MiB; their glyphs
    // drawn here take a few hundred bytes each.
    EXPECT_LT(bytes.size(), 24'000u);
}

// No two fonts can draw a character as a box: it shows the replacement glyph, and still
// reads back as typed.
TEST(PdfWriter, DrawsWhatNoFontHasAsTheReplacementGlyph) {
    const auto rendered = [](const std::string& content) {
        PdfWriter writer(page_setup());
        writer.paragraph(text(content));
        const PdfFile file(writer.finish());
        EXPECT_EQ(text_of(file), content);
        // The rendered area is 30 x 14 pt from the top left corner inside the margins, where the
        // first and only character of the paragraph stands.
        return file.render(1, kMargin, kMargin, kMargin + 30, kMargin + 14);
    };
    const GreyImage missing = rendered("\U0001FAE0");
    const GreyImage replacement = rendered("\uFFFD");
    EXPECT_EQ(missing.pixels, replacement.pixels);
    // Two blank pictures would be equal as well, so the darkest pixel has to be clearly dark to
    // show that something was drawn.
    EXPECT_LT(*std::min_element(missing.pixels.begin(), missing.pixels.end()), 64) << "blank";
}

// Fonts are read once for all documents; documents drawn at the same time come out alike.
TEST(PdfWriter, DocumentsDrawnAtOnceShareTheFontsAndComeOutAlike) {
    const auto draw = [] {
        PdfWriter writer(page_setup());
        writer.paragraph(text("张伟 / 山田太郎 / 김민수 · Пётр · \U0001F693 · \u3401"));
        return writer.finish();
    };
    // The vector has its full size before the first thread starts, so the references that the
    // threads hold stay valid, and each thread writes a string of its own.
    std::vector<std::string> documents(6);
    std::vector<std::thread> threads;
    for (std::string& document : documents) threads.emplace_back([&] { document = draw(); });
    // All threads have to be joined before the strings are compared, since until then they may
    // still be written to.
    for (std::thread& thread : threads) thread.join();
    // The comparison is byte for byte, so nothing in a file may depend on the order in which the
    // threads reached the shared fonts.
    for (const std::string& document : documents) EXPECT_EQ(document, documents.front());
    const auto file = checked(documents.front());
    EXPECT_EQ(text_of(*file), "张伟 / 山田太郎 / 김민수 · Пётр · \U0001F693 · \u3401");
}

// Codes of an embedded font are two bytes: past 65,535 different characters the document
// stays sound, and every character within them still reads back as typed.
TEST(PdfWriter, StaysSoundWithMoreCharactersThanAFontHasCodes) {
    // Private use characters, which no font has: the 65,534 of plane 15, then plane 16's.
    std::string all;
    std::string first_codes;  // the characters that get a code of their own
    std::size_t count = 0;
    // The two ranges hold 65,534 and 497 characters, 66,031 in all. The first 65,535 go into
    // first_codes as well, which is the whole of plane 15 and one character of plane 16; the other
    // 496 come after the codes have run out.
    for (const auto& [first, last] : {std::pair{0xF0000u, 0xFFFFDu}, {0x100000u, 0x1001F0u}})
        for (char32_t c = first; c <= last; ++c, ++count) {
            api::documents::append_utf8(all, c);
            if (count < 65'535) api::documents::append_utf8(first_codes, c);
        }
    PdfWriter writer(page_setup());
    writer.paragraph(text(all));
    const auto file = checked(writer.finish());
    const std::string read = text_of(*file);
    std::string joined;
    // The text itself has no line breaks, so those read back come from wrapping and page ends and
    // are removed before comparing.
    for (const char c : read)
        if (c != '\n' && c != '\f') joined += c;
    // Only the beginning is compared exactly, because characters past the last code may read back
    // as something else. They still have to be there, which the count in the next line checks.
    EXPECT_TRUE(joined.starts_with(first_codes));
    EXPECT_EQ(api::documents::decode_utf8(joined).size(), count);
    EXPECT_EQ(file->poppler_messages(), "");
}

TEST(PdfWriter, DrawsIdeographsAndHangulAsTheirGlyphs) {
    PdfWriter writer(page_setup());
    writer.paragraph(text("Names: 张伟 / 山田太郎 / 김민수"));
    // The same words are drawn again at 6.5 pt, once regular and once in a bold column, so the
    // glyph check covers more than body text.
    Table table;
    table.columns = {{inches(1), {.font_size = 6.5, .leading = 8}},
                     {inches(2), {.bold = true, .font_size = 6.5, .leading = 8}}};
    table.padding = {3, 3, 3, 3};
    table.rows.push_back({.cells = {{.runs = {{"山田太郎"}}}, {.runs = {{"김민수 张伟"}}}}});
    writer.table(table);
    const auto file = checked(writer.finish());
    for (const char* word : {"张伟", "山田太郎", "김민수"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(undrawn_characters(*file, word), "");
    }
}

TEST(PdfWriter, EmbedsNoFontForTextHelveticaHolds) {
    PdfWriter writer(page_setup());
    // The dash is not in Latin-1, but Helvetica's encoding has it, so it must not bring in DejaVu
    // Sans either.
    writer.paragraph(text("Plain Latin-1 text: café, naïve, 1/2 · 3 — end"));
    const auto file = checked(writer.finish());
    EXPECT_EQ(file->fonts().find("DejaVu"), std::string::npos);
}

// The lines of `content` as text, each checked to fit `width` unless it holds one glyph.
std::vector<std::string> lines_of(FontSet& fonts, const std::string& content, double width) {
    std::vector<std::string> lines;
    for (const Line& line : break_lines({{content}}, standard_styles().body, width, fonts)) {
        std::string shown;
        // The line is rebuilt from the glyphs that were laid out, not cut from the input, so a
        // character lost or added in breaking would show.
        for (const Glyph& g : line.glyphs) api::documents::append_utf8(shown, g.code_point);
        if (line.glyphs.size() > 1) {
            // The tiny allowance covers rounding in the sum of the glyph widths.
            EXPECT_LE(line.width, width + 1e-9) << shown;
        }
        lines.push_back(shown);
    }
    return lines;
}

using Lines = std::vector<std::string>;

TEST(BreakLines, WrapsAtBlanksAndBreaksOnlyWordsWiderThanTheLine) {
    HaruDocument document;
    FontSet fonts(document);
    // This lambda hides the function of the same name to save passing the fonts each time, so the
    // call inside it has to be qualified.
    const auto lines_of = [&](const std::string& content, double width) {
        return teskar::test::lines_of(fonts, content, width);
    };
    // Empty text has no lines at all and a break at the very end opens no further line, whereas
    // two breaks in a row leave an empty line between them.
    EXPECT_EQ(lines_of("", 100), Lines{});
    EXPECT_EQ(lines_of("one", 100), Lines{"one"});
    EXPECT_EQ(lines_of("one\n", 100), Lines{"one"});
    EXPECT_EQ(lines_of("one\n\ntwo", 100), (Lines{"one", "", "two"}));
    // Blanks at the start of the text or after a line break are kept as indentation; blanks where
    // a line wraps are dropped, as the next case shows.
    EXPECT_EQ(lines_of("  indented\n  too", 100), (Lines{"  indented", "  too"}));
    // At 10 pt "aaaa" is 22.24 pt wide, a blank 2.78 pt.
    EXPECT_EQ(lines_of("aaaa aaaa   aaaa", 50), (Lines{"aaaa aaaa", "aaaa"}));
    // One "a" is 5.56 pt wide, so eight take 44.48 pt and a ninth would make 50.04 pt, just over
    // the limit. The long word starts on a line of its own instead of filling up the first, and
    // then breaks after eight.
    EXPECT_EQ(lines_of("aaaa aaaaaaaaaaaa", 50), (Lines{"aaaa", "aaaaaaaa", "aaaa"}));
    EXPECT_EQ(lines_of("aaaaaaaaaaaa", 50), (Lines{"aaaaaaaa", "aaaa"}));
    // Even a line narrower than one character advances.
    EXPECT_EQ(lines_of("aaa", 1), (Lines{"a", "a", "a"}));
}

// At 10 pt an ideograph or a hangul syllable is 10 pt wide, "Officer" 29.45 pt.
TEST(BreakLines, BreaksTextWrittenWithoutBlanksBetweenItsCharacters) {
    HaruDocument document;
    FontSet fonts(document);
    // At 31 pt three ideographs fit, 30 pt in all. At 21 pt two would fit, but the full stop would
    // then start the second line, so the character before it moves down too and leaves the first
    // line with one. "Officer" and one ideograph take 39.45 pt of 45, and a second would need
    // 49.45 pt.
    const struct {
        const char* text;
        double width;
        Lines lines;
    } cases[] = {
        {"山田太郎张伟", 31, {"山田太", "郎张伟"}},
        // Closing punctuation never starts a line, opening punctuation never ends one.
        {"山田。太郎", 21, {"山", "田。", "太郎"}},
        {"「山田」", 21, {"「山", "田」"}},
        {"Officer张伟", 45, {"Officer张", "伟"}},
        {"김민수 보고서", 35, {"김민수", "보고서"}},
        // Latin words still break only where they overflow.
        {"Officer Officer", 35, {"Officer", "Officer"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lines_of(fonts, c.text, c.width), c.lines);
    }
}

// Joiners and variation selectors take no room, whichever font has them.
TEST(BreakLines, InvisibleCharactersTakeNoRoom) {
    HaruDocument document;
    FontSet fonts(document);
    const ParagraphStyle style = standard_styles().body;
    const auto width = [&](const std::string& content) {
        // At 500 pt these short texts stay on one line, so the width of the first line is that of
        // the whole text.
        const auto lines = break_lines({{content}}, style, 500, fonts);
        return lines.empty() ? 0.0 : lines.front().width;
    };
    EXPECT_DOUBLE_EQ(width("\u2764\uFE0F"), width("\u2764"));
    EXPECT_DOUBLE_EQ(width("\U0001F46E\u200D\u2642"), width("\U0001F46E\u2642"));
    // No font has this selector of an ideograph's variant.
    EXPECT_DOUBLE_EQ(width("\u845B\U000E0100"), width("\u845B"));
    // Without this, the comparison above would also pass if both widths were zero.
    EXPECT_GT(width("\u845B"), 0);
}

TEST(PdfWriter, KeepsEveryWordOfParagraphsAndCellsInsideItsColumn) {
    PdfWriter writer(page_setup());
    // Far wider than the 540 pt between the margins, so it has to be broken inside the word over
    // several lines.
    const std::string long_word(400, 'W');
    std::string words;
    for (int i = 0; i < 120; ++i) words += "word" + std::to_string(i) + " ";
    writer.paragraph(text(words + long_word));
    // Puts the table on page 2, which lets the loop below tell the words of the cell from the same
    // words in the paragraph on page 1.
    writer.page_break();
    Table table;
    const ParagraphStyle cell{.font_size = 8, .leading = 10};
    table.columns = {{inches(1), cell}, {inches(2), cell}, {inches(1.5), cell}};
    table.padding = {4, 4, 4, 4};
    table.grid_width = 0.5;
    table.rows.push_back(
        {.cells = {
             {.runs = {{"short"}}}, {.runs = {{words}}}, {.runs = {{std::string(120, 'x')}}}}});
    writer.table(table);
    const auto file = checked(writer.finish());

    const double page_right = inches(8.5) - kMargin;
    // The table is 4.5 in wide and centred in 7.5 in, so it starts 1.5 in after the margin, at 144
    // pt. The column edges are then 144, 216, 360 and 468 pt.
    const double table_left = kMargin + (inches(7.5) - inches(4.5)) / 2;
    const double column_edges[] = {table_left, table_left + inches(1), table_left + inches(3),
                                   table_left + inches(4.5)};
    std::string long_word_read;
    std::set<double> cell_lines;
    for (const PdfWord& word : file->words()) {
        SCOPED_TRACE(word.text);
        EXPECT_GE(word.x_min, kMargin - kTolerance);
        EXPECT_LE(word.x_max, page_right + kTolerance);
        // The pieces of the long word are joined in reading order. The comparison after the loop
        // then shows that breaking neither lost nor repeated a letter.
        if (word.text.find_first_not_of('W') == std::string::npos) long_word_read += word.text;
        // The 4 pt taken off both edges are the cell padding. The 120 letters are 480 pt wide at 8
        // pt and the cell has 100 pt for them, so more than one line position must turn up.
        if (word.text.starts_with("xxx")) {
            EXPECT_GE(word.x_min, column_edges[2] + 4 - kTolerance);
            EXPECT_LE(word.x_max, column_edges[3] - 4 + kTolerance);
            cell_lines.insert(word.y_min);
        }
        if (word.text.starts_with("word") && word.page == 2) {
            EXPECT_GE(word.x_min, column_edges[1] + 4 - kTolerance);
            EXPECT_LE(word.x_max, column_edges[2] - 4 + kTolerance);
        }
    }
    EXPECT_EQ(long_word_read, long_word);
    EXPECT_GT(cell_lines.size(), 1u);
}

TEST(PdfWriter, RepeatsHeaderRowsOnEveryPageAndSplitsTallRows) {
    // Landscape leaves 540 pt of height inside the margins, so the table soon runs over several
    // pages.
    PdfWriter writer(page_setup(Orientation::Landscape));
    writer.paragraph(text("Before the table"));
    Table table;
    const ParagraphStyle cell{.font_size = 9, .leading = 11};
    table.columns = {{inches(1.5), cell, hex_color("#eef4f7")}, {inches(5), cell}};
    table.header_rows = 1;
    table.padding = {3, 3, 3, 3};
    table.grid_width = 0.35;
    table.grid_color = hex_color("#c8d3dc");
    ParagraphStyle header = cell;
    header.bold = true;
    header.color = kWhite;
    // The style given to the row has to win over those of its columns, and the row's background
    // over the tint of the first column.
    table.rows.push_back({.cells = {{.runs = {{"Heading A"}}}, {.runs = {{"Heading B"}}}},
                          .style = header,
                          .background = hex_color("#12324b")});
    // This text goes into row 20 alone and is too long for the rest of its page, so the row must
    // be split rather than moved as a whole.
    std::string tall;
    for (int i = 0; i < 600; ++i) tall += "part" + std::to_string(i) + " ";
    for (int r = 0; r < 60; ++r)
        table.rows.push_back({.cells = {{.runs = {{"row " + std::to_string(r)}}},
                                        {.runs = {{r == 20 ? tall : "value"}}}}});
    writer.table(table);
    const auto file = checked(writer.finish());

    const int pages = file->pages();
    ASSERT_GE(pages, 3);
    std::string all;
    for (int page = 1; page <= pages; ++page) {
        const std::string content = flat(file->page_text(page));
        SCOPED_TRACE(page);
        // This also holds for pages that show nothing but a piece of the tall row: the header is
        // repeated there too.
        EXPECT_NE(content.find("Heading A Heading B"), std::string::npos);
        // The added blank keeps the last word of a page apart from the first word of the next,
        // which the search for whole words below depends on.
        all += content + " ";
    }
    // The tall row's parts all appear once, in order, over more than one page.
    std::size_t at = 0;
    for (int i = 0; i < 600; ++i) {
        // The blanks on both sides keep part5 from being found in part50. Neighbouring parts share
        // a blank, so the search has to go on from the start of the last match; from its end it
        // would miss the next part.
        const std::string part = " part" + std::to_string(i) + " ";
        at = all.find(part, at);
        ASSERT_NE(at, std::string::npos) << part;
    }
    // Rows 0 to 19 have one line each, about 17 pt with leading and padding, so with the header
    // they need some 357 of 540 pt and row 19 stays on page 1. The end of the tall row must lie on
    // a later page.
    EXPECT_EQ(flat(file->page_text(1)).find("part599"), std::string::npos);
    EXPECT_NE(flat(file->page_text(1)).find("row 19"), std::string::npos);
    EXPECT_NE(all.find("row 59 value"), std::string::npos);
}

TEST(PdfWriter, PageBreakStartsANewPageOnlyAfterContent) {
    PdfWriter writer(page_setup());
    // A break before any content adds no page, and the two breaks in a row further down count as
    // one. If each took effect, the document would have four pages instead of two.
    writer.page_break();
    writer.paragraph(text("first"));
    writer.page_break();
    writer.page_break();
    writer.paragraph(text("second"));
    const auto file = checked(writer.finish());
    ASSERT_EQ(file->pages(), 2);
    EXPECT_EQ(flat(file->page_text(1)), "first");
    EXPECT_EQ(flat(file->page_text(2)), "second");
}

TEST(PdfWriter, ScalesPicturesDownInProportionAndNeverUp) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* encoding;
        double ppi;  // pixels per inch as drawn
    };
    // The box is 6.8 x 4.6 in. Fitted to its width, the 4000 x 3000 picture would be 5.1 in high,
    // so the height decides and gives 3000 / 4.6 = 652 pixels per inch. The wide PNG at 500 per
    // inch is only 0.4 in high. Smaller pictures are drawn at one point per pixel, hence 72.
    const std::vector<Case> cases = {
        {"4000 x 3000 JPEG limited by the height", jpeg_picture(4000, 3000), "jpeg", 3000 / 4.6},
        {"wide PNG limited by the width", png_picture(3400, 200), "image", 3400 / 6.8},
        {"small JPEG at its natural size", jpeg_picture(144, 72), "jpeg", 72},
        {"PNG with alpha", png_picture(100, 100, 4), "image", 72},
        {"WebP", webp_picture(300, 150, true), "image", 72},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfWriter writer(page_setup());
        const auto picture = api::documents::verify_picture(c.bytes);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(writer.picture(*picture, inches(6.8), inches(4.6)));
        const auto file = checked(writer.finish());
        const auto images = file->images();
        ASSERT_EQ(images.size(), 1u);
        // The pixel size stays that of the source: pictures are scaled where they are drawn, not
        // resampled.
        EXPECT_EQ(images[0].width, picture->width);
        EXPECT_EQ(images[0].height, picture->height);
        // JPEG data stays JPEG in the file, while PNG and WebP pictures are listed as plain image
        // data.
        EXPECT_EQ(images[0].encoding, c.encoding);
        EXPECT_NEAR(images[0].x_ppi, c.ppi, 1);
        EXPECT_NEAR(images[0].y_ppi, c.ppi, 1);
    }
}

TEST(PdfWriter, MovesAPictureThatDoesNotFitToTheNextPage) {
    PdfWriter writer(page_setup());
    // The picture keeps its natural height of 300 pt because it fits the box, so these paragraphs
    // have to fill more than 420 of the 720 pt on the page. Their number depends on the leading of
    // the body style.
    for (int i = 0; i < 40; ++i) writer.paragraph(text("line " + std::to_string(i)));
    const auto picture = api::documents::verify_picture(jpeg_picture(400, 300));
    ASSERT_TRUE(picture);
    writer.picture(*picture, inches(6.8), inches(4.6));
    const auto file = checked(writer.finish());
    const auto images = file->images();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].page, 2);
}

TEST(HaruDocument, RaisesTheLibrarysErrorAfterTheCallOnce) {
    HaruDocument document;
    HPDF_Page page = HPDF_AddPage(document.get());
    document.check("adding a page");
    // The call itself throws nothing: the library's error stays with the document until check() or
    // clear_error() asks for it.
    HPDF_Page_SetWidth(page, 1);  // below libharu's smallest page
    try {
        document.check("setting the width");
        FAIL() << "no error raised";
    } catch (const PdfError& error) {
        // The caller's own words come first, then the library's code in hex. The code itself is
        // left open here.
        EXPECT_TRUE(
            std::string(error.what()).starts_with("setting the width (PDF library error 0x"))
            << error.what();
    }
    // Raising the error also cleared it, so the document can be used again and a later check does
    // not report the old failure.
    EXPECT_NO_THROW(document.check("after the error"));
    // The same failure again, this time taken back without an exception: clear_error() tells
    // whether there was an error, so the second call returns false.
    HPDF_Page_SetWidth(page, 1);
    EXPECT_TRUE(document.clear_error());
    EXPECT_FALSE(document.clear_error());
}

}  // namespace
}  // namespace teskar::test
