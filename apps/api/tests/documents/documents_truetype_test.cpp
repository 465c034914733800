// The TrueType reader against libharu's own (an independent reading of the same files),
// its refusal of damaged files, and subsets read back table by table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "app/documents/font_files.hpp"
#include "app/documents/pdf_library.hpp"
#include "app/documents/truetype_subset.hpp"
#include "app/documents/unicode_text.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {
namespace {

using namespace api::documents;

// Both fonts must be installed at these paths. They complement each other: DejaVu Sans maps
// characters beyond the first plane but not U+4E00, Droid Sans Fallback the other way round.
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDroidSansFallback =
    "/usr/share/fonts-droid-fallback/truetype/DroidSansFallback.ttf";

std::string font_bytes(const char* path) { return read_file(path); }

// The width libharu gives a character of its first plane, in thousandths (its own reading
// of cmap and hmtx, truncated where ours rounds).
class HaruWidths {
  public:
    explicit HaruWidths(const char* path) {
        const char* name = HPDF_LoadTTFontFromFile(document_.get(), path, HPDF_FALSE);
        font_ = HPDF_GetFont(document_.get(), name, "UTF-8");
        // One check serves both calls, because libharu records its errors on the document.
        document_.check("loading the font into libharu");
    }
    double width(char32_t code_point) {
        std::string bytes;
        append_utf8(bytes, code_point);
        return HPDF_Font_TextWidth(font_, reinterpret_cast<const HPDF_BYTE*>(bytes.data()),
                                   static_cast<HPDF_UINT>(bytes.size()))
            .width;
    }

  private:
    // Owns the font behind `font_`, which is a plain handle and is not freed separately.
    api::pdf::HaruDocument document_;
    HPDF_Font font_ = nullptr;
};

TEST(TrueTypeFont, MapsEveryCharacterOfTheFirstPlaneAsLibharuDoes) {
    for (const char* path : {kDejaVuSans, kDroidSansFallback}) {
        SCOPED_TRACE(path);
        const TrueTypeFont font(font_bytes(path));
        HaruWidths haru(path);
        // Glyph 0 is the one drawn for a character the font lacks. libharu answers with its width,
        // so the loop uses the same for unmapped characters.
        const double missing = font.advance(0);
        int mapped = 0, differing = 0;
        for (char32_t c = 0x20; c < 0xFFFE; ++c) {
            // Surrogates are not characters and have no UTF-8 form to hand to libharu.
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            const GlyphId glyph = font.glyph(c);
            const double ours = glyph ? font.advance(glyph) : missing;
            if (glyph) ++mapped;
            // Rounding and truncating may differ by one: an advance of 1300 in an em of 2048 units
            // is 634.77, so 635 here and 634 in libharu.
            if (std::abs(ours - haru.width(c)) > 1) {
                // Every difference is counted, but only the first five are named, so a broken
                // reader does not flood the log.
                if (++differing <= 5) ADD_FAILURE() << std::hex << "U+" << unsigned(c);
            }
        }
        EXPECT_EQ(differing, 0);
        // Guards against an agreement that rests only on missing glyphs.
        EXPECT_GT(mapped, 3000);
    }
}

TEST(TrueTypeFont, ReadsCharactersBeyondTheFirstPlaneWhereTheFontMapsThem) {
    const TrueTypeFont dejavu(font_bytes(kDejaVuSans));
    EXPECT_NE(dejavu.glyph(U'\U0001F600'), 0);  // its full map
    EXPECT_EQ(dejavu.glyph(U'\U0001FAE0'), 0);
    EXPECT_EQ(dejavu.glyph(U'\u4E00'), 0);
    const TrueTypeFont droid(font_bytes(kDroidSansFallback));
    EXPECT_NE(droid.glyph(U'\u4E00'), 0);
    // Must be 0 and not the glyph of U+F600, which a lookup cut to 16 bits would ask for.
    EXPECT_EQ(droid.glyph(U'\U0001F600'), 0);  // it maps the first plane only
    EXPECT_EQ(droid.glyph(0x10FFFF), 0);
}

// Offsets of the named table's record in a font file's directory.
std::size_t table_record(const std::string& file, const std::string& tag) {
    // The directory is a 12-byte header, with the table count at byte 4, then records of 16 bytes:
    // tag, checksum, offset, length. The third record thus starts at 12 + 2 x 16 = 44.
    const FontBytes data(file);
    for (std::size_t i = 0; i < data.u16(4); ++i)
        if (data.part(12 + 16 * i, 4) == tag) return 12 + 16 * i;
    throw std::runtime_error("no table " + tag);
}

TEST(TrueTypeFont, RefusesDamagedFilesWithoutReadingPastThem) {
    const std::string good = font_bytes(kDejaVuSans);
    const auto changed = [&](const std::function<void(std::string&)>& change) {
        std::string bytes = good;
        change(bytes);
        return bytes;
    };
    // Where the table itself starts, read from the offset field 8 bytes into its record.
    const auto at_table = [&](const std::string& bytes, const char* tag) {
        return FontBytes(bytes).u32(table_record(bytes, tag) + 8);
    };
    // Each case spoils one thing in an otherwise good file. The 40 bytes hold the header, one
    // whole record and 12 bytes of the second. The fields overwritten are the units per em (`head`
    // + 18), the number of full metrics (`hhea` + 34) and the number of glyphs (`maxp` + 4).
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"outlines in CFF", changed([](std::string& b) { b.replace(0, 4, "OTTO"); })},
        {"directory cut short", good.substr(0, 40)},
        {"tables cut off", good.substr(0, good.size() / 2)},
        {"no cmap", changed([](std::string& b) { b.replace(table_record(b, "cmap"), 4, "xmap"); })},
        {"table beyond the end",
         changed([](std::string& b) { put_u32(b, table_record(b, "glyf") + 8, 0x7FFFFFF0); })},
        {"no units per em",
         changed([&](std::string& b) { put_u16(b, at_table(b, "head") + 18, 0); })},
        {"more metrics than glyphs",
         changed([&](std::string& b) { put_u16(b, at_table(b, "hhea") + 34, 0xFFFF); })},
        {"loca shorter than the glyphs",
         changed([&](std::string& b) { put_u16(b, at_table(b, "maxp") + 4, 0xFFFF); })},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(TrueTypeFont{bytes}, FontFormatError);
    }
    // The untouched file loads, so the refusals above come from the changes.
    EXPECT_NO_THROW(TrueTypeFont{good});
}

