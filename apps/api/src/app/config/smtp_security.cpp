/*
 * Trims and lower-cases the configured word before comparing, so " SSL/TLS " selects implicit TLS,
 * while an empty or unknown word yields nullopt for the caller to handle.
 */
#include "app/config/smtp_security.hpp"

#include <string>

#include "app/text.hpp"

namespace teskar::api {

std::optional<SmtpSecurity> parse_smtp_security(std::string_view word) {
    const std::string lowered = to_lower(trim(word));
    if (lowered == "ssl" || lowered == "tls" || lowered == "ssl/tls")
        return SmtpSecurity::ImplicitTls;
    if (lowered == "starttls") return SmtpSecurity::StartTls;
    if (lowered == "none") return SmtpSecurity::None;
    return std::nullopt;
}

}  // namespace teskar::api
