#pragma once

#include <string>

#include "support/document_reader.hpp"

// Whether characters are really drawn, judged by the pixels pdftoppm renders.
namespace teskar::test {

// Checks every occurrence of `word` in `file`: a word of characters of one width written
// without blanks (as Chinese, Japanese and Korean are), each in a cell of its own. Every
// cell must hold ink in its middle, where an empty box is as blank as the page, and no
// two cells may look alike, as boxes and replacement glyphs do. "" when that holds, else
// what did not (also when the word is not in the file).
std::string undrawn_characters(const PdfFile& file, const std::string& word);

// The separate strokes of ink in `image`: groups of dark pixels that touch, each of at least
// `least_pixels` (dots and marks are smaller). Joined letters make one stroke.
int ink_strokes(const GreyImage& image, int least_pixels);

}  // namespace teskar::test
