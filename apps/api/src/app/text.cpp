/*
 * Text helpers that work on bytes and do not consult the locale. utf8_sequence_length is the one
 * strict decoder: is_utf8 and excerpt step through a text by its result and treat 0 as a malformed
 * byte. The counting and cutting helpers only look for bytes that are not continuation bytes, so
 * they expect well-formed input.
 */
#include "app/text.hpp"

#include <charconv>

namespace teskar::api {

namespace {
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
}  // namespace

std::string trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// Changes ASCII letters only; the bytes of multi-byte UTF-8 characters are all 0x80 or above and
// pass through untouched.
std::string to_lower(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

std::vector<std::string> split_list(std::string_view text) {
    std::vector<std::string> items;
    while (true) {
        const auto comma = text.find(',');
        std::string item = trim(text.substr(0, comma));
        if (!item.empty()) items.push_back(std::move(item));
        // Must leave before the next step: npos + 1 wraps to 0, which would remove nothing and
        // repeat the last piece forever. "a,,b," yields "a" and "b".
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return items;
}

// The lead byte gives the number of continuation bytes and the top bits, and each continuation
// byte adds six more. E2 82 AC starts with 2, grows to 0x82, then to 0x20AC, and returns 3.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t extra = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, value = lead & 0x07;
    } else {
        return 0;
    }
    if (at + extra >= text.size()) return 0;
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return 0;
        value = (value << 6) | (next & 0x3F);
    }
    // Indexed by extra, the smallest value that needs that many continuation bytes. C0 80 decodes
    // to 0, below 0x80, and is refused as overlong.
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return extra + 1;
}

bool is_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8_sequence_length(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string excerpt(std::string_view text, std::size_t characters) {
    std::string shown;
    std::size_t i = 0;
    for (std::size_t count = 0; i < text.size() && count < characters; ++count) {
        const std::size_t length = utf8_sequence_length(text, i);
        if (length == 0) {
            shown += "\uFFFD";  // the replacement character
            // Skips one byte only, so a valid character right after the bad byte is still shown.
            ++i;
        } else {
            shown.append(text.substr(i, length));
            i += length;
        }
    }
    if (i < text.size()) shown += "\u2026 (" + std::to_string(text.size() - i) + " more bytes)";
    return shown;
}

std::size_t utf8_length(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

std::string utf8_prefix(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size(); ++end) {
        // Breaks at the first byte of the character after the last wanted one, which keeps that
        // one's continuation bytes. For "éa" and a count of 1 it stops at 2.
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && seen++ == count) break;
    }
    return std::string(text.substr(0, end));
}

std::string utf8_suffix(std::string_view text, std::size_t count) {
    std::size_t begin = text.size();
    for (std::size_t seen = 0; begin > 0 && seen < count;) {
        --begin;
        if ((static_cast<unsigned char>(text[begin]) & 0xC0) != 0x80) ++seen;
    }
    return std::string(text.substr(begin));
}

std::string float_text(double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    std::string text(buffer, end);
    // An exponent, "inf" and "nan" must not gain ".0", hence the e and n in the search.
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

std::string flag_text(bool value) { return value ? "True" : "False"; }

std::optional<int> parse_decimal_int(std::string_view text) {
    // from_chars accepts a minus sign but no plus.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out-of-range numbers set error, and trailing characters as in "12a" leave end short of the
    // text's end.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace teskar::api
