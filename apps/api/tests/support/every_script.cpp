/*
 * Checks that a PDF shows text of many scripts as it was typed. every_script_faults gathers the
 * findings of four checks in one string: extracted text, font table, poppler's messages and drawn
 * glyphs. Expected and extracted text both pass through comparable, so that line wrapping does not
 * count as a difference.
 */
#include "support/every_script.hpp"

#include <sstream>

#include "app/documents/unicode_text.hpp"
#include "support/drawn_characters.hpp"

namespace teskar::test {
namespace {

// Blocks of East Asian characters: radicals, kana and ideographs, then Hangul syllables,
// compatibility ideographs, and full-width and half-width forms.
bool written_without_blanks(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// flat(), without the blanks beside Chinese, Japanese or Korean characters: a line that
// wraps inside such text reads back with a blank where it broke.
std::string comparable(const std::string& text) {
    const std::u32string characters = api::documents::decode_utf8(flat(text));
    std::string kept;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        // Typed blanks go as well as those from wrapping: "张伟 / 山田太郎" becomes "张伟/山田太郎". This is
        // harmless because both sides of the comparison are treated alike.
        const bool beside =
            (i > 0 && written_without_blanks(characters[i - 1])) ||
            (i + 1 < characters.size() && written_without_blanks(characters[i + 1]));
        if (characters[i] == U' ' && beside) continue;
        api::documents::append_utf8(kept, characters[i]);
    }
    return kept;
}

}  // namespace

std::string every_script_narrative() {
    return "Officer " + kCjkNames + " met " + kCyrillicName + " and " + kGreekName +
           " at the gate " + kEmoji + "\n" + kLongChinese;
}

std::string whole_or_unmapped_fonts(const std::string& pdffonts) {
    std::string faults;
    std::istringstream lines(pdffonts);
    // The three columns in a row are pdffonts' emb, sub and uni: embedded, subset and mapped to
    // Unicode. Lines of other font types are passed over.
    for (std::string line; std::getline(lines, line);)
        if (line.find("CID TrueType") != std::string::npos &&
            line.find(" yes yes yes ") == std::string::npos)
            faults += line + "\n";
    return faults;
}

std::string every_script_faults(const PdfFile& file, const std::vector<std::string>& texts) {
    std::string faults;
    const std::string text = comparable(file.text());
    for (const std::string& expected : texts)
        if (text.find(comparable(expected)) == std::string::npos)
            faults += "not extracted as typed: " + expected + "\n";
    faults += whole_or_unmapped_fonts(file.fonts());
    faults += file.poppler_messages();
    // The names are checked one by one, because undrawn_characters needs a single word without
    // blanks.
    for (const char* name : {"张伟", "山田太郎", "김민수"})
        faults += undrawn_characters(file, name);
    // The extracted text is added only to explain a fault, as an empty result means success.
    if (!faults.empty()) faults += "in the text:\n" + text + "\n";
    return faults;
}

}  // namespace teskar::test