TEST(FontFile, ReadsAFileOnceAndGivesNothingForAMissingOne) {
    const FontFile dejavu{kDejaVuSans, "DejaVuSans"};
    const TrueTypeFont* first = font_file(dejavu);
    ASSERT_NE(first, nullptr);
    // The same pointer shows that the font was kept, not read again.
    EXPECT_EQ(font_file(dejavu), first);
    TempDir folder;
    write_file(folder / "broken.ttf", "not a font");
    const std::string broken = (folder / "broken.ttf").string();
    const std::string missing = (folder / "missing.ttf").string();
    // Damage makes `TrueTypeFont` throw, but `font_file` turns it into a null pointer, the same
    // answer as for a missing file.
    EXPECT_EQ(font_file({broken.c_str(), "Broken"}), nullptr);
    EXPECT_EQ(font_file({missing.c_str(), "Missing"}), nullptr);
}

// A font file read back table by table.
struct ReadTables {
    explicit ReadTables(const std::string& file) : data(file) {
        for (std::size_t i = 0; i < data.u16(4); ++i) {
            const std::size_t record = 12 + 16 * i;
            const std::string tag(data.part(record, 4));
            tags.push_back(tag);
            tables[tag] = data.part(data.u32(record + 8), data.u32(record + 12));
            // TrueType tables start on four-byte boundaries.
            EXPECT_EQ(data.u32(record + 8) % 4, 0u) << tag;
        }
    }
    // Reads `loca` in its long form, with four bytes an entry. Glyph `i` lies between entries `i`
    // and `i + 1`, so the table has one entry more than there are glyphs, and two equal entries
    // mean an empty glyph.
    std::string_view glyph(std::size_t i) const {
        const FontBytes loca(tables.at("loca"));
        const std::size_t begin = loca.u32(4 * i), end = loca.u32(4 * i + 4);
        return tables.at("glyf").substr(begin, end - begin);
    }

    FontBytes data;
    // In the order of the directory, which the sorted `tables` map would hide.
    std::vector<std::string> tags;
    // Views only: they last no longer than the bytes behind `data`.
    std::map<std::string, std::string_view> tables;
};

// Adds the file up as big-endian 32-bit words, wrapping on overflow. Zeros fill the last word: 10
// bytes are padded to (10 + 3) / 4 * 4 = 12.
std::uint32_t file_checksum(const std::string& file) {
    std::uint32_t sum = 0;
    std::string padded = file;
    padded.resize((file.size() + 3) / 4 * 4, '\0');
    for (std::size_t at = 0; at < padded.size(); at += 4) sum += FontBytes(padded).u32(at);
    return sum;
}

