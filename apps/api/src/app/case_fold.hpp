#pragma once

#include <string>
#include <string_view>

// Text compared without regard to letter case, the same way whatever database holds it.
namespace teskar::api {

// Every letter of UTF-8 text as the lower case of its upper case (the C library's
// Unicode simple mappings in C.UTF-8: "É" to "é", "Ж" to "ж", "ς" and "Σ" to "σ"), so
// that letters sharing a capital compare alike; bytes that are not UTF-8 read as
// U+FFFD. The databases fold with the same tables (db/case_fold_sql.hpp).
std::string fold_case(std::string_view text);

// True for a letter or digit by the same Unicode tables.
bool is_letter_or_digit(char32_t code_point);

// True when `text` holds `folded_needle` (a fold_case result) without regard to case.
bool contains_folded(std::string_view text, std::string_view folded_needle);

}  // namespace teskar::api
