#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "app/config/smtp_security.hpp"

namespace teskar::api {

struct SmtpServer {
    std::string host;
    int port = 587;
    SmtpSecurity security = SmtpSecurity::StartTls;
    std::string username;  // empty: no login
    std::string password;
    // For connecting and for each wait on the server.
    std::chrono::seconds timeout{25};
};

// One SMTP transaction: connect (TLS per `security`, certificate and host name
// verified), EHLO, log in when a user name is set, MAIL FROM `sender`, RCPT TO each
// recipient, DATA `message`. Throws EmailError with the failure's text; a server that
// does not offer STARTTLS (when chosen) or AUTH (when a user name is set) fails before
// anything of the message is sent.
void send_smtp(const SmtpServer& server, const std::string& sender,
               const std::vector<std::string>& recipients, const std::string& message);

}  // namespace teskar::api
