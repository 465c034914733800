/*
 * Embeds a TrueType font in a PDF as a composite font with codes of its own. While pages are
 * drawn, code() hands out a number for each pair of glyph and text and records its width. finish()
 * then turns the recorded list into a subset font, a table from code to glyph, the widths and a
 * map back to Unicode. All four are indexed by the same codes, so codes_ must keep its order, and
 * a code handed out after finish() would be in none of them.
 */
#include "app/documents/pdf_embedded_font.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app/documents/truetype_subset.hpp"

namespace teskar::api::pdf {
namespace {

// Codes are two bytes and 0 is kept for .notdef, which leaves 1 to 65,535.
constexpr std::size_t kMaxCodes = 0xFFFF;
// Entries per section of a CMap, as its format allows.
constexpr std::size_t kCmapSection = 100;
// TrueType outlines give no stem width; readers only use it as a hint.
constexpr int kStemWidth = 80;
// Font descriptor flag: the font's glyphs are not those of the standard Latin set.
constexpr int kSymbolic = 4;
// Applies to codes without a width of their own; finish() lists a width for each code from 1 up,
// so that leaves code 0.
constexpr double kDefaultWidth = 1000;
// Well within libharu's largest array (HPDF_LIMIT_MAX_ARRAY).
constexpr std::size_t kWidthsPerRun = 4096;

// UTF-16 in big-endian hex, as a ToUnicode map wants it. Above U+FFFF a character becomes a
// surrogate pair: U+1F600 has the offset 0xF600 and gives D83D DE00.
std::string utf16_hex(std::u32string_view text) {
    std::string hex;
    for (const char32_t code_point : text) {
        if (code_point < 0x10000) {
            hex += fmt::format("{:04X}", static_cast<unsigned>(code_point));
            continue;
        }
        const char32_t offset = code_point - 0x10000;
        hex += fmt::format("{:04X}{:04X}", static_cast<unsigned>(0xD800 + (offset >> 10)),
                           static_cast<unsigned>(0xDC00 + (offset & 0x3FF)));
    }
    return hex;
}

}  // namespace

// Keeps references to `objects` and `font`, so both have to outlive this object.
EmbeddedFont::EmbeddedFont(PdfObjects& objects, const documents::TrueTypeFont& font,
                           const documents::FontFile& file)
    : objects_(objects), font_file_(font), name_(file.name), font_(objects.object()) {}

std::uint16_t EmbeddedFont::code(std::u32string_view text, documents::GlyphId glyph, double width) {
    // The glyph takes exactly one leading element, so different pairs of glyph and text cannot
    // give the same key.
    std::u32string key(1, glyph);
    key += text;
    if (const auto found = code_of_.find(key); found != code_of_.end()) return found->second;
    if (codes_.size() == kMaxCodes) {
        // The glyph is still drawn correctly, but extracts as the text its shared code was first
        // made for.
        const auto same_glyph = code_of_glyph_.find(glyph);
        return same_glyph == code_of_glyph_.end() ? 0 : same_glyph->second;
    }
    codes_.push_back({std::u32string(text), glyph, width});
    // The size after the push, so the first entry gets code 1.
    const auto code = static_cast<std::uint16_t>(codes_.size());
    code_of_.emplace(std::move(key), code);
    // emplace keeps an existing entry, so a glyph maps to the first code it was given.
    code_of_glyph_.emplace(glyph, code);
    return code;
}

std::string EmbeddedFont::subset_name(const std::vector<documents::GlyphId>& glyphs) const {
    // A tag of six capitals tells readers that this is a subset, and which one.
    std::uint64_t hash = 14695981039346656037ull;
    const auto mix = [&](std::uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
    for (const char c : name_) mix(static_cast<unsigned char>(c));
    for (const documents::GlyphId glyph : glyphs) mix(glyph);
    std::string tag;
    // Base 26 digits, the lowest first: a remainder of 0 gives A and 25 gives Z. The same name and
    // glyph list always give the same tag.
    for (int i = 0; i < 6; ++i, hash /= 26) tag += static_cast<char>('A' + hash % 26);
    return tag + "+" + name_;
}

std::string EmbeddedFont::to_unicode_map() const {
    std::string map =
        "/CIDInit /ProcSet findresource begin\n"
        "12 dict begin\n"
        "begincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n"
        "/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // 250 codes make sections of 100, 100 and 50 entries.
    for (std::size_t first = 0; first < codes_.size(); first += kCmapSection) {
        const std::size_t count = std::min(kCmapSection, codes_.size() - first);
        map += fmt::format("{} beginbfchar\n", count);
        for (std::size_t i = first; i < first + count; ++i)
            map += fmt::format("<{:04X}> <{}>\n", i + 1, utf16_hex(codes_[i].text));
        map += "endbfchar\n";
    }
    map +=
        "endcmap\n"
        "CMapName currentdict /CMap defineresource pop\n"
        "end\n"
        "end\n";
    return map;
}

void EmbeddedFont::finish() {
    // Glyph 0 goes first, so .notdef stays glyph 0 in the subset. new_glyph holds each glyph's
    // position in this list, which is taken as its number in the subset font.
    std::vector<documents::GlyphId> glyphs{0};
    std::unordered_map<documents::GlyphId, documents::GlyphId> new_glyph{{0, 0}};
    // A glyph drawn for several texts is embedded once: codes for the glyphs 5, 9, 5 give the list
    // 0, 5, 9 and the new numbers 1, 2, 1.
    for (const Code& code : codes_)
        if (new_glyph.emplace(code.glyph, static_cast<documents::GlyphId>(glyphs.size())).second)
            glyphs.push_back(code.glyph);
    documents::FontSubset subset;
    try {
        subset = documents::subset_font(font_file_, glyphs);
    } catch (const documents::FontFormatError& error) {
        throw PdfError("Cannot embed the font " + name_ + ": " + error.what());
    }
    const std::string name = subset_name(glyphs);
    const documents::FontMetrics& metrics = font_file_.metrics();

    HPDF_Dict file = objects_.stream(subset.bytes);
    objects_.add_number(file, "Length1", static_cast<double>(subset.bytes.size()));

    HPDF_Dict descriptor = objects_.object();
    objects_.add_name(descriptor, "Type", "FontDescriptor");
    objects_.add_name(descriptor, "FontName", name);
    objects_.add_number(descriptor, "Flags", kSymbolic);
    HPDF_Array box = objects_.array();
    for (const double edge : {metrics.x_min, metrics.y_min, metrics.x_max, metrics.y_max})
        objects_.push(box, std::round(edge));
    objects_.add(descriptor, "FontBBox", box);
    objects_.add_number(descriptor, "ItalicAngle", metrics.italic_angle);
    objects_.add_number(descriptor, "Ascent", std::round(metrics.ascent));
    objects_.add_number(descriptor, "Descent", std::round(metrics.descent));
    objects_.add_number(descriptor, "CapHeight", std::round(metrics.cap_height));
    objects_.add_number(descriptor, "StemV", kStemWidth);
    objects_.add(descriptor, "FontFile2", file);

    // Two big-endian bytes per code, at offset 2 * code. The first pair stays zero, so code 0
    // draws .notdef.
    std::string code_to_glyph(2 * (codes_.size() + 1), '\0');
    // [first_code [widths...] first_code [widths...] ...], in runs libharu's arrays can hold.
    HPDF_Array width_ranges = objects_.array();
    HPDF_Array widths = nullptr;
    for (std::size_t i = 0; i < codes_.size(); ++i) {
        documents::put_u16(code_to_glyph, 2 * (i + 1), new_glyph.at(codes_[i].glyph));
        // A new run starts at the codes 1, 4097, 8193 and so on. Its array is pushed while empty
        // and then filled through `widths`.
        if (i % kWidthsPerRun == 0) {
            widths = objects_.array();
            objects_.push(width_ranges, static_cast<double>(i + 1));
            objects_.push(width_ranges, widths);
        }
        objects_.push(widths, codes_[i].width);
    }

    HPDF_Dict system_info = objects_.dictionary();
    objects_.add_string(system_info, "Registry", "Adobe");
    objects_.add_string(system_info, "Ordering", "Identity");
    objects_.add_number(system_info, "Supplement", 0);

    HPDF_Dict glyph_font = objects_.object();
    objects_.add_name(glyph_font, "Type", "Font");
    objects_.add_name(glyph_font, "Subtype", "CIDFontType2");
    objects_.add_name(glyph_font, "BaseFont", name);
    objects_.add(glyph_font, "CIDSystemInfo", system_info);
    objects_.add(glyph_font, "FontDescriptor", descriptor);
    objects_.add_number(glyph_font, "DW", kDefaultWidth);
    objects_.add(glyph_font, "W", width_ranges);
    objects_.add(glyph_font, "CIDToGIDMap", objects_.stream(code_to_glyph));

    HPDF_Array descendants = objects_.array();
    objects_.push(descendants, glyph_font);
    // Fills the object made in the constructor, which pages already refer to.
    objects_.add_name(font_, "Type", "Font");
    objects_.add_name(font_, "Subtype", "Type0");
    objects_.add_name(font_, "BaseFont", name);
    // With Identity-H the two-byte code is itself the CID, which is why "W" and "CIDToGIDMap" can
    // be indexed by code.
    objects_.add_name(font_, "Encoding", "Identity-H");
    objects_.add(font_, "DescendantFonts", descendants);
    objects_.add(font_, "ToUnicode", objects_.stream(to_unicode_map()));
}

}  // namespace teskar::api::pdf
