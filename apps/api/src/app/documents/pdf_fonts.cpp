#include "app/documents/pdf_fonts.hpp"

#include "app/documents/unicode_text.hpp"

namespace teskar::api::pdf {
namespace {

constexpr const char* kUnicodeFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kUnicodeBoldFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr char32_t kRightArrow = U'\u2192';
constexpr unsigned char kSymbolRightArrow = 0xAE;

// Windows code page 1252 at 0x80 to 0x9F (0 where the code is unused); Latin-1 elsewhere.
constexpr std::array<char32_t, 32> kWinAnsiHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t win_ansi_character(unsigned code) {
    if (code >= 0x80 && code <= 0x9F) return kWinAnsiHigh[code - 0x80];
    return code;
}

double text_width(HPDF_Font font, const std::string& bytes) {
    return HPDF_Font_TextWidth(font, reinterpret_cast<const HPDF_BYTE*>(bytes.data()),
                               static_cast<HPDF_UINT>(bytes.size()))
        .width;
}

}  // namespace

FontSet::FontSet(HaruDocument& document) : document_(document) {
    const HPDF_Doc doc = document.get();
    fonts_[static_cast<int>(Face::Helvetica)] = HPDF_GetFont(doc, "Helvetica", "WinAnsiEncoding");
    fonts_[static_cast<int>(Face::HelveticaBold)] =
        HPDF_GetFont(doc, "Helvetica-Bold", "WinAnsiEncoding");
    fonts_[static_cast<int>(Face::HelveticaOblique)] =
        HPDF_GetFont(doc, "Helvetica-Oblique", "WinAnsiEncoding");
    fonts_[static_cast<int>(Face::HelveticaBoldOblique)] =
        HPDF_GetFont(doc, "Helvetica-BoldOblique", "WinAnsiEncoding");
    fonts_[static_cast<int>(Face::Symbol)] = HPDF_GetFont(doc, "Symbol", nullptr);
    document.check("Cannot load the PDF base fonts");
    for (unsigned code = 0x20; code <= 0xFF; ++code) {
        const std::string byte(1, static_cast<char>(code));
        helvetica_widths_[code] = text_width(font(Face::Helvetica), byte);
        helvetica_bold_widths_[code] = text_width(font(Face::HelveticaBold), byte);
        const char32_t character = win_ansi_character(code);
        // A code without a glyph measures 0: such characters go to DejaVu Sans.
        if (character != 0 && code != 0x7F && helvetica_widths_[code] > 0)
            win_ansi_.emplace(character, static_cast<unsigned char>(code));
    }
    arrow_width_ = text_width(font(Face::Symbol), std::string(1, char(kSymbolRightArrow)));
    document.check("Cannot measure the PDF base fonts");
}

Face FontSet::face_for(char32_t code_point, bool bold, bool oblique) const {
    if (win_ansi_.contains(code_point)) {
        if (oblique) return bold ? Face::HelveticaBoldOblique : Face::HelveticaOblique;
        return bold ? Face::HelveticaBold : Face::Helvetica;
    }
    if (code_point == kRightArrow) return Face::Symbol;
    return bold ? Face::UnicodeBold : Face::Unicode;
}

void FontSet::encode(Face face, char32_t code_point, std::string& out) const {
    switch (face) {
        case Face::Helvetica:
        case Face::HelveticaBold:
        case Face::HelveticaOblique:
        case Face::HelveticaBoldOblique:
            out += static_cast<char>(win_ansi_.at(code_point));
            return;
        case Face::Symbol:
            out += static_cast<char>(kSymbolRightArrow);
            return;
        case Face::Unicode:
        case Face::UnicodeBold:
            documents::append_utf8(out, documents::in_basic_plane(code_point));
            return;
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
        case Face::Unicode:
        case Face::UnicodeBold:
            break;
    }
    auto& cache = face == Face::Unicode ? unicode_widths_ : unicode_bold_widths_;
    if (const auto found = cache.find(code_point); found != cache.end()) return found->second;
    std::string bytes;
    encode(face, code_point, bytes);
    const double measured = text_width(font(face), bytes);
    document_.check("Cannot measure text in the PDF");
    cache.emplace(code_point, measured);
    return measured;
}

HPDF_Font FontSet::font(Face face) {
    HPDF_Font& slot = fonts_[static_cast<int>(face)];
    if (!slot) slot = load_unicode(face);
    return slot;
}

HPDF_Font FontSet::load_unicode(Face face) {
    const HPDF_Doc doc = document_.get();
    const bool bold = face == Face::UnicodeBold;
    const char* name =
        HPDF_LoadTTFontFromFile(doc, bold ? kUnicodeBoldFontFile : kUnicodeFontFile, HPDF_TRUE);
    document_.check(std::string("Cannot load the font ") +
                    (bold ? kUnicodeBoldFontFile : kUnicodeFontFile));
    const HPDF_Font font = HPDF_GetFont(doc, name, "UTF-8");
    document_.check("Cannot use the embedded PDF font");
    return font;
}

}  // namespace teskar::api::pdf
