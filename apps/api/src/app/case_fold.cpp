#include "app/case_fold.hpp"

#include <locale.h>
#include <wctype.h>

#include "app/documents/unicode_text.hpp"

namespace teskar::api {
namespace {

// The C library's Unicode character tables, independent of the process's own locale.
locale_t unicode_ctype() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

// The lower case of the upper case: letters that share a capital fold alike ("ς" and
// "σ" both to "σ", as their capital is "Σ").
char32_t fold_letter(char32_t code_point) {
    if (code_point < 0x80)
        return code_point >= U'A' && code_point <= U'Z' ? code_point + 32 : code_point;
    const locale_t locale = unicode_ctype();
    if (!locale) return code_point;
    const wint_t upper = towupper_l(static_cast<wint_t>(code_point), locale);
    return static_cast<char32_t>(towlower_l(upper, locale));
}

}  // namespace

std::string fold_case(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    for (const char32_t code_point : documents::decode_utf8(text))
        documents::append_utf8(folded, fold_letter(code_point));
    return folded;
}

bool is_letter_or_digit(char32_t code_point) {
    if (code_point < 0x80)
        return (code_point >= U'a' && code_point <= U'z') ||
               (code_point >= U'A' && code_point <= U'Z') ||
               (code_point >= U'0' && code_point <= U'9');
    const locale_t locale = unicode_ctype();
    return locale && iswalnum_l(static_cast<wint_t>(code_point), locale);
}

bool contains_folded(std::string_view text, std::string_view folded_needle) {
    return fold_case(text).find(folded_needle) != std::string::npos;
}

}  // namespace teskar::api
