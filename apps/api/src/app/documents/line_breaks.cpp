/*
 * Decides whether a line may break between two neighbouring characters, from fixed tables of code
 * points. One side has to belong to a script written without blanks; then the character after the
 * break and the one before it can each still forbid it.
 */
#include "app/documents/line_breaks.hpp"

#include <algorithm>
#include <iterator>

#include "app/documents/unicode_text.hpp"

namespace teskar::api::documents {
namespace {

struct Range {
    char32_t first, last;
};

// Both ends of a range are included. The scan is linear, so the order of a table does not matter.
template <std::size_t N>
bool in(const Range (&ranges)[N], char32_t c) {
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [c](const Range& r) { return c >= r.first && c <= r.last; });
}

template <std::size_t N>
bool among(const char32_t (&characters)[N], char32_t c) {
    return std::find(std::begin(characters), std::end(characters), c) != std::end(characters);
}

bool breaks_around(char32_t c) {
    static constexpr Range kUnspaced[] = {
        {0x2E80, 0x303F},    // radicals, ideographic description, CJK symbols and punctuation
        {0x3040, 0x9FFF},    // kana, bopomofo, CJK compatibility, Extension A, unified ideographs
        {0xA000, 0xA4CF},    // Yi
        {0xAC00, 0xD7AF},    // hangul syllables
        {0xF900, 0xFAFF},    // compatibility ideographs
        {0xFE30, 0xFE4F},    // CJK compatibility forms
        {0xFF00, 0xFFEF},    // full-width and half-width forms
        {0x1F000, 0x1FAFF},  // emoji and pictographs
        {0x20000, 0x3FFFD},  // supplementary ideographs
    };
    return in(kUnspaced, c);
}

// ASCII punctuation is listed too, as it may follow an ideograph directly.
bool never_starts_a_line(char32_t c) {
    static constexpr char32_t kClosing[] = {
        U'!',   U')',   U',',   U'.',   U':',   U';',   U'?',   U']',   U'}',   0x3001, 0x3002,
        0x3005, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x3017, 0x3019, 0x301B, 0x301E,
        0x301F, 0x309D, 0x309E, 0x30FB, 0x30FC, 0x30FD, 0x30FE, 0xFF01, 0xFF09, 0xFF0C, 0xFF0E,
        0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF60, 0xFF61, 0xFF63, 0xFF64,
    };
    static constexpr Range kAttached[] = {
        {0x0300, 0x036F},  // combining marks
        {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},   {0x20D0, 0x20FF},
        {0xFE20, 0xFE2F}, {0x1F3FB, 0x1F3FF},  // skin tone modifiers
    };
    return among(kClosing, c) || in(kAttached, c) || is_default_ignorable(c);
}

// The zero-width joiner U+200D counts as an opening character, so an emoji sequence is not split
// after its joiner.
bool never_ends_a_line(char32_t c) {
    static constexpr char32_t kOpening[] = {
        U'(',   U'[',   U'{',   0x200D, 0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3014,
        0x3016, 0x3018, 0x301A, 0x301D, 0xFF08, 0xFF3B, 0xFF5B, 0xFF5F, 0xFF62,
    };
    return among(kOpening, c);
}

}  // namespace

// Examples: U+4E2D before U+6587 may break, and so may "a" before U+4E2D; U+6587 before the full
// stop U+3002 may not, nor "a" before "b".
bool may_break_between(char32_t before, char32_t after) {
    return (breaks_around(before) || breaks_around(after)) && !never_starts_a_line(after) &&
           !never_ends_a_line(before);
}

}  // namespace teskar::api::documents
