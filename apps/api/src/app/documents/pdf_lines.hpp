#pragma once

#include <vector>

#include "app/documents/pdf_glyphs.hpp"

// Breaking runs of text into lines of a given width.
namespace teskar::api::pdf {

struct Line {
    std::vector<Glyph> glyphs{};  // in drawing order, left to right
    double width = 0;             // points
    bool right_to_left = false;   // the direction of the paragraph the line belongs to
};

// The lines of `runs` at `style`'s size, at most `width` wide: broken at blanks and
// around characters written without blanks (ideographs, kana, hangul, emoji), a word wider
// than a line broken between characters, every line feed a line of its own.
// Blanks where a line was wrapped are dropped; an empty text has no lines, and a final
// line feed adds none. Text is broken in the order typed, Arabic letters in their joined
// forms; each line is then put in drawing order, right-to-left text reversed with the
// numbers and Latin words inside it kept left to right.
std::vector<Line> break_lines(const std::vector<Run>& runs, const ParagraphStyle& style,
                              double width, FontSet& fonts);

// The distance from the top of a line to its baseline.
double baseline_offset(const ParagraphStyle& style);

}  // namespace teskar::api::pdf
