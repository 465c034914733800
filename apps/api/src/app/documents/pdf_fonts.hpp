#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/documents/pdf_embedded_font.hpp"
#include "app/documents/pdf_library.hpp"
#include "app/documents/pdf_objects.hpp"

// The fonts of one PDF and which of them draws each character.
namespace teskar::api::pdf {

enum class Face : std::uint8_t {
    Helvetica,
    HelveticaBold,
    HelveticaOblique,
    HelveticaBoldOblique,
    Symbol,
    // Embedded, tried in this order for what the faces above lack:
    Unicode,               // DejaVu Sans; also the replacement glyph where no font has a character
    UnicodeBold,           // DejaVu Sans Bold, in place of Unicode for bold text
    Ideographic,           // Chinese, Japanese and Korean
    IdeographicExtension,  // the rarer ideographs (CJK Extension A)
    Emoji,
};

// Helvetica (base-14, WinAnsi) for what its encoding holds, Symbol for "→", then the
// embedded faces (subsets, loaded on first use, always upright; the ideographic and emoji
// faces have one weight). A character no font has is drawn as DejaVu's replacement glyph,
// an invisible formatting character (a joiner, a variation selector) as nothing. Text of
// every face stays extractable as typed: each embedded font maps its codes back to Unicode.
class FontSet {
  public:
    explicit FontSet(HaruDocument& document);
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    Face face_for(char32_t code_point, bool bold, bool oblique = false);
    // Whether `face` has a glyph of its own for the character.
    bool has_glyph(Face face, char32_t code_point);
    // Advance width in thousandths of the font size.
    double width(Face face, char32_t code_point);
    // Appends the code that draws `shown` and reads as `text` in the face's encoding: one
    // byte for the base fonts (where `text` is `shown`), two for the embedded ones.
    void encode(Face face, char32_t shown, std::u32string_view text, std::string& out);
    bool is_embedded(Face face) const { return face >= Face::Unicode; }
    HPDF_Dict font(Face face);
    // Writes the embedded fonts' subsets; once, before the document is saved.
    void finish();

  private:
    struct Drawn {
        documents::GlyphId glyph;
        double width;
    };
    static constexpr std::size_t kFaces = static_cast<std::size_t>(Face::Emoji) + 1;

    const documents::TrueTypeFont* font_file(Face face);
    Drawn drawn(Face face, char32_t code_point);
    EmbeddedFont& embedded(Face face);

    PdfObjects objects_;
    std::array<HPDF_Font, kFaces> base_fonts_{};
    // Helvetica's code for a character of its encoding.
    std::unordered_map<char32_t, unsigned char> win_ansi_;
    std::array<double, 256> helvetica_widths_{};
    std::array<double, 256> helvetica_bold_widths_{};
    double arrow_width_ = 0;
    std::array<const documents::TrueTypeFont*, kFaces> font_files_{};
    std::array<bool, kFaces> font_files_read_{};
    std::array<std::unordered_map<char32_t, Drawn>, kFaces> drawn_;
    std::array<std::unique_ptr<EmbeddedFont>, kFaces> embedded_;
    // The face of each character outside the base fonts, regular and bold.
    std::array<std::unordered_map<char32_t, Face>, 2> chosen_;
};

}  // namespace teskar::api::pdf
