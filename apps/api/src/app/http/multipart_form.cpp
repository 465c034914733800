/*
 * Picks the parts of one named field out of a multipart/form-data body. form_files() takes the
 * boundary from the Content-Type header, lets RESTinio split the body there, then reads each
 * part's Content-Disposition and keeps the parts whose name matches. The helpers decode what a
 * client may write in that header: quoted parameters, percent-encoded names and bytes that are not
 * UTF-8. Refusals go through missing(), so they share one 422 answer.
 */
#include "app/http/multipart_form.hpp"

// The only file that includes this header: it defines functions that are not inline.
#include <optional>
#include <restinio/helpers/multipart_body.hpp>

#include "app/text.hpp"

namespace teskar::api::http {
namespace {

namespace hfp = restinio::http_field_parsers;
namespace mb = restinio::multipart_body;

// Marked noreturn because form_files() dereferences its optionals right after the checks that call
// this.
[[noreturn]] void missing(std::string_view field) {
    throw HttpError(422, Json::array({{{"type", "missing"},
                                       {"loc", {"body", std::string(field)}},
                                       {"msg", "Field required"},
                                       {"input", nullptr}}}));
}

// UTF-8 as it is; any other bytes read as Latin-1.
std::string as_utf8(std::string_view bytes) {
    if (is_utf8(bytes)) return std::string(bytes);
    std::string text;
    for (const unsigned char c : bytes) {
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else {
            // A code point from 0x80 to 0xFF takes two bytes in UTF-8: its top two bits go in the
            // first, its low six in the second. Byte 0xE9 becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80 |
            // 0x29), which is "é".
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

// The "--boundary" line that separates the parts, if the request is form data.
std::optional<std::string> boundary_mark(const Request& request) {
    const auto content_type = request.header("Content-Type");
    if (!content_type) return std::nullopt;
    const auto parsed = hfp::content_type_value_t::try_parse(*content_type);
    if (!parsed || !restinio::impl::is_equal_caseless(parsed->media_type.type, "multipart") ||
        !restinio::impl::is_equal_caseless(parsed->media_type.subtype, "form-data"))
        return std::nullopt;
    const auto boundary = hfp::find_first(parsed->media_type.parameters, "boundary");
    // check_boundary_value() returns an error if it finds one, so a result that holds something
    // means the boundary is unusable.
    if (!boundary || mb::check_boundary_value(*boundary)) return std::nullopt;
    return "--" + std::string(boundary->data(), boundary->size());
}

// The parameters of a Content-Disposition value ("form-data; name=x; filename=\"y\""),
// names in lower case. Inside quotes only \" and \\ are escapes, so that a Windows path
// keeps its backslashes as browsers send them.
std::vector<std::pair<std::string, std::string>> disposition_parameters(std::string_view value) {
    std::vector<std::pair<std::string, std::string>> parameters;
    // The text before the first semicolon is passed over unread; a value without a semicolon has
    // no parameters.
    std::size_t at = value.find(';');
    // On each turn `at` stands on the semicolon before the next parameter; npos, left by the
    // searches below, ends the loop.
    while (at != std::string_view::npos && at < value.size()) {
        ++at;
        const std::size_t equals = value.find('=', at);
        if (equals == std::string_view::npos) break;
        std::string name = to_lower(trim(value.substr(at, equals - at)));
        at = value.find_first_not_of(" \t", equals + 1);
        std::string text;
        if (at != std::string_view::npos && value[at] == '"') {
            for (++at; at < value.size() && value[at] != '"'; ++at) {
                if (value[at] == '\\' && at + 1 < value.size() &&
                    (value[at + 1] == '"' || value[at + 1] == '\\'))
                    ++at;
                text += value[at];
            }
            // The search starts at the closing quote, so a semicolon inside the quotes ("a;b.jpg")
            // does not end the parameter. With no closing quote `at` is already at the end,
            // nothing is found and the loop stops.
            at = value.find(';', at);
        } else if (at != std::string_view::npos) {
            const std::size_t end = value.find(';', at);
            text = trim(value.substr(at, end == std::string_view::npos ? end : end - at));
            at = end;
        }
        parameters.emplace_back(std::move(name), std::move(text));
    }
    return parameters;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An RFC 5987 value ("utf-8''photo%20one.jpg"), nothing when it does not decode.
std::optional<std::string> extended_value(std::string_view value) {
    const std::size_t first = value.find('\'');
    const std::size_t second =
        first == std::string_view::npos ? first : value.find('\'', first + 1);
    // Both quotes are required; what stands between them, the language tag, is ignored.
    if (second == std::string_view::npos) return std::nullopt;
    const std::string charset = to_lower(value.substr(0, first));
    if (charset != "utf-8" && charset != "iso-8859-1") return std::nullopt;
    std::string bytes;
    for (std::size_t i = second + 1; i < value.size(); ++i) {
        if (value[i] != '%') {
            bytes += value[i];
            continue;
        }
        // An escape cut short by the end of the value is refused before its digits are read. For
        // "%20" the digits give 2 * 16 + 0 = 32, a space.
        if (i + 2 >= value.size() || hex_digit(value[i + 1]) < 0 || hex_digit(value[i + 2]) < 0)
            return std::nullopt;
        bytes += static_cast<char>(hex_digit(value[i + 1]) * 16 + hex_digit(value[i + 2]));
        i += 2;
    }
    // Bytes that contradict the declared charset are refused here, before as_utf8() could read
    // them as Latin-1.
    if (charset == "utf-8" && !is_utf8(bytes)) return std::nullopt;
    return as_utf8(bytes);
}

}  // namespace

std::vector<FormFile> form_files(const Request& request, std::string_view field) {
    const auto boundary = boundary_mark(request);
    if (!boundary) missing(field);
    std::vector<FormFile> files;
    for (const std::string_view part : mb::split_multipart_body(request.body, *boundary)) {
        auto parsed = mb::try_parse_part(part);
        // One part that does not parse refuses the whole form, whereas a part without
        // Content-Disposition is only skipped.
        if (!parsed) missing(field);
        const auto disposition = parsed->fields.opt_value_of("content-disposition");
        if (!disposition) continue;
        std::optional<std::string> name, filename, extended;
        for (const auto& [key, value] : disposition_parameters(*disposition)) {
            // The first of a repeated parameter counts. A "filename*" that did not decode leaves
            // `extended` empty, so a later one may still fill it.
            if (key == "name" && !name) name = value;
            if (key == "filename" && !filename) filename = value;
            if (key == "filename*" && !extended) extended = extended_value(value);
        }
        // An unnamed part leaves `name` without a value, which differs from any field, even an
        // empty one.
        if (name != field) continue;
        const auto type = parsed->fields.opt_value_of("content-type");
        // A decoded "filename*" wins over "filename", wherever either stands in the header.
        files.push_back({extended ? *extended : as_utf8(filename.value_or("")),
                         type ? as_utf8(trim(*type)) : "", parsed->body});
    }
    if (files.empty()) missing(field);
    return files;
}

}  // namespace teskar::api::http
