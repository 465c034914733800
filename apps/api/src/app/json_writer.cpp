/*
 * Writes JSON text directly into a caller's string and recognises stored text that already has the
 * same form. JsonWriter's methods call separate() before they write, which decides on the comma
 * from two flags, and then append the value. Strings go through append_json_string, which copies
 * plain runs whole and stops where next_to_check finds a byte that needs a decision.
 * is_dumped_string_list uses the same scan in reverse, accepting a string if its bytes match what
 * append_json_string would have produced. The two sides must therefore change together.
 */
#include "app/json_writer.hpp"

#include <charconv>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/text.hpp"

namespace teskar::api {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// The escape of a byte below 0x20, '"' or '\\'.
void append_escape(std::string& out, unsigned char c) {
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
    }
}

bool needs_check(unsigned char c) { return c < 0x20 || c == '"' || c == '\\' || c >= 0x80; }

// The first byte at or after `from` that is escaped or starts a multi-byte sequence;
// text.size() when none is. Plain ASCII runs are skipped sixteen bytes at a time.
std::size_t next_to_check(std::string_view text, std::size_t from) {
    std::size_t i = from;
#if defined(__SSE2__)
    // Signed bytes: below 0x20 as a signed compare also takes every byte from 0x80 up.
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    // Whole blocks of sixteen are read here; the loop below handles the remaining bytes, or the
    // entire text where SSE2 is absent.
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i hits = _mm_or_si128(
            _mm_cmplt_epi8(bytes, space),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)));
        // Bit n of the mask stands for byte n of the block, so the count of trailing zeros is the
        // offset of the first hit.
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; i < text.size(); ++i)
        if (needs_check(static_cast<unsigned char>(text[i]))) return i;
    return text.size();
}

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The end of the string whose opening quote is text[at], when its bytes are the ones
// append_json_string writes for its value; npos otherwise.
std::size_t dumped_string_end(std::string_view text, std::size_t at) {
    for (std::size_t i = next_to_check(text, at + 1); i < text.size(); i = next_to_check(text, i)) {
        const auto c = static_cast<unsigned char>(text[i]);
        // An unescaped quote ends the string; the result is the position just after it.
        if (c == '"') return i + 1;
        if (c >= 0x80) {
            const std::size_t length = utf8_sequence_length(text, i);
            // Broken UTF-8 would have been replaced when written, so these cannot be the written
            // bytes.
            if (length == 0) return std::string_view::npos;
            i += length;
            continue;
        }
        if (c != '\\' || i + 1 >= text.size()) return std::string_view::npos;  // a raw control
        const std::string_view shorts = "\"\\bfnrt";
        if (shorts.find(text[i + 1]) != std::string_view::npos) {
            i += 2;
            continue;
        }
        // \u00XX only for the controls without a short form.
        if (text[i + 1] != 'u' || i + 5 >= text.size() || text.compare(i + 2, 2, "00") != 0 ||
            (text[i + 4] != '0' && text[i + 4] != '1') || !is_lower_hex(text[i + 5]))
            return std::string_view::npos;
        const int control = (text[i + 4] - '0') * 16 +
                            (text[i + 5] <= '9' ? text[i + 5] - '0' : text[i + 5] - 'a' + 10);
        if (control == '\b' || control == '\f' || control == '\n' || control == '\r' ||
            control == '\t')
            return std::string_view::npos;
        i += 6;
    }
    return std::string_view::npos;
}

}  // namespace

bool is_dumped_string_list(std::string_view text) {
    if (text.size() < 2 || text.front() != '[' || text.back() != ']') return false;
    if (text.size() == 2) return true;
    // After a comma the loop needs another opening quote, so ["a",] leaves the loop and is
    // refused.
    for (std::size_t i = 1; i < text.size() && text[i] == '"';) {
        i = dumped_string_end(text, i);
        if (i >= text.size()) return false;  // also npos
        // The closing bracket must be the last byte; anything after it makes the text something
        // other than one list.
        if (text[i] == ']') return i + 1 == text.size();
        if (text[i] != ',') return false;
        ++i;
    }
    return false;
}

void append_json_string(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    out += '"';
    // For a"b the loop appends a, then the escape, and sets plain to 2; the append after the loop
    // adds b. Valid multi-byte sequences stay part of the plain run.
    std::size_t plain = 0;  // start of the bytes not yet copied
    for (std::size_t i = next_to_check(text, 0); i < text.size(); i = next_to_check(text, i)) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = utf8_sequence_length(text, i);
            if (length == 0) {
                // The library's own replacement rules for broken text.
                out.resize(start);
                out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
                return;
            }
            i += length;
            continue;
        }
        out.append(text, plain, i - plain);
        append_escape(out, c);
        plain = ++i;
    }
    out.append(text, plain, text.size() - plain);
    out += '"';
}

void append_json_number(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[64];
    // nlohmann's conversion needs a finite value, so the test above must come first. It does not
    // end the buffer with a zero; the length comes from the returned pointer.
    const char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<std::size_t>(end - buffer));
}

// In {"a":1,"b":2} the key a finds first_ set and gets no comma, the 1 finds after_key_ set and
// clears it, and the key b gets the comma.
void JsonWriter::separate() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!first_) out_ += ',';
    first_ = false;
}

void JsonWriter::open(char bracket) {
    separate();
    out_ += bracket;
    // This follows separate(), which places the comma for the container itself; from here first_
    // speaks of its contents.
    first_ = true;
}

void JsonWriter::close(char bracket) {
    out_ += bracket;
    // The closed container is itself an item of its parent, so the parent is no longer empty. That
    // is why no stack of flags is needed, even for [[],1].
    first_ = false;
}

void JsonWriter::key(std::string_view name) {
    separate();
    append_json_string(out_, name);
    out_ += ':';
    after_key_ = true;
}

void JsonWriter::string(std::string_view text) {
    separate();
    append_json_string(out_, text);
}

void JsonWriter::integer(std::int64_t number) {
    separate();
    // The longest 64-bit integer, -9223372036854775808, has 20 characters, so the conversion
    // cannot run out of room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out_.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

void JsonWriter::number(double value) {
    separate();
    append_json_number(out_, value);
}

void JsonWriter::boolean(bool flag) {
    separate();
    out_ += flag ? "true" : "false";
}

void JsonWriter::null() {
    separate();
    out_ += "null";
}

void JsonWriter::value(const Json& value) {
    separate();
    // With the replace handler, bad UTF-8 inside the value does not make dump throw.
    out_ += value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace teskar::api
