#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "app/documents/pdf_library.hpp"

// The fonts of one PDF and which of them draws each character.
namespace teskar::api::pdf {

enum class Face : std::uint8_t {
    Helvetica,
    HelveticaBold,
    Symbol,
    Unicode,
    UnicodeBold,
    HelveticaOblique,
    HelveticaBoldOblique,
};

// Helvetica (base-14, WinAnsi) for what its encoding holds, Symbol for "→", DejaVu Sans
// (embedded, loaded on first use, always upright) for everything else. Text of every face
// stays extractable: the embedded font carries a map back to Unicode.
class FontSet {
  public:
    explicit FontSet(HaruDocument& document);

    Face face_for(char32_t code_point, bool bold, bool oblique = false) const;
    // Advance width in thousandths of the font size.
    double width(Face face, char32_t code_point);
    // Appends the character's bytes in the face's encoding.
    void encode(Face face, char32_t code_point, std::string& out) const;
    HPDF_Font font(Face face);

  private:
    HPDF_Font load_unicode(Face face);

    HaruDocument& document_;
    std::array<HPDF_Font, 7> fonts_{};
    // Helvetica's code for a character of its encoding, 0 for none.
    std::unordered_map<char32_t, unsigned char> win_ansi_;
    std::array<double, 256> helvetica_widths_{};
    std::array<double, 256> helvetica_bold_widths_{};
    double arrow_width_ = 0;
    std::unordered_map<char32_t, double> unicode_widths_;
    std::unordered_map<char32_t, double> unicode_bold_widths_;
};

}  // namespace teskar::api::pdf
