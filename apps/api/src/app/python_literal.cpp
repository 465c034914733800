/*
 * Writes JSON values and texts as Python-style literals. python_literal picks the form by the
 * value's type and calls itself for the members of arrays and objects. Text values and object keys
 * both go through python_quoted, which chooses the quote and escapes what cannot stand as it is.
 */
#include "app/python_literal.hpp"

#include <cstdio>

#include "app/text.hpp"

namespace teskar::api {

std::string python_quoted(const std::string& text) {
    // The text it's becomes "it's" with no backslash. A text holding both kinds of quote stays in
    // single quotes and has its single ones escaped.
    const char quote =
        text.find('\'') != std::string::npos && text.find('"') == std::string::npos ? '"' : '\'';
    std::string result(1, quote);
    for (const char c : text) {
        // Plain char may be signed: byte 0xc3 of a UTF-8 letter would then be negative and pass
        // for a control character below 0x20. As 195 it is copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == quote || c == '\\') {
            result += '\\';
            result += c;
        } else if (c == '\n') {
            result += "\\n";
        } else if (c == '\r') {
            result += "\\r";
        } else if (c == '\t') {
            result += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            // Room for the backslash, the x, two hex digits and the ending zero: byte 0x1b gives
            // \x1b.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            result += escaped;
        } else {
            result += c;
        }
    }
    return result + quote;
}

std::string python_literal(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "None";
        case Json::value_t::boolean:
            return flag_text(value.get<bool>());
        case Json::value_t::number_integer:
            return std::to_string(value.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            // Read apart from the signed case, since a value above the int64 maximum fits only
            // here.
            return std::to_string(value.get<std::uint64_t>());
        case Json::value_t::number_float:
            return float_text(value.get<double>());
        case Json::value_t::string:
            return python_quoted(value.get<std::string>());
        case Json::value_t::array: {
            std::string text = "[";
            for (std::size_t i = 0; i < value.size(); ++i)
                text += (i ? ", " : "") + python_literal(value[i]);
            return text + "]";
        }
        case Json::value_t::object: {
            std::string text = "{";
            bool first = true;
            for (const auto& [key, item] : value.items()) {
                text += (first ? "" : ", ") + python_quoted(key) + ": " + python_literal(item);
                first = false;
            }
            return text + "}";
        }
        default:
            return value.dump();
    }
}

}  // namespace teskar::api
