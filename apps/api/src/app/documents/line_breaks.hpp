#pragma once

// Where a line of text may break inside a run of characters that holds no blank.
namespace teskar::api::documents {

// True between two characters when either is written without blanks between words
// (ideographs, kana, hangul, emoji), unless `after` may not start a line (closing
// punctuation, combining and joined characters) or `before` may not end one (opening
// punctuation, a joiner).
bool may_break_between(char32_t before, char32_t after);

}  // namespace teskar::api::documents
