#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "app/documents/font_bytes.hpp"

// A TrueType font file as the PDF writer reads it: which glyph draws a character, how wide it is,
// and the raw tables a subset copies.
namespace teskar::api::documents {

using GlyphId = std::uint16_t;

// Metrics in thousandths of the em, as PDF font descriptors give them.
struct FontMetrics {
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;  // the font's bounding box
    double ascent = 0;
    double descent = 0;  // negative below the baseline
    double cap_height = 0;
    double italic_angle = 0;  // degrees
};

class TrueTypeFont {
  public:
    // Parses `bytes` (kept by the font). Throws FontFormatError for anything but TrueType
    // outlines with a Unicode character map.
    explicit TrueTypeFont(std::string bytes);
    TrueTypeFont(const TrueTypeFont&) = delete;
    TrueTypeFont& operator=(const TrueTypeFont&) = delete;

    // The glyph of a character, 0 (.notdef) when the font has none.
    GlyphId glyph(char32_t code_point) const;
    // Advance width in whole thousandths of the em, as the PDF's width table gives it.
    double advance(GlyphId glyph) const;
    std::uint16_t glyph_count() const { return glyph_count_; }
    const FontMetrics& metrics() const { return metrics_; }

    // A table's bytes ("" when the font has none).
    std::string_view table(std::string_view tag) const;
    // The outline data of one glyph ("" for an empty glyph such as the blank).
    std::string_view glyph_data(GlyphId glyph) const;
    // The advance and left side bearing in font units, as the hmtx table stores them.
    std::pair<std::uint16_t, std::int16_t> horizontal_metrics(GlyphId glyph) const;

  private:
    void read_tables();
    void read_character_map();

    std::string bytes_;
    FontBytes data_;
    std::map<std::string, std::string_view, std::less<>> tables_;
    std::uint16_t glyph_count_ = 0;
    std::uint16_t units_per_em_ = 1000;
    std::uint16_t horizontal_metric_count_ = 0;
    bool long_offsets_ = false;
    FontMetrics metrics_;
    // The Unicode subtable of cmap: format 4 (the first plane) or 12 (every plane).
    FontBytes character_map_;
    std::uint16_t character_map_format_ = 0;
};

}  // namespace teskar::api::documents
