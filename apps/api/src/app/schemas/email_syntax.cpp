/*
 * Checks the syntax of an e-mail address and returns a sentence for the first rule found broken,
 * or nothing. The address is split at its one @-sign; the part before it is checked first, then
 * the domain label by label. Sizes are counted in bytes, not characters.
 */
#include "app/schemas/email_syntax.hpp"

#include <algorithm>
#include <cstring>

namespace teskar::api::schemas {
namespace {

bool is_ascii_alnum(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// RFC 5322 atext, plus any non-ASCII byte (internationalised addresses).
bool is_atext(unsigned char c) {
    return is_ascii_alnum(c) || c >= 0x80 || std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr;
}

std::optional<std::string> local_part_error(std::string_view local) {
    if (local.empty()) return "There must be something before the @-sign.";
    if (local.size() > 64) return "The email address is too long before the @-sign.";
    // Refuses ".a", "a." and "a..b", so periods only separate non-empty pieces.
    if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos)
        return "The part before the @-sign has a misplaced period.";
    for (unsigned char c : local)
        if (c != '.' && !is_atext(c))
            return "The part before the @-sign contains invalid characters.";
    return std::nullopt;
}

std::optional<std::string> domain_error(std::string_view domain) {
    if (domain.empty()) return "There must be something after the @-sign.";
    if (domain.size() > 253) return "The email address is too long after the @-sign.";
    if (domain.find('.') == std::string_view::npos)
        return "The part after the @-sign is not valid. It should have a period.";
    std::string_view last_label;
    // Takes one label per pass and cuts it off with its period: "a.b.cd" gives "a", "b", "cd".
    // With no period left, substr takes the whole rest and the loop ends after checking it.
    while (true) {
        const auto dot = domain.find('.');
        const std::string_view label = domain.substr(0, dot);
        // A closing period, as in "a.b.", leaves an empty rest that is caught here on the next
        // pass.
        if (label.empty() || label.size() > 63)
            return "The part after the @-sign has an empty or over-long label.";
        if (label.front() == '-' || label.back() == '-')
            return "A label after the @-sign cannot start or end with a hyphen.";
        for (unsigned char c : label)
            if (!is_ascii_alnum(c) && c != '-' && c < 0x80)
                return "The part after the @-sign contains invalid characters.";
        last_label = label;
        if (dot == std::string_view::npos) break;
        domain.remove_prefix(dot + 1);
    }
    if (std::all_of(last_label.begin(), last_label.end(),
                    [](unsigned char c) { return c >= '0' && c <= '9'; }))
        return "The part after the @-sign is not valid. It is not within a valid top-level domain.";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> email_syntax_error(std::string_view address) {
    // The first and last @ coincide only when there is exactly one: in "a@b@c" they are at 1 and
    // 3.
    const auto at = address.rfind('@');
    if (at == std::string_view::npos || address.find('@') != at)
        return "The email address is not valid. It must have exactly one @-sign.";
    if (auto error = local_part_error(address.substr(0, at))) return error;
    return domain_error(address.substr(at + 1));
}

}  // namespace teskar::api::schemas
