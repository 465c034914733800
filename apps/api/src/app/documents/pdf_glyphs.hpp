#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/documents/pdf_fonts.hpp"
#include "app/documents/pdf_layout.hpp"

// The glyphs that draw runs of text: each character's face and advance, Arabic letters
// joined, and the direction each character reads in.
namespace teskar::api::pdf {

inline constexpr char32_t kLineBreak = U'\n';

struct Glyph {
    char32_t code_point = 0;  // as typed; a ligature's first character
    Face face = Face::Helvetica;
    double advance = 0;  // points
    // The character whose glyph is drawn: an Arabic letter's joined form, a mirrored
    // bracket, a ligature; else code_point.
    char32_t shown = 0;
    char32_t ligated = 0;    // a ligature's second character, else 0
    std::uint8_t level = 0;  // bidirectional embedding level: odd reads right to left
};

// What `glyph` reads as, in `buffer`: right to left, a ligature lists its characters as
// drawn (the last first), since readers reverse the characters of right-to-left text.
std::u32string_view read_as(const Glyph& glyph, char32_t (&buffer)[2]);

struct ShapedText {
    // In the order typed; "\n", "\r\n" and "\r" each one kLineBreak.
    std::vector<Glyph> glyphs{};
    // Per paragraph (the text before, between and after the line breaks): its direction.
    std::vector<bool> right_to_left{};
};

// The glyphs of `runs` at `style`'s size. A tab shows as a blank, other control characters
// are dropped. A joined or mirrored form is drawn by an embedded font, which maps it back to
// the character typed; where the character's font lacks the form, the character itself is
// drawn.
ShapedText shape(const std::vector<Run>& runs, const ParagraphStyle& style, FontSet& fonts);

}  // namespace teskar::api::pdf
