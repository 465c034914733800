#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Text in scripts written right to left (Arabic, Hebrew) as it shows, by GNU FriBidi: the
// direction of every character, Arabic letters joined, and the order a line is drawn in.
namespace teskar::api::documents {

// One paragraph (text without line breaks) read by the Unicode bidirectional algorithm.
struct BidiParagraph {
    // The paragraph's direction: that of its first letter with a direction of its own.
    bool right_to_left = false;
    // Per character its embedding level, odd where it reads right to left. Empty when
    // nothing in the paragraph does: it then shows as it stands.
    std::vector<std::uint8_t> levels{};
    // Per character what shows it: an Arabic letter in its form joined to its neighbours
    // (a presentation form), a bracket or the like mirrored where it reads right to left,
    // else the character itself.
    std::u32string forms{};
    // Per character the mandatory ligature (lam with alef) it makes with the next
    // character, else 0.
    std::u32string ligatures{};
};

BidiParagraph read_paragraph(std::u32string_view text);

// The order in which one line of a paragraph is drawn from left to right, as indices into
// `characters` (in the order typed); `levels` are theirs from read_paragraph. Blanks that
// end the line take the paragraph's direction; a mark stays before the letter it belongs
// to, as right-to-left text is drawn without mark positioning.
std::vector<std::size_t> display_order(std::u32string_view characters,
                                       std::vector<std::uint8_t> levels, bool right_to_left);

}  // namespace teskar::api::documents
