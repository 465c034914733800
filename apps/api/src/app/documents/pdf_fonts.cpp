/*
 * Chooses a font face for each character, measures it and writes the bytes that draw it.
 * Characters that WinAnsi can encode use the Helvetica base fonts and the right arrow uses Symbol;
 * the rest go to embedded TrueType faces, tried in a fixed order. face_for() comes first, as
 * width() and encode() expect a face that suits the character. Lookups are cached per face or
 * weight, and an embedded font is created when first asked for. finish() completes those fonts
 * after the last text has been encoded.
 */
#include "app/documents/pdf_fonts.hpp"

#include "app/documents/unicode_text.hpp"

namespace teskar::api::pdf {
namespace {

using documents::FontFile;

constexpr char32_t kRightArrow = U'\u2192';
// The arrow's code in the Symbol font's own encoding.
constexpr unsigned char kSymbolRightArrow = 0xAE;

// The embedded faces' files, by face; all from Debian font packages.
const FontFile* face_file(Face face) {
    // fonts-dejavu-core
    static constexpr FontFile kDejaVuSans{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                          "DejaVuSans"};
    static constexpr FontFile kDejaVuSansBold{
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "DejaVuSans-Bold"};
    // fonts-droid-fallback: the first covers Chinese, Japanese (kana) and Korean (hangul),
    // the second the ideographs of Extension A but not hangul.
    static constexpr FontFile kDroidSansFallback{
        "/usr/share/fonts-droid-fallback/truetype/DroidSansFallback.ttf", "DroidSansFallback"};
    static constexpr FontFile kDroidSansFallbackFull{
        "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", "DroidSansFallbackFull"};
    // fonts-symbola: emoji and symbols in outline.
    static constexpr FontFile kSymbola{"/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf",
                                       "Symbola"};
    // The base fonts have no file and give nullptr. font_file() and embedded() dereference the
    // result, so they may only be called for embedded faces.
    switch (face) {
        case Face::Unicode:
            return &kDejaVuSans;
        case Face::UnicodeBold:
            return &kDejaVuSansBold;
        case Face::Ideographic:
            return &kDroidSansFallback;
        case Face::IdeographicExtension:
            return &kDroidSansFallbackFull;
        case Face::Emoji:
            return &kSymbola;
        default:
            return nullptr;
    }
}

// Windows code page 1252 at 0x80 to 0x9F (0 where the code is unused); Latin-1 elsewhere.
constexpr std::array<char32_t, 32> kWinAnsiHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Code 0x80 gives U+20AC, 0xE9 gives U+00E9, and 0x81 gives 0 as it is unused.
char32_t win_ansi_character(unsigned code) {
    if (code >= 0x80 && code <= 0x9F) return kWinAnsiHigh[code - 0x80];
    return code;
}

double text_width(HPDF_Font font, const std::string& bytes) {
    return HPDF_Font_TextWidth(font, reinterpret_cast<const HPDF_BYTE*>(bytes.data()),
                               static_cast<HPDF_UINT>(bytes.size()))
        .width;
}

constexpr std::size_t index(Face face) { return static_cast<std::size_t>(face); }

}  // namespace

FontSet::FontSet(HaruDocument& document) : objects_(document) {
    const HPDF_Doc doc = document.get();
    base_fonts_[index(Face::Helvetica)] = HPDF_GetFont(doc, "Helvetica", "WinAnsiEncoding");
    base_fonts_[index(Face::HelveticaBold)] =
        HPDF_GetFont(doc, "Helvetica-Bold", "WinAnsiEncoding");
    base_fonts_[index(Face::HelveticaOblique)] =
        HPDF_GetFont(doc, "Helvetica-Oblique", "WinAnsiEncoding");
    base_fonts_[index(Face::HelveticaBoldOblique)] =
        HPDF_GetFont(doc, "Helvetica-BoldOblique", "WinAnsiEncoding");
    base_fonts_[index(Face::Symbol)] = HPDF_GetFont(doc, "Symbol", nullptr);
    // One check covers all the GetFont calls above, before the fonts are used for measuring.
    document.check("Cannot load the PDF base fonts");
    // Measures each single-byte code once, so width() is a table lookup later. Starting at 0x20
    // keeps control characters out of win_ansi_.
    for (unsigned code = 0x20; code <= 0xFF; ++code) {
        const std::string byte(1, static_cast<char>(code));
        helvetica_widths_[code] = text_width(font(Face::Helvetica), byte);
        helvetica_bold_widths_[code] = text_width(font(Face::HelveticaBold), byte);
        const char32_t character = win_ansi_character(code);
        // A code without a glyph measures 0: such characters go to the embedded faces.
        if (character != 0 && code != 0x7F && helvetica_widths_[code] > 0)
            win_ansi_.emplace(character, static_cast<unsigned char>(code));
    }
    arrow_width_ = text_width(font(Face::Symbol), std::string(1, char(kSymbolRightArrow)));
    document.check("Cannot measure the PDF base fonts");
}

FontSet::~FontSet() = default;

// A null pointer can mean a font that failed to load, so font_files_read_ tells that apart from
// one not asked for yet. For the faces other than the two DejaVu ones null is returned, and
// callers have to expect it.
const documents::TrueTypeFont* FontSet::font_file(Face face) {
    const std::size_t i = index(face);
    if (!font_files_read_[i]) {
        font_files_[i] = documents::font_file(*face_file(face));
        font_files_read_[i] = true;
    }
    // DejaVu Sans is the last resort of every character: without it there is no document.
    if (!font_files_[i] && (face == Face::Unicode || face == Face::UnicodeBold))
        throw PdfError(std::string("Cannot load the font ") + face_file(face)->path);
    return font_files_[i];
}

Face FontSet::face_for(char32_t code_point, bool bold, bool oblique) {
    if (win_ansi_.contains(code_point)) {
        if (oblique) return bold ? Face::HelveticaBoldOblique : Face::HelveticaOblique;
        return bold ? Face::HelveticaBold : Face::Helvetica;
    }
    if (code_point == kRightArrow) return Face::Symbol;
    // One cache per weight, as the first face tried differs between bold and regular. The obliques
    // share them, because embedded faces have no slanted form here.
    auto& chosen = chosen_[bold ? 1 : 0];
    if (const auto found = chosen.find(code_point); found != chosen.end()) return found->second;
    const Face upright = bold ? Face::UnicodeBold : Face::Unicode;
    // Stays in place when no candidate has the character; drawn() then picks a substitute glyph
    // from this face.
    Face face = upright;
    for (const Face candidate :
         {upright, Face::Ideographic, Face::IdeographicExtension, Face::Emoji}) {
        const documents::TrueTypeFont* file = font_file(candidate);
        // A fallback font that could not be loaded is passed over, and the search goes on with the
        // next.
        if (file && file->glyph(code_point) != 0) {
            face = candidate;
            break;
        }
    }
    chosen.emplace(code_point, face);
    return face;
}

// The glyph and width that stand for a character in an embedded face. The face's file must have
// loaded, which holds for any embedded face that face_for() returns.
FontSet::Drawn FontSet::drawn(Face face, char32_t code_point) {
    auto& cache = drawn_[index(face)];
    if (const auto found = cache.find(code_point); found != cache.end()) return found->second;
    const documents::TrueTypeFont& file = *font_file(face);
    Drawn drawn{};
    if (const documents::GlyphId glyph = file.glyph(code_point)) {
        drawn = {glyph, file.advance(glyph)};
    } else if (documents::is_default_ignorable(code_point)) {
        drawn = {file.glyph(U' '), 0};  // an empty glyph of no width
    } else {
        // The font has no glyph for a visible character, so U+FFFD is drawn in its place, with
        // that glyph's width.
        const documents::GlyphId replacement = file.glyph(documents::kReplacementCharacter);
        drawn = {replacement, file.advance(replacement)};
    }
    cache.emplace(code_point, drawn);
    return drawn;
}

// Asks about this one face without substitutes, so a fallback font that did not load simply has no
// glyphs.
bool FontSet::has_glyph(Face face, char32_t code_point) {
    if (is_embedded(face)) {
        const documents::TrueTypeFont* file = font_file(face);
        return file && file->glyph(code_point) != 0;
    }
    return face == Face::Symbol ? code_point == kRightArrow : win_ansi_.contains(code_point);
}

// `shown` selects the glyph, while `text` is what a reader extracts for it. Only the embedded
// faces record `text`; the base fonts write a single byte.
void FontSet::encode(Face face, char32_t shown, std::u32string_view text, std::string& out) {
    if (is_embedded(face)) {
        const Drawn d = drawn(face, shown);
        const std::uint16_t code = embedded(face).code(text, d.glyph, d.width);
        // High byte first, as the two-byte Identity-H codes are read.
        out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
    } else if (face == Face::Symbol) {
        out += static_cast<char>(kSymbolRightArrow);
    } else {
        // at() throws std::out_of_range for a character outside WinAnsi; face_for() returns a
        // Helvetica face only for characters in this map.
        out += static_cast<char>(win_ansi_.at(shown));
    }
}

double FontSet::width(Face face, char32_t code_point) {
    // The oblique faces share the upright faces' widths.
    switch (face) {
        case Face::Helvetica:
        case Face::HelveticaOblique:
            return helvetica_widths_[win_ansi_.at(code_point)];
        case Face::HelveticaBold:
        case Face::HelveticaBoldOblique:
            return helvetica_bold_widths_[win_ansi_.at(code_point)];
        case Face::Symbol:
            return arrow_width_;
        default:
            // The same cached entry supplies the width that encode() records for the PDF, so the
            // layout and the embedded widths agree.
            return drawn(face, code_point).width;
    }
}

EmbeddedFont& FontSet::embedded(Face face) {
    std::unique_ptr<EmbeddedFont>& slot = embedded_[index(face)];
    // Created on first use, so a face that no text needs adds nothing to the document.
    if (!slot) slot = std::make_unique<EmbeddedFont>(objects_, *font_file(face), *face_file(face));
    return *slot;
}

HPDF_Dict FontSet::font(Face face) {
    return is_embedded(face) ? embedded(face).font() : base_fonts_[index(face)];
}

// Slots never asked for are null and skipped. Call it once, after the last encode() and before the
// document is saved.
void FontSet::finish() {
    for (const auto& font : embedded_)
        if (font) font->finish();
}

}  // namespace teskar::api::pdf
