/*
 * Prepares right-to-left text for drawing in two steps around FriBidi. read_paragraph works on a
 * whole paragraph in typed order and yields levels, joined letter forms and ligatures;
 * display_order then takes the characters and levels of one line and gives their order on the
 * page. Levels have to come from the paragraph, since a line alone does not show the direction
 * around it.
 */
#include "app/documents/bidi_text.hpp"

#include <fribidi/fribidi.h>

#include <algorithm>
#include <new>

namespace teskar::api::documents {
namespace {

std::vector<FriBidiChar> characters_of(std::u32string_view text) {
    return {text.begin(), text.end()};
}

std::vector<FriBidiCharType> types_of(const std::vector<FriBidiChar>& characters) {
    std::vector<FriBidiCharType> types(characters.size());
    fribidi_get_bidi_types(characters.data(), static_cast<FriBidiStrIndex>(characters.size()),
                           types.data());
    return types;
}

// Right-to-left letters, Arabic numbers and explicit directions; without any, every
// character of a paragraph is at level 0.
bool may_read_right_to_left(FriBidiCharType type) {
    return FRIBIDI_IS_RTL(type) || FRIBIDI_IS_ARABIC(type) || FRIBIDI_IS_EXPLICIT(type) ||
           FRIBIDI_IS_ISOLATE(type);
}

// FriBidi rewrites both the joining data and the text in place. Taking them by value leaves the
// caller's copies as they were for the second pass.
std::u32string shaped(FriBidiFlags flags, const std::vector<FriBidiLevel>& levels,
                      std::vector<FriBidiArabicProp> joining, std::vector<FriBidiChar> text) {
    fribidi_shape(flags, levels.data(), static_cast<FriBidiStrIndex>(text.size()), joining.data(),
                  text.data());
    return {text.begin(), text.end()};
}

}  // namespace

BidiParagraph read_paragraph(std::u32string_view text) {
    BidiParagraph paragraph;
    const std::vector<FriBidiChar> characters = characters_of(text);
    const std::vector<FriBidiCharType> types = types_of(characters);
    // Leaves all three per-character lists empty, also for empty text, and skips the rest of the
    // work.
    if (std::none_of(types.begin(), types.end(), may_read_right_to_left)) return paragraph;

    const auto length = static_cast<FriBidiStrIndex>(characters.size());
    std::vector<FriBidiBracketType> brackets(characters.size());
    fribidi_get_bracket_types(characters.data(), length, types.data(), brackets.data());
    // ON leaves the direction open: FriBidi finds it from the text and writes it back here.
    FriBidiParType direction = FRIBIDI_PAR_ON;
    std::vector<FriBidiLevel> levels(characters.size());
    // The result is the highest level plus one, so 0 is no level but a failure; purely Hebrew text
    // at level 1 gives 2.
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction,
                                            levels.data()) == 0)
        throw std::bad_alloc();
    paragraph.right_to_left = direction == FRIBIDI_PAR_RTL;
    paragraph.levels.assign(levels.begin(), levels.end());

    std::vector<FriBidiArabicProp> joining(characters.size());
    fribidi_get_joining_types(characters.data(), length, joining.data());
    // Narrows each letter's joining type to the form its neighbours call for, which shaping then
    // reads; it needs the finished levels.
    fribidi_join_arabic(types.data(), length, levels.data(), joining.data());
    paragraph.forms = shaped(FRIBIDI_FLAG_SHAPE_MIRRORING | FRIBIDI_FLAG_SHAPE_ARAB_PRES, levels,
                             joining, characters);
    // The ligature pass puts the ligature in place of the second letter and a filler in
    // place of the first; kept apart, so that a font without the ligature draws both forms.
    const std::u32string ligated =
        shaped(FRIBIDI_FLAG_SHAPE_ARAB_LIGA, levels, joining, characters_of(paragraph.forms));
    paragraph.ligatures.assign(text.size(), 0);
    // Lam and alef at 0 and 1 have the forms U+FEDF and U+FE8E. The ligature pass makes them a
    // filler and U+FEFB, so ligatures[0] is U+FEFB and ligatures[1] stays 0. A filler already in
    // the forms is no sign of a ligature.
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (ligated[i] == FRIBIDI_CHAR_FILL && paragraph.forms[i] != FRIBIDI_CHAR_FILL)
            paragraph.ligatures[i] = ligated[i + 1];
    return paragraph;
}

std::vector<std::size_t> display_order(std::u32string_view characters,
                                       std::vector<std::uint8_t> levels, bool right_to_left) {
    const std::vector<FriBidiCharType> types = types_of(characters_of(characters));
    // Needs one level per character, so the empty levels of a plain paragraph do not fit here.
    // FriBidi may change this copy, as it resets the blanks that end the line.
    std::vector<FriBidiLevel> line_levels(levels.begin(), levels.end());
    std::vector<FriBidiStrIndex> map(characters.size());
    // Starts as typed order, which FriBidi rearranges along with the line: four letters at levels
    // 0 0 1 1 turn 0 1 2 3 into 0 1 3 2.
    for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<FriBidiStrIndex>(i);
    // No FRIBIDI_FLAG_REORDER_NSM: marks keep preceding their letters.
    if (fribidi_reorder_line(0, types.data(), static_cast<FriBidiStrIndex>(characters.size()), 0,
                             right_to_left ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR, line_levels.data(),
                             nullptr, map.data()) == 0)
        throw std::bad_alloc();
    return {map.begin(), map.end()};
}

}  // namespace teskar::api::documents
