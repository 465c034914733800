#pragma once

#include <string>
#include <vector>

#include "app/documents/truetype_font.hpp"

// The part of a TrueType font that a document draws, as a font file of its own.
namespace teskar::api::documents {

struct FontSubset {
    std::string bytes;  // a TrueType file without a character map (PDF maps codes itself)
    // The original glyph of each glyph of the subset: `glyphs` as given, then the parts of
    // composite glyphs that were not among them.
    std::vector<GlyphId> glyphs;
};

// A file whose glyph i draws `glyphs[i]` of `font`; `glyphs` starts with 0 (.notdef) and
// holds no glyph twice. Hinting programs are kept. Throws FontFormatError.
FontSubset subset_font(const TrueTypeFont& font, std::vector<GlyphId> glyphs);

}  // namespace teskar::api::documents
