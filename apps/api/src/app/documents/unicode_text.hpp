#pragma once

#include <string>
#include <string_view>

// Text as the document writers read it: code points, never failing on bad bytes.
namespace teskar::api::documents {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// The code points of UTF-8 text; every byte that does not belong to a well-formed
// sequence (overlong forms, surrogates and values above U+10FFFF included) reads as
// U+FFFD, so imported text of another encoding still shows.
std::u32string decode_utf8(std::string_view text);

// The character itself within the Basic Multilingual Plane, else U+FFFD (libharu's
// UTF-8 encoding reads no more).
constexpr char32_t in_basic_plane(char32_t code_point) {
    return code_point > 0xFFFF ? kReplacementCharacter : code_point;
}

// Characters that show nothing of their own where no font has them: joiners, variation
// selectors, bidirectional marks and the like (Unicode's Default_Ignorable_Code_Point).
bool is_default_ignorable(char32_t code_point);

// Appends the UTF-8 form of `code_point` (a Unicode scalar value).
void append_utf8(std::string& out, char32_t code_point);

}  // namespace teskar::api::documents
