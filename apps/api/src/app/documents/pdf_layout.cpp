/*
 * Parses colours written as text and supplies the shared default styles. Both are plain values
 * without layout state: the styles are built once and handed out by reference, so a document
 * copies one before changing it.
 */
#include "app/documents/pdf_layout.hpp"

#include <charconv>
#include <stdexcept>
#include <string>

namespace teskar::api::pdf {

Color hex_color(std::string_view text) {
    const auto invalid = [&] {
        return std::invalid_argument("Not a colour: " + std::string(text));
    };
    if (text.size() != 7 || text[0] != '#') throw invalid();
    double parts[3];
    for (int i = 0; i < 3; ++i) {
        unsigned value = 0;
        const char* begin = text.data() + 1 + 2 * i;
        const auto [end, error] = std::from_chars(begin, begin + 2, value, 16);
        // from_chars stops quietly at the first character that is no hex digit: for "1g" it reads
        // 1 and ends early. Comparing the end catches this. A valid "ff" gives 255, hence 1.0, and
        // "80" gives 128 / 255, about 0.502.
        if (error != std::errc() || end != begin + 2) throw invalid();
        parts[i] = value / 255.0;
    }
    return {parts[0], parts[1], parts[2]};
}

const StandardStyles& standard_styles() {
    static const StandardStyles styles{
        .title = {.bold = true,
                  .font_size = 18,
                  .leading = 22,
                  .space_after = 6,
                  .align = Align::Center},
        .heading1 = {.bold = true, .font_size = 18, .leading = 22, .space_after = 6},
        .heading2 =
            {.bold = true, .font_size = 14, .leading = 18, .space_before = 12, .space_after = 6},
        .heading3 = {.bold = true,
                     .font_size = 12,
                     .leading = 14,
                     .space_before = 12,
                     .space_after = 6,
                     .oblique = true},
        .body = {.font_size = 10, .leading = 12, .space_before = 6},
    };
    return styles;
}

}  // namespace teskar::api::pdf
