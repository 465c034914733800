#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace teskar::api {

// Surrounding blanks (space, tab, CR, LF, FF, VT) removed.
std::string trim(std::string_view text);

std::string to_lower(std::string_view text);

// Split at ",", trim each piece, drop empty pieces, keep order.
std::vector<std::string> split_list(std::string_view text);

// Bytes of the well-formed UTF-8 sequence that starts at `at` (< text.size()); 0 when
// there is none (overlong forms, surrogates and values past U+10FFFF are not).
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool is_utf8(std::string_view text);

// At most this many characters of a value sent by a client go into a log line or an
// error answer.
inline constexpr std::size_t kExcerptCharacters = 500;

// `text` as a log line or an error message may show it: bytes that are not UTF-8 become
// U+FFFD, and after `characters` characters the rest is left out with a note of its size.
std::string excerpt(std::string_view text, std::size_t characters = kExcerptCharacters);

// Characters (code points) of UTF-8 text.
std::size_t utf8_length(std::string_view text);

// The first `count` characters of UTF-8 text (all of it when shorter).
std::string utf8_prefix(std::string_view text, std::size_t count);

// The last `count` characters of UTF-8 text (all of it when shorter).
std::string utf8_suffix(std::string_view text, std::size_t count);

// The shortest text that reads back as `value`, whole numbers with ".0" ("500.0",
// "40.7128", "1e-05"), as change records show numbers.
std::string float_text(double value);

// "True" or "False", as audit rows and notes write flags.
std::string flag_text(bool value);

// A whole decimal integer with an optional sign; nothing else.
std::optional<int> parse_decimal_int(std::string_view text);

}  // namespace teskar::api
