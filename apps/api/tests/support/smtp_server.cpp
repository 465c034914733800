/*
 * Starts a Python mail script and reads back what it recorded. The constructor turns its
 * parameters into command-line arguments, among them the record_ folder, where the script leaves
 * one JSON file per message and a command log. messages() and commands() read that folder anew on
 * each call, so they show what has been recorded so far.
 */
#include "support/smtp_server.hpp"

#include <openssl/evp.h>

#include <fstream>

namespace teskar::test {

std::string base64_decode(const std::string& text) {
    std::string bytes(3 * text.size() / 4 + 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0) throw std::runtime_error("not Base64");
    // Each four characters count as three bytes, so "TQ==" gives 3, and its two '=' signs take
    // that down to 1.
    std::size_t size = static_cast<std::size_t>(length);
    // EVP_DecodeBlock counts padding as zero bytes.
    for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) --size;
    bytes.resize(size);
    return bytes;
}

TestSmtpServer::TestSmtpServer(SmtpMode mode, const std::string& login,
                               const TestCertificate& certificate, double stall_seconds) {
    std::vector<std::string> arguments = {"--record", record_.path().string(), "--mode"};
    arguments.push_back(mode == SmtpMode::Plain      ? "plain"
                        : mode == SmtpMode::StartTls ? "starttls"
                                                     : "implicit");
    if (mode != SmtpMode::Plain) {
        arguments.insert(arguments.end(), {"--cert", certificate.certificate_file.string(), "--key",
                                           certificate.key_file.string()});
    }
    if (!login.empty()) arguments.insert(arguments.end(), {"--login", login});
    if (stall_seconds > 0)
        arguments.insert(arguments.end(), {"--stall", std::to_string(stall_seconds)});
    server_.emplace("smtp_server.py", arguments);
}

std::vector<ReceivedMail> TestSmtpServer::messages() const {
    std::vector<ReceivedMail> mails;
    // Files are numbered from 1 and the first missing number ends the list, so a gap would hide
    // later messages.
    for (int n = 1;; ++n) {
        const auto file = record_ / ("message-" + std::to_string(n) + ".json");
        if (!std::filesystem::exists(file)) break;
        const api::Json record = api::Json::parse(read_file(file));
        mails.push_back({record["mail_from"], record["rcpt_tos"], record["tls"], record["login"],
                         base64_decode(record["content"]), record["parsed"]});
    }
    return mails;
}

std::vector<std::string> TestSmtpServer::commands() const {
    std::vector<std::string> lines;
    // With no log file yet, the stream fails to open and the list stays empty.
    std::ifstream log(record_ / "commands.log");
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
}

}  // namespace teskar::test
