/*
 * Splits the body at its separators first and decodes each name and value afterwards, so an
 * encoded "%26" or "%3D" ends up as data and never splits a field. One field that fails to decode
 * discards the whole form.
 */
#include "app/http/form_body.hpp"

#include <algorithm>
#include <restinio/all.hpp>

#include "app/text.hpp"

namespace teskar::api::http {
namespace {

// Every byte but "%" and "+" stands for itself.
struct AnyByteStandsForItself {
    static constexpr bool ordinary_char(char) noexcept { return true; }
};

std::optional<std::string> decoded(std::string_view text) {
    auto result = restinio::utils::try_unescape_percent_encoding<AnyByteStandsForItself>(text);
    // Checked after decoding, because "%FF" is plain ASCII before it and an invalid byte after it.
    if (!result || !is_utf8(*result)) return std::nullopt;
    return std::move(*result);
}

}  // namespace

std::optional<FormFields> parse_form(std::string_view body) {
    FormFields fields;
    std::size_t at = 0;
    // An empty body makes one round with an empty field, which is skipped.
    while (at <= body.size()) {
        const std::size_t end = std::min(body.find('&', at), body.size());
        const std::string_view field = body.substr(at, end - at);
        at = end + 1;
        if (field.empty()) continue;
        // "a=b=c" gives "a" and "b=c". For "flag" both positions are held at the size, as substr()
        // throws beyond it, and the value is empty.
        const std::size_t equals = std::min(field.find('='), field.size());
        auto name = decoded(field.substr(0, equals));
        auto value = decoded(field.substr(std::min(equals + 1, field.size())));
        if (!name || !value) return std::nullopt;
        fields.emplace_back(std::move(*name), std::move(*value));
    }
    return fields;
}

}  // namespace teskar::api::http
