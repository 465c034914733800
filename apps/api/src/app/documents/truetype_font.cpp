/*
 * Parses a TrueType file once, in the constructor, and then answers lookups from the kept bytes.
 * read_tables fills a map of views by tag, the constructor checks the counts and table sizes that
 * later lookups index by, and read_character_map picks the cmap subtable that glyph searches. The
 * tables and the character map are views into `bytes_`, so they are valid only as long as this
 * object is.
 */
#include "app/documents/truetype_font.hpp"

#include <cmath>

namespace teskar::api::documents {
namespace {

constexpr std::uint32_t kTrueTypeVersion = 0x00010000;
constexpr std::uint32_t kAppleTrueTypeTag = 0x74727565;  // "true"

// Whether a cmap subtable maps Unicode, and how much of it: 2 for every plane, 1 for the
// first plane, 0 for neither.
int unicode_reach(std::uint16_t platform, std::uint16_t encoding, std::uint16_t format) {
    // Platform 0 is Unicode in any encoding; platform 3 counts only with encoding 1 (first plane)
    // or 10 (all planes), which leaves out its symbol fonts.
    const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
    if (!unicode) return 0;
    if (format == 12) return 2;
    return format == 4 ? 1 : 0;
}

}  // namespace

TrueTypeFont::TrueTypeFont(std::string bytes) : bytes_(std::move(bytes)) {
    data_ = FontBytes(bytes_);
    read_tables();

    const FontBytes head(table("head"));
    const FontBytes hhea(table("hhea"));
    const FontBytes maxp(table("maxp"));
    units_per_em_ = head.u16(18);
    // This also keeps zero out of the divisions by `units_per_em_` here and in advance.
    if (units_per_em_ < 16) throw FontFormatError("implausible units per em");
    long_offsets_ = head.i16(50) != 0;
    glyph_count_ = maxp.u16(4);
    horizontal_metric_count_ = hhea.u16(34);
    if (glyph_count_ == 0 || horizontal_metric_count_ == 0 ||
        horizontal_metric_count_ > glyph_count_)
        throw FontFormatError("inconsistent glyph counts");
    // Every glyph has its metrics and its place in loca.
    if (table("hmtx").size() <
        4u * horizontal_metric_count_ + 2u * (glyph_count_ - horizontal_metric_count_))
        throw FontFormatError("hmtx too short");
    // loca has one entry more than there are glyphs, so that glyph_data can read the end of the
    // last glyph at `glyph + 1`.
    if (table("loca").size() < (long_offsets_ ? 4u : 2u) * (glyph_count_ + 1u))
        throw FontFormatError("loca too short");

    const double scale = 1000.0 / units_per_em_;
    metrics_.x_min = head.i16(36) * scale;
    metrics_.y_min = head.i16(38) * scale;
    metrics_.x_max = head.i16(40) * scale;
    metrics_.y_max = head.i16(42) * scale;
    metrics_.ascent = hhea.i16(4) * scale;
    metrics_.descent = hhea.i16(6) * scale;
    metrics_.cap_height = metrics_.ascent;
    const FontBytes os2(table("OS/2"));
    // OS/2 has a capital height, at byte 88, only from version 2 on; for older or shorter tables
    // the ascent stands in.
    if (os2.size() >= 90 && os2.u16(0) >= 2) metrics_.cap_height = os2.i16(88) * scale;
    const FontBytes post(table("post"));
    // The angle is 16.16 fixed point with a signed upper half: -12.5 is stored as -13 and 0x8000,
    // which gives -13 + 0.5.
    if (post.size() >= 8) metrics_.italic_angle = post.i16(4) + post.u16(6) / 65536.0;

    read_character_map();
}

void TrueTypeFont::read_tables() {
    const std::uint32_t version = data_.u32(0);
    if (version != kTrueTypeVersion && version != kAppleTrueTypeTag)
        throw FontFormatError("not TrueType outlines");
    const std::uint16_t count = data_.u16(4);
    for (std::uint16_t i = 0; i < count; ++i) {
        // The directory follows a 12-byte header in records of 16 bytes: tag, checksum, offset,
        // length. If a tag occurs twice, the later record wins.
        const std::size_t record = 12 + 16 * std::size_t{i};
        const std::string tag(data_.part(record, 4));
        tables_[tag] = data_.part(data_.u32(record + 8), data_.u32(record + 12));
    }
    for (const char* required : {"head", "hhea", "maxp", "hmtx", "loca", "glyf", "cmap"})
        if (!tables_.contains(required))
            throw FontFormatError(std::string("no ") + required + " table");
}

void TrueTypeFont::read_character_map() {
    const FontBytes cmap(table("cmap"));
    const std::uint16_t count = cmap.u16(2);
    int best = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::size_t record = 4 + 8 * std::size_t{i};
        const std::uint32_t offset = cmap.u32(record + 4);
        const std::uint16_t format = cmap.u16(offset);
        const int reach = unicode_reach(cmap.u16(record), cmap.u16(record + 2), format);
        // Only a wider reach replaces the current choice, so format 12 beats format 4 whatever
        // their order, and the first of two equals stays.
        if (reach <= best) continue;
        // The length is 32 bits at byte 4 in format 12, but 16 bits at byte 2 in format 4.
        const std::uint32_t length = format == 12 ? cmap.u32(offset + 4) : cmap.u16(offset + 2);
        character_map_ = FontBytes(cmap.part(offset, length));
        character_map_format_ = format;
        best = reach;
    }
    if (best == 0) throw FontFormatError("no Unicode character map");
    // The arrays searched must lie inside the subtable.
    const FontBytes& map = character_map_;
    // Format 12 has a 16-byte header and 12 bytes a group. Format 4 has 16 fixed bytes and four
    // arrays, each as long as the doubled segment count at byte 6: 3 segments need 16 + 4 × 6 =
    // 40.
    const std::size_t needed = character_map_format_ == 12 ? 16 + 12 * std::size_t{map.u32(12)}
                                                           : 16 + 4 * std::size_t{map.u16(6)};
    if (needed > map.size()) throw FontFormatError("character map too short");
}

