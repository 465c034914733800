/*
 * Builds the header value in one pass over the name's bytes, filling a plain fallback and a
 * percent-encoded copy side by side. The two simpler forms return before that pass and write the
 * name unchanged.
 */
#include "app/http/content_disposition.hpp"

#include <cstdio>

namespace teskar::api::http {
namespace {

// RFC 5987 attr-char: sent as it is; every other byte is percent-encoded.
bool is_attr_char(unsigned char c) {
    // The quote "'", "*" and "%" are left out because they have a meaning of their own in the
    // encoded form.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string content_disposition(std::string_view type, std::string_view filename,
                                FilenameForm form) {
    const std::string start = std::string(type) + "; filename=";
    if (form == FilenameForm::Bare) return start + std::string(filename);
    if (form == FilenameForm::Quoted) return start + '"' + std::string(filename) + '"';
    std::string fallback, encoded;
    for (std::size_t i = 0; i < filename.size(); ++i) {
        const auto c = static_cast<unsigned char>(filename[i]);
        // One "_" per character: continuation bytes of UTF-8 add none.
        if (c >= 0x80) {
            // "é.txt" starts with the bytes C3 A9: C3 adds the "_", A9 nothing, giving "_.txt" and
            // "%C3%A9.txt".
            if ((c & 0xC0) != 0x80) fallback += '_';
        } else {
            fallback +=
                (c < 0x20 || c == 0x7F || c == '"' || c == '\\') ? '_' : static_cast<char>(c);
        }
        if (is_attr_char(c)) {
            encoded += static_cast<char>(c);
        } else {
            // Room for "%", two hex digits and the closing null.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            encoded += escape;
        }
    }
    return start + '"' + fallback + "\"; filename*=UTF-8''" + encoded;
}

}  // namespace teskar::api::http
