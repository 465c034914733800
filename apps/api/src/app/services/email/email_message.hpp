#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "app/datetime.hpp"

namespace teskar::api {

// Any reason an e-mail was not sent; the text is meant for people.
class EmailError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct EmailAttachment {
    std::string filename;
    std::string mime_type;  // "main/sub"; without "/" it is sent as application/octet-stream
    std::string content;    // the file's bytes
};

struct EmailMessage {
    std::string sender_name;
    std::string sender_email;
    std::vector<std::string> recipients;
    std::string subject;
    std::string body;  // plain text, UTF-8
    std::vector<EmailAttachment> attachments;
    DateTime date;  // when it is sent, UTC
};

// Throws EmailError unless `address` is a plain ASCII address that SMTP can carry.
// `role` names it in the message ("recipient", "sender").
void check_email_address(const std::string& address, const std::string& role);

// The message as sent over SMTP (CRLF line ends): Date, a new random Message-ID at the
// sender's domain, From with the display name, To, Subject, then one UTF-8 text part,
// and with attachments a multipart/mixed body with the text first. Non-ASCII header
// texts are RFC 2047 encoded.
// Throws EmailError for a header text or file name holding CR or LF, an invalid address
// or an invalid MIME type.
std::string render_email_message(const EmailMessage& message);

}  // namespace teskar::api
