#pragma once

#include <vector>

#include "app/documents/pdf_fonts.hpp"
#include "app/documents/pdf_layout.hpp"

// Breaking runs of text into lines of a given width.
namespace teskar::api::pdf {

struct Glyph {
    char32_t code_point = 0;
    Face face = Face::Helvetica;
    double advance = 0;  // points
};

struct Line {
    std::vector<Glyph> glyphs{};
    double width = 0;  // points
};

// The lines of `runs` at `style`'s size, at most `width` wide: broken at blanks and
// around characters written without blanks (ideographs, kana, hangul, emoji), a word wider
// than a line broken between characters, every line feed a line of its own.
// Blanks where a line was wrapped are dropped; an empty text has no lines, and a final
// line feed adds none.
std::vector<Line> break_lines(const std::vector<Run>& runs, const ParagraphStyle& style,
                              double width, FontSet& fonts);

// The distance from the top of a line to its baseline.
double baseline_offset(const ParagraphStyle& style);

}  // namespace teskar::api::pdf