TEST(TrueTypeSubset, KeepsTheGlyphsDrawnWithThePartsOfComposites) {
    // Droid Sans Fallback builds many ideographs from composites of shared strokes.
    const TrueTypeFont font(font_bytes(kDroidSansFallback));
    // Glyph 0 goes first because a font's missing glyph has to keep that number.
    std::vector<GlyphId> drawn{0};
    for (const char32_t c : decode_utf8("张伟山田太郎김민수")) drawn.push_back(font.glyph(c));
    const FontSubset subset = subset_font(font, drawn);
    ASSERT_GE(subset.glyphs.size(), drawn.size());
    // The glyphs asked for stay in front and in order, so a glyph's index in `drawn` is also its
    // number in the subset; added parts come after them.
    EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), subset.glyphs.begin()));

    const ReadTables read(subset.bytes);
    EXPECT_TRUE(std::is_sorted(read.tags.begin(), read.tags.end()));
    for (const char* tag : {"glyf", "head", "hhea", "hmtx", "loca", "maxp", "post"})
        EXPECT_TRUE(read.tables.contains(tag)) << tag;
    EXPECT_FALSE(read.tables.contains("cmap"));
    // The sum the TrueType format asks of a whole font file, reached through the adjustment field
    // in `head`.
    EXPECT_EQ(file_checksum(subset.bytes), 0xB1B0AFBA);
    const FontBytes maxp(read.tables.at("maxp")), hhea(read.tables.at("hhea")),
        hmtx(read.tables.at("hmtx"));
    EXPECT_EQ(maxp.u16(4), subset.glyphs.size());
    // As many full metrics as glyphs, so `hmtx` has a four-byte record for each one; the reads at
    // `4 * i` below depend on it.
    EXPECT_EQ(hhea.u16(34), subset.glyphs.size());

    std::map<GlyphId, std::size_t> new_glyph;
    for (std::size_t i = 0; i < subset.glyphs.size(); ++i) new_glyph[subset.glyphs[i]] = i;
    std::size_t composites = 0;
    for (std::size_t i = 0; i < subset.glyphs.size(); ++i) {
        SCOPED_TRACE(i);
        const GlyphId original = subset.glyphs[i];
        std::string expected(font.glyph_data(original));
        const std::string_view kept = read.glyph(i);
        ASSERT_GE(kept.size(), expected.size());
        // A kept glyph may be longer than its original only by zero padding.
        EXPECT_EQ(kept.find_first_not_of('\0', expected.size()), std::string_view::npos);
        // A composite names its parts by their numbers in the subset.
        if (!expected.empty() && FontBytes(expected).i16(0) < 0) {
            ++composites;
            // The parts follow the glyph's 10-byte header. Each has flags, a glyph number, offsets
            // of two or four bytes and perhaps a scale of 2, 4 or 8; flag 0x0020 says another
            // follows. With flags 0x0021 the next part is 4 + 4 = 8 bytes on, at 18.
            for (std::size_t at = 10;;) {
                const std::uint16_t flags = FontBytes(expected).u16(at);
                const GlyphId part = FontBytes(expected).u16(at + 2);
                ASSERT_TRUE(new_glyph.contains(part));
                // Only the part numbers are rewritten in `expected`, so the comparison below still
                // holds every other byte to the original.
                put_u16(expected, at + 2, static_cast<std::uint32_t>(new_glyph[part]));
                if (!(flags & 0x0020)) break;
                at += 4 + ((flags & 0x0001) ? 4 : 2) +
                      ((flags & 0x0008)   ? 2
                       : (flags & 0x0040) ? 4
                       : (flags & 0x0080) ? 8
                                          : 0);
            }
        }
        EXPECT_EQ(kept.substr(0, expected.size()), expected);
        const auto [advance, bearing] = font.horizontal_metrics(original);
        EXPECT_EQ(hmtx.u16(4 * i), advance);
        EXPECT_EQ(hmtx.i16(4 * i + 2), bearing);
    }
    // Without a composite among the glyphs, the renumbering above would never have been tested.
    EXPECT_GT(composites, 0u);
    EXPECT_GT(subset.glyphs.size(), drawn.size());  // the composites' parts joined
    EXPECT_LT(subset.bytes.size(), 20'000u);
}

}  // namespace
}  // namespace teskar::test
