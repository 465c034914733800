#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/documents/font_files.hpp"
#include "app/documents/pdf_objects.hpp"
#include "app/documents/truetype_font.hpp"

// One TrueType font as a document embeds it: a subset of the glyphs drawn, and for every
// glyph drawn for a text a two-byte code of its own that maps back to that text, so text
// is extracted as typed even where one glyph stands for several characters or one
// character is drawn by several glyphs (an Arabic letter's joined forms).
namespace teskar::api::pdf {

class EmbeddedFont {
  public:
    // The font object is made at once (pages refer to it); its contents at finish().
    EmbeddedFont(PdfObjects& objects, const documents::TrueTypeFont& font,
                 const documents::FontFile& file);

    HPDF_Dict font() const { return font_; }

    // The code that draws `glyph`, `width` thousandths of the size wide, for `text` (one
    // character or a few); the same glyph for the same text always gets the same code. Past
    // 65,535 codes a new one shares the code of its glyph, or draws .notdef (code 0) when
    // its glyph has none.
    std::uint16_t code(std::u32string_view text, documents::GlyphId glyph, double width);

    // Writes the subset font, the widths and the map back to Unicode. Once, before the
    // document is saved; throws PdfError.
    void finish();

  private:
    struct Code {
        std::u32string text;
        documents::GlyphId glyph;
        double width;
    };

    std::string subset_name(const std::vector<documents::GlyphId>& glyphs) const;
    std::string to_unicode_map() const;

    PdfObjects& objects_;
    const documents::TrueTypeFont& font_file_;
    std::string name_;
    HPDF_Dict font_ = nullptr;
    std::vector<Code> codes_;  // code i + 1 (code 0 is .notdef)
    // By the glyph followed by the text.
    std::unordered_map<std::u32string, std::uint16_t> code_of_;
    std::unordered_map<documents::GlyphId, std::uint16_t> code_of_glyph_;
};

}  // namespace teskar::api::pdf
