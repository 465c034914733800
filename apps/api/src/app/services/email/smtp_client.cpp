/*
 * Sends one message over SMTP with libcurl and turns a failed transfer into an EmailError with a
 * readable text. send_smtp configures the handle and lends one Exchange to three callbacks, which
 * run inside perform(). watch_protocol notes what the server answers, check_before_mail uses those
 * notes to stop a transfer that would go out without its login, and supply_message feeds the
 * message. Afterwards failure_text reads the same Exchange to explain the error code, so it must
 * outlive the transfer.
 */
#include "app/services/email/smtp_client.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "app/services/email/email_message.hpp"
#include "app/services/net/curl_easy.hpp"
#include "app/text.hpp"

namespace teskar::api {
namespace {

// What the transfer learns from the server while it runs.
struct Exchange {
    bool login_wanted = false;
    bool auth_offered = false;  // in the answer to the latest EHLO
    // Marks an abort as the work of check_before_mail, since libcurl's code says only that a
    // callback stopped the transfer.
    bool refused_without_auth = false;
    std::string last_reply;
    // A view into the caller's message, not a copy: the message must stay unchanged until
    // perform() returns.
    std::string_view unsent;  // the message bytes not yet handed to libcurl
};

bool offers_auth(std::string_view reply_line) {
    // "250-AUTH PLAIN LOGIN", "250 AUTH=LOGIN": the capability word after the code.
    if (reply_line.size() < 8 || !reply_line.starts_with("250")) return false;
    // Five characters are compared so that a longer word starting with AUTH doesn't match:
    // "250-AUTH PLAIN" gives "auth ". A bare "250-AUTH" passes the length test but gives only four
    // characters, so it counts as no offer.
    const std::string word = to_lower(reply_line.substr(4, 5));
    return word == "auth " || word == "auth=";
}

// One chunk may hold several lines. "250-SIZE 1000", then "250 AUTH PLAIN" sets auth_offered at
// the second line and leaves that line in last_reply. Text after the last newline is read as a
// line too.
void read_server_lines(Exchange& exchange, std::string_view data) {
    while (!data.empty()) {
        const auto end = data.find('\n');
        const std::string line = trim(data.substr(0, end));
        if (!line.empty()) {
            exchange.last_reply = line;
            if (offers_auth(line)) exchange.auth_offered = true;
        }
        if (end == std::string_view::npos) break;
        data.remove_prefix(end + 1);
    }
}

// `data` has a length but no terminator, hence the view. libcurl requires 0 as the result.
int watch_protocol(CURL*, curl_infotype type, char* data, size_t size, void* target) {
    auto& exchange = *static_cast<Exchange*>(target);
    const std::string_view text(data, size);
    // A new EHLO (again after STARTTLS) replaces what the server offered before.
    if (type == CURLINFO_HEADER_OUT && text.starts_with("EHLO")) exchange.auth_offered = false;
    if (type == CURLINFO_HEADER_IN) read_server_lines(exchange, text);
    return 0;
}

// libcurl skips AUTH silently when the server offers none; refuse to send instead.
int check_before_mail(void* target, char*, char*, int, int) {
    auto& exchange = *static_cast<Exchange*>(target);
    if (exchange.login_wanted && !exchange.auth_offered) {
        exchange.refused_without_auth = true;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

// Hands out the next piece: a 40,000-byte message and a 16,384-byte buffer give 16,384, 16,384 and
// 7,232 bytes. After that it returns 0, which libcurl takes as the end of the upload.
size_t supply_message(char* buffer, size_t size, size_t count, void* target) {
    auto& exchange = *static_cast<Exchange*>(target);
    const std::size_t taken = std::min(size * count, exchange.unsent.size());
    std::memcpy(buffer, exchange.unsent.data(), taken);
    exchange.unsent.remove_prefix(taken);
    return taken;
}

// EHLO names this machine, as the URL's path.
std::string url_for(const CurlEasy& curl, const SmtpServer& server) {
    // One byte is held back from gethostname, so a name cut short still ends in a zero.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) std::strcpy(name, "localhost");
    // Length 0 lets libcurl measure the name itself. The result is libcurl's memory and goes back
    // through curl_free, which accepts null.
    char* escaped = curl_easy_escape(curl.get(), name, 0);
    const std::string domain = escaped ? escaped : "localhost";
    curl_free(escaped);
    // An IPv6 address needs brackets to keep its colons apart from the port: "::1" and 587 become
    // "[::1]:587".
    const std::string host =
        server.host.find(':') != std::string::npos ? "[" + server.host + "]" : server.host;
    // "smtps" speaks TLS from the first byte. The other two modes share "smtp" and differ only in
    // CURLOPT_USE_SSL.
    const char* scheme = server.security == SmtpSecurity::ImplicitTls ? "smtps" : "smtp";
    return std::string(scheme) + "://" + host + ":" + std::to_string(server.port) + "/" + domain;
}

std::string failure_text(const CurlEasy& curl, CURLcode code, const Exchange& exchange) {
    // libcurl refuses a login itself when AUTH names no mechanism it knows.
    if (exchange.refused_without_auth ||
        (code == CURLE_LOGIN_DENIED && exchange.login_wanted && !exchange.auth_offered))
        return "The SMTP server does not offer authentication, but an SMTP user name is "
               "configured; nothing was sent.";
    if (code == CURLE_USE_SSL_FAILED)
        return "The SMTP server does not offer STARTTLS; nothing was sent.";
    std::string text = curl.error_text(code);
    // The reply is added only for these codes. With others, such as a failed connection, there may
    // be no reply, or one from an earlier step that went well.
    if (!exchange.last_reply.empty() &&
        (code == CURLE_LOGIN_DENIED || code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR ||
         code == CURLE_WEIRD_SERVER_REPLY || code == CURLE_QUOTE_ERROR))
        text += " (server reply: " + exchange.last_reply + ")";
    return text;
}

}  // namespace

void send_smtp(const SmtpServer& server, const std::string& sender,
               const std::vector<std::string>& recipients, const std::string& message) {
    CurlEasy curl;
    Exchange exchange;
    exchange.login_wanted = !server.username.empty();
    exchange.unsent = message;

    const std::string url = url_for(curl, server);
    curl.set(CURLOPT_URL, url.c_str());
    curl.set(CURLOPT_PROXY, "");  // mail never goes through a web proxy
    curl.verify_tls_peer();
    // CURLUSESSL_ALL makes the transfer fail when TLS can't be had; a weaker level would go on in
    // plain text.
    curl.set(CURLOPT_USE_SSL,
             static_cast<long>(server.security == SmtpSecurity::None ? CURLUSESSL_NONE
                                                                     : CURLUSESSL_ALL));
    if (exchange.login_wanted) {
        curl.set(CURLOPT_USERNAME, server.username.c_str());
        curl.set(CURLOPT_PASSWORD, server.password.c_str());
    }

    const std::string envelope_sender = "<" + sender + ">";
    curl.set(CURLOPT_MAIL_FROM, envelope_sender.c_str());
    std::vector<std::string> envelope_recipients;
    for (const std::string& recipient : recipients)
        envelope_recipients.push_back("<" + recipient + ">");
    // libcurl keeps the pointer to this list without copying it, so the list must live until
    // perform() returns.
    const CurlList recipient_list(envelope_recipients);
    curl.set(CURLOPT_MAIL_RCPT, recipient_list.get());

    curl.set(CURLOPT_UPLOAD, 1L);
    curl.set(CURLOPT_READFUNCTION, supply_message);
    curl.set(CURLOPT_READDATA, &exchange);
    curl.set(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));

    const long seconds = static_cast<long>(server.timeout.count());
    curl.set(CURLOPT_CONNECTTIMEOUT, seconds);
    curl.set(CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
    // Less than 1 byte a second for `seconds` ends the transfer. These limits catch a stalled
    // server, while a large message on a slow line may take longer in total.
    curl.set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl.set(CURLOPT_LOW_SPEED_TIME, seconds);

    // Only the server's lines are looked at; what is sent (the login) is never kept.
    curl.set(CURLOPT_VERBOSE, 1L);
    // libcurl calls this function only with CURLOPT_VERBOSE on. Without it auth_offered would stay
    // false and check_before_mail would refuse each transfer with a login.
    curl.set(CURLOPT_DEBUGFUNCTION, watch_protocol);
    curl.set(CURLOPT_DEBUGDATA, &exchange);
    curl.set(CURLOPT_PREREQFUNCTION, check_before_mail);
    curl.set(CURLOPT_PREREQDATA, &exchange);

    const CURLcode code = curl.perform();
    if (code != CURLE_OK) throw EmailError(failure_text(curl, code, exchange));
}

}  // namespace teskar::api
