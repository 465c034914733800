/*
 * Builds a smaller TrueType file from chosen glyphs of a font. subset_font copies each outline,
 * gives the parts of composites their new numbers and adds missing parts to the list it is
 * walking, so nested composites are followed too. It then patches the header tables to the new
 * glyph count, and font_file joins the tables with their directory and checksums.
 */
#include "app/documents/truetype_subset.hpp"

#include <unordered_map>
#include <utility>

namespace teskar::api::documents {
namespace {

// Composite glyph flags.
constexpr std::uint16_t kArgumentsAreWords = 0x0001;
constexpr std::uint16_t kHasScale = 0x0008;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kHasXYScale = 0x0040;
constexpr std::uint16_t kHasTwoByTwo = 0x0080;
constexpr std::uint32_t kChecksumMagic = 0xB1B0AFBA;

// The byte offsets of the glyph numbers inside a composite glyph's data.
std::vector<std::size_t> component_offsets(std::string_view glyph) {
    std::vector<std::size_t> offsets;
    const FontBytes data(glyph);
    // A negative contour count marks a composite; its parts start after the 10-byte glyph header.
    if (data.size() < 10 || data.i16(0) >= 0) return offsets;
    std::size_t at = 10;
    for (std::uint16_t flags = kMoreComponents; flags & kMoreComponents;) {
        flags = data.u16(at);
        data.u16(at + 2);  // the glyph number must be there
        offsets.push_back(at + 2);
        // Flags and glyph number take 4 bytes, the arguments 2 or 4, and a transform 0, 2, 4 or 8.
        // A part with word arguments and one scale thus takes 4 + 4 + 2 = 10.
        at += 4 + ((flags & kArgumentsAreWords) ? 4 : 2);
        if (flags & kHasScale)
            at += 2;
        else if (flags & kHasXYScale)
            at += 4;
        else if (flags & kHasTwoByTwo)
            at += 8;
    }
    return offsets;
}

// Sums big-endian 32-bit words modulo 2^32. The last word is filled up with zeros, so a table has
// the same sum before and after pad_to_four.
std::uint32_t checksum(std::string_view bytes) {
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < bytes.size(); at += 4) {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < 4; ++i)
            word = word << 8 |
                   (at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0u);
        sum += word;
    }
    return sum;
}

void pad_to_four(std::string& bytes) {
    while (bytes.size() % 4) bytes += '\0';
}

// The sfnt container of `tables`, given in tag order.
std::string font_file(const std::vector<std::pair<std::string, std::string>>& tables) {
    const auto count = static_cast<std::uint16_t>(tables.size());
    // The header wants the largest power of two within the count, for binary searches: 10 tables
    // give 8 and exponent 3, so the fields are 128, 3 and 160 - 128 = 32.
    std::uint16_t power = 1, exponent = 0;
    while (power * 2 <= count) power *= 2, ++exponent;
    std::string file;
    append_u32(file, 0x00010000);
    append_u16(file, count);
    append_u16(file, power * 16);
    append_u16(file, exponent);
    append_u16(file, count * 16 - power * 16);
    std::size_t offset = 12 + 16 * tables.size();
    std::size_t head_at = 0;
    for (const auto& [tag, bytes] : tables) {
        file += tag;
        append_u32(file, checksum(bytes));
        append_u32(file, static_cast<std::uint32_t>(offset));
        append_u32(file, static_cast<std::uint32_t>(bytes.size()));
        if (tag == "head") head_at = offset;
        // This rounds as pad_to_four does when the tables are written below, so a head table of 54
        // bytes moves the next offset by 56.
        offset += (bytes.size() + 3) / 4 * 4;
    }
    for (const auto& [tag, bytes] : tables) {
        file += bytes;
        pad_to_four(file);
    }
    // The sum must be taken while this field is still 0, as subset_font leaves it, and after
    // everything else is written.
    put_u32(file, head_at + 8, kChecksumMagic - checksum(file));
    return file;
}

}  // namespace

// The given glyphs are numbered first, so glyph i keeps place i and a part that is already in the
// list reuses its number.
FontSubset subset_font(const TrueTypeFont& font, std::vector<GlyphId> glyphs) {
    std::unordered_map<GlyphId, GlyphId> renumbered;
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        renumbered.emplace(glyphs[i], static_cast<GlyphId>(i));

    std::string glyf, loca, hmtx;
    // `glyphs` grows while it is walked: parts of composites join at its end.
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        std::string data(font.glyph_data(glyphs[i]));
        for (const std::size_t at : component_offsets(data)) {
            const GlyphId part = FontBytes(data).u16(at);
            if (part >= font.glyph_count()) throw FontFormatError("composite of a missing glyph");
            auto [found, added] = renumbered.emplace(part, static_cast<GlyphId>(glyphs.size()));
            if (added) {
                // One more glyph would make 65536, which the 16-bit glyph count cannot hold.
                if (glyphs.size() == 0xFFFF) throw FontFormatError("too many glyphs");
                glyphs.push_back(part);
            }
            put_u16(data, at, found->second);
        }
        append_u32(loca, static_cast<std::uint32_t>(glyf.size()));
        glyf += data;
        pad_to_four(glyf);
        const auto [advance, bearing] = font.horizontal_metrics(glyphs[i]);
        append_u16(hmtx, advance);
        append_u16(hmtx, static_cast<std::uint16_t>(bearing));
    }
    // The closing entry gives the end of the last glyph, so loca has one entry more than there are
    // glyphs.
    append_u32(loca, static_cast<std::uint32_t>(glyf.size()));
    const auto count = static_cast<std::uint16_t>(glyphs.size());

    std::string head(font.table("head").substr(0, 54));
    std::string hhea(font.table("hhea").substr(0, 36));
    std::string maxp(font.table("maxp"));
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6)
        throw FontFormatError("font header tables too short");
    put_u32(head, 8, 0);   // checkSumAdjustment, set over the whole file
    put_u16(head, 50, 1);  // long loca offsets
    // Each glyph got a full hmtx record above, so the number of records equals the glyph count.
    put_u16(hhea, 34, count);
    put_u16(maxp, 4, count);
    // post format 3: the font's slant and underline, no glyph names.
    std::string post(font.table("post").substr(0, 32));
    // A font with a short post table, or none, gets zeros for what is absent.
    post.resize(32, '\0');
    put_u32(post, 0, 0x00030000);
    for (std::size_t at = 16; at < 32; ++at) post[at] = '\0';

    std::vector<std::pair<std::string, std::string>> tables;
    // Tables the font lacks are left out. The calls around this keep to tag order, which font_file
    // expects.
    const auto copy = [&](const char* tag) {
        if (const std::string_view bytes = font.table(tag); !bytes.empty())
            tables.emplace_back(tag, std::string(bytes));
    };
    copy("cvt ");
    copy("fpgm");
    tables.emplace_back("glyf", std::move(glyf));
    tables.emplace_back("head", std::move(head));
    tables.emplace_back("hhea", std::move(hhea));
    tables.emplace_back("hmtx", std::move(hmtx));
    tables.emplace_back("loca", std::move(loca));
    tables.emplace_back("maxp", std::move(maxp));
    tables.emplace_back("post", std::move(post));
    copy("prep");
    return {font_file(tables), std::move(glyphs)};
}

}  // namespace teskar::api::documents
