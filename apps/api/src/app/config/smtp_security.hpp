#pragma once

#include <optional>
#include <string_view>

namespace teskar::api {

// How the SMTP connection is protected.
enum class SmtpSecurity {
    ImplicitTls,  // TLS from the first byte
    StartTls,     // plain connection upgraded with STARTTLS, which the server must offer
    None,         // plain text throughout
};

// The meaning of a `security` word ("SSL", "TLS", "SSL/TLS", "STARTTLS", "None"; any
// letter case, surrounding blanks ignored), or nothing for any other word.
std::optional<SmtpSecurity> parse_smtp_security(std::string_view word);

}  // namespace teskar::api
