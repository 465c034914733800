/*
 * Converts between UTF-8 and code points and tells which characters are invisible by nature.
 * decode_utf8 walks the text with read_sequence, which checks one sequence at a time and reports a
 * bad one by length 0, so decoding always reaches the end.
 */
#include "app/documents/unicode_text.hpp"

namespace teskar::api::documents {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The scalar value of the sequence starting at text[at] and its length in bytes, or
// length 0 when the bytes there are no well-formed sequence.
std::pair<char32_t, std::size_t> read_sequence(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // C0 and C1 could only begin overlong forms, and leads above F4 only values past U+10FFFF, so
    // both are refused at once.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return {0, 0};
    }
    if (at + length > text.size()) return {0, 0};
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!is_continuation(byte)) return {0, 0};
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
        value = (value << 6) | (byte & 0x3F);
    }
    // The minimum catches overlong forms that the lead byte lets through: E0 80 80 gives 0, below
    // 0x800.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {0, 0};
    return {value, length};
}

}  // namespace

std::u32string decode_utf8(std::string_view text) {
    std::u32string decoded;
    // A code point takes at least one byte, so the byte count is enough room.
    decoded.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto [value, length] = read_sequence(text, at);
        if (length == 0) {
            decoded += kReplacementCharacter;
            // Skipping a single byte keeps what follows a broken sequence: E2 82 41 gives two
            // replacement characters and then "A".
            ++at;
        } else {
            decoded += value;
            at += length;
        }
    }
    return decoded;
}

bool is_default_ignorable(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    // Both ends belong to a range; a single character has the same value twice.
    static constexpr Range kIgnorable[] = {
        {0x00AD, 0x00AD},   {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},
        {0x17B4, 0x17B5},   {0x180B, 0x180F}, {0x200B, 0x200F},   {0x202A, 0x202E},
        {0x2060, 0x206F},   {0x3164, 0x3164}, {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
        {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
        {0xE0000, 0xE0FFF},
    };
    for (const Range& range : kIgnorable)
        if (c >= range.first && c <= range.last) return true;
    return false;
}

// The limits match the minimums in read_sequence, so each value gets its shortest form: U+20AC
// becomes E2 82 AC.
void append_utf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

}  // namespace teskar::api::documents
