#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/json.hpp"
#include "support/script_server.hpp"
#include "support/temp_dir.hpp"
#include "support/test_certificate.hpp"

namespace teskar::test {

enum class SmtpMode {
    Plain,        // no TLS offered at all
    StartTls,     // plain connection that offers STARTTLS
    ImplicitTls,  // TLS from the first byte
};

struct ReceivedMail {
    std::string mail_from;
    std::vector<std::string> rcpt_tos;
    bool tls = false;   // the message travelled encrypted
    std::string login;  // who logged in, "" when nobody
    std::string raw;    // the message as received
    // As Python's mail parser reads it: header_names, subject, from_name, from_address,
    // to, content_type, parts (content_type, charset, disposition, filename, payload
    // in Base64) and defects.
    api::Json parsed;
};

// A real SMTP server (aiosmtpd) on a loopback port, with the test certificate for TLS.
class TestSmtpServer {
  public:
    // `login` "user:password" makes the server offer and check AUTH; "" offers none.
    // `stall_seconds`: how long the server waits before confirming a message.
    explicit TestSmtpServer(SmtpMode mode, const std::string& login = "",
                            const TestCertificate& certificate = test_certificate(),
                            double stall_seconds = 0);

    int port() const { return server_->port(); }
    std::vector<ReceivedMail> messages() const;
    // One line per command received, "EHLO clear", "MAIL tls", "AUTH user tls", …
    std::vector<std::string> commands() const;

  private:
    TempDir record_;
    std::optional<ScriptServer> server_;
};

// Bytes of a Base64 text.
std::string base64_decode(const std::string& text);

}  // namespace teskar::test