std::string_view TrueTypeFont::table(std::string_view tag) const {
    const auto found = tables_.find(tag);
    return found == tables_.end() ? std::string_view{} : found->second;
}

// Both formats are searched by halving, which relies on the font listing its ranges in ascending
// order.
GlyphId TrueTypeFont::glyph(char32_t code_point) const {
    const FontBytes& map = character_map_;
    std::uint32_t glyph = 0;
    if (character_map_format_ == 12) {
        std::uint32_t low = 0;
        std::uint32_t high = map.u32(12);
        while (low < high) {
            const std::uint32_t middle = low + (high - low) / 2;
            const std::size_t group = 16 + 12 * std::size_t{middle};
            if (code_point > map.u32(group + 4)) {
                low = middle + 1;
            } else if (code_point < map.u32(group)) {
                high = middle;
            } else {
                // Glyphs run on with the characters of a group: if it starts at U+1F600 with glyph
                // 500, U+1F603 gets 503.
                glyph = map.u32(group + 8) + (code_point - map.u32(group));
                break;
            }
        }
    } else {
        if (code_point > 0xFFFF) return 0;
        const std::size_t segments = map.u16(6) / 2;
        const std::size_t ends = 14, starts = 16 + 2 * segments, deltas = starts + 2 * segments,
                          range_offsets = deltas + 2 * segments;
        std::size_t low = 0, high = segments;
        while (low < high) {  // the first segment ending at or after the character
            const std::size_t middle = low + (high - low) / 2;
            if (map.u16(ends + 2 * middle) < code_point)
                low = middle + 1;
            else
                high = middle;
        }
        if (low == segments) return 0;
        const std::uint16_t start = map.u16(starts + 2 * low);
        if (code_point < start) return 0;
        const std::uint16_t delta = map.u16(deltas + 2 * low);
        const std::size_t range_offset_at = range_offsets + 2 * low;
        const std::uint16_t range_offset = map.u16(range_offset_at);
        if (range_offset == 0) {
            // The delta is added modulo 65536, so it can act as a negative number: for "A" (65) a
            // delta of 65507 gives 65572 - 65536 = 36.
            glyph = (code_point + delta) & 0xFFFF;
        } else {
            // The range offset counts from the place where it is stored itself, not from the start
            // of the subtable.
            const std::uint16_t stored =
                map.u16(range_offset_at + range_offset + 2 * (code_point - start));
            // A stored 0 means no glyph, and the delta must not turn it into one.
            glyph = stored == 0 ? 0 : (stored + delta) & 0xFFFF;
        }
    }
    // A number beyond the font's glyphs becomes 0, so the result can index hmtx and loca.
    return glyph < glyph_count_ ? static_cast<GlyphId>(glyph) : 0;
}

std::pair<std::uint16_t, std::int16_t> TrueTypeFont::horizontal_metrics(GlyphId glyph) const {
    const FontBytes hmtx(table("hmtx"));
    if (glyph < horizontal_metric_count_) return {hmtx.u16(4 * glyph), hmtx.i16(4 * glyph + 2)};
    // Glyphs past the last full record share its advance.
    const std::size_t records = horizontal_metric_count_;
    // With 60 full records, glyph 70 takes its advance from byte 236 and its bearing from byte 240
    // + 2 × 10 = 260.
    const std::size_t last = 4 * (records - 1);
    const std::size_t bearing = 4 * records + 2 * (glyph - records);
    return {hmtx.u16(last), hmtx.i16(bearing)};
}

double TrueTypeFont::advance(GlyphId glyph) const {
    // For example, 1229 units of 2048 to the em give 600.1, rounded to 600.
    return std::round(horizontal_metrics(glyph).first * 1000.0 / units_per_em_);
}

std::string_view TrueTypeFont::glyph_data(GlyphId glyph) const {
    const FontBytes loca(table("loca"));
    const auto offset = [&](std::size_t index) -> std::size_t {
        // Short entries hold half the offset, so they are doubled.
        return long_offsets_ ? loca.u32(4 * index) : 2 * std::size_t{loca.u16(2 * index)};
    };
    const std::size_t begin = offset(glyph);
    const std::size_t end = offset(glyph + 1u);
    // Equal offsets mean an empty glyph; a smaller end would wrap the length below.
    if (end < begin) throw FontFormatError("glyph offsets out of order");
    return FontBytes(table("glyf")).part(begin, end - begin);
}

}  // namespace teskar::api::documents
