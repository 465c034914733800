/*
 * Turns an EmailMessage into the text that goes over SMTP. render_email_message first checks the
 * addresses and refuses line breaks in header texts and file names, so the helpers that fold and
 * encode headers can rely on single-line input; only attachment MIME types are checked later,
 * while their part is built. The header helpers are told how many columns the header name has used
 * and fold from there. The body text becomes quoted-printable and attachments become Base64 parts
 * between random boundaries.
 */
#include "app/services/email/email_message.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/platform/secure_random.hpp"
#include "app/schemas/email_syntax.hpp"
#include "app/text.hpp"

namespace teskar::api {
namespace {

constexpr std::string_view kCrlf = "\r\n";
// 39 bytes make an encoded word of 64 characters ("=?utf-8?b?" + 52 + "?="), so that
// a header name and the word fit on a 78-character line.
constexpr std::size_t kEncodedWordBytes = 39;
constexpr std::size_t kBase64LineBytes = 57;  // 76 characters a line
// The longest line quoted-printable allows, counting the "=" of a soft break.
constexpr std::size_t kQuotedPrintableLine = 76;
constexpr std::size_t kFoldWidth = 78;

std::string base64(std::string_view bytes) {
    // Four characters for every three bytes begun: 39 bytes give 52 characters, 40 give 56.
    // EVP_EncodeBlock also writes a closing NUL, which lands on the string's own terminator. The
    // length is passed as int, which is ample for the callers' pieces of at most 57 bytes.
    std::string encoded(4 * ((bytes.size() + 2) / 3), '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    encoded.resize(static_cast<std::size_t>(length));
    return encoded;
}

bool has_line_break(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// A line break inside a header value would end the header and start another one, so such text is
// rejected rather than repaired.
void refuse_line_breaks(std::string_view text, const std::string& what) {
    if (has_line_break(text)) throw EmailError(what + " must not contain line breaks.");
}

// Blank to "~" only: tabs, DEL and other control characters fail, and an empty text passes.
bool is_plain_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return c >= 0x20 && c < 0x7f; });
}

// Length of the longest prefix of at most `limit` bytes that ends on a UTF-8 boundary.
std::size_t utf8_prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back to the byte that
    // starts it. With limit 39 and a two-byte character at offsets 38 and 39, the prefix is 38
    // bytes long.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    // Zero must not be returned here, or the loop in encoded_words would never use up its text.
    return end > 0 ? end : limit;  // not UTF-8 at all: cut anywhere
}

// RFC 2047 encoded words, folded onto continuation lines.
std::string encoded_words(std::string_view text) {
    std::string words;
    while (!text.empty()) {
        // Each encoded word is decoded on its own, so a character must not be split between two of
        // them. Decoders drop the white space between neighbouring words, so the fold adds no
        // blank to the text.
        const std::size_t take = utf8_prefix(text, kEncodedWordBytes);
        if (!words.empty()) words += "\r\n ";
        words += "=?utf-8?b?" + base64(text.substr(0, take)) + "?=";
        text.remove_prefix(take);
    }
    return words;
}

// Plain ASCII folded before blanks so lines stay near 78 columns; `used` columns are
// taken by the header name.
std::string folded_ascii(std::string_view text, std::size_t used) {
    std::string folded;
    std::size_t column = used;
    while (!text.empty()) {
        // Searching from position 1 leaves the blank at the front of its word. A fold then goes
        // before that blank, which both marks the continuation line and restores the text exactly
        // when unfolded.
        const auto blank = text.find(' ', 1);
        const std::string_view word = text.substr(0, blank);
        // After "Subject: " (9 columns) and a 60-character word, a 13-character piece would reach
        // column 82, so it starts a new line. A first word without a leading blank cannot be
        // folded, and `column > 1` avoids leaving a line that holds just one blank.
        if (column + word.size() > kFoldWidth && word.front() == ' ' && column > 1) {
            folded += "\r\n";
            column = 0;
        }
        folded += word;
        column += word.size();
        text.remove_prefix(word.size());
    }
    return folded;
}

// An unstructured header text (Subject): plain ASCII as written, folded; anything that
// could be misread (non-ASCII, control characters, "=?", words too long to fold) encoded.
std::string header_text(std::string_view text, std::size_t used) {
    // A word offers no place to fold, so this bound keeps even an unfolded line below the 998
    // characters RFC 5322 allows.
    constexpr std::size_t kLongestWord = 900;
    bool foldable = is_plain_ascii(text) && text.find("=?") == std::string_view::npos;
    for (std::size_t start = 0; foldable && start < text.size();) {
        const auto blank = text.find(' ', start);
        const std::size_t end = blank == std::string_view::npos ? text.size() : blank;
        if (end - start > kLongestWord) foldable = false;
        start = end + 1;
    }
    return foldable ? folded_ascii(text, used) : encoded_words(text);
}

// Quotes and backslashes get a backslash, so a"b becomes "a\"b". Both callers pass plain ASCII
// only.
std::string quoted_string(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// `used`: the columns the header name takes on the first line.
std::string mailbox(const std::string& name, const std::string& address, std::size_t used) {
    if (name.empty()) return address;
    const std::string phrase = is_plain_ascii(name) && name.find("=?") == std::string::npos
                                   ? quoted_string(name)
                                   : encoded_words(name);
    // An encoded name may already span several lines; then only what follows its last CRLF counts,
    // and the 2 stands for that CRLF.
    const auto last_break = phrase.rfind("\r\n");
    const std::size_t column =
        last_break == std::string::npos ? used + phrase.size() : phrase.size() - last_break - 2;
    // The 3 covers " <" and ">". After "From: " and a 12-character quoted name the column is 18,
    // so an address of 57 characters still fits and one of 58 moves to the next line.
    const bool fold = column + 3 + address.size() > kFoldWidth;
    return phrase + (fold ? "\r\n <" : " <") + address + ">";
}

// Addresses joined with ", ", folded before a line would grow past the usual width.
std::string address_list(const std::vector<std::string>& addresses, std::size_t used) {
    std::string list;
    std::size_t column = used;
    for (const std::string& address : addresses) {
        if (!list.empty()) {
            list += ",";
            // The 2 is for the comma and blank. After "To: " and a 40-character address the column
            // is 44; another of 40 would reach 86, so it goes on a continuation line, which begins
            // with the blank added below.
            if (column + 2 + address.size() > kFoldWidth) {
                list += "\r\n";
                column = 0;
            }
            list += " ";
            column += 2;
        }
        list += address;
        column += address.size();
    }
    return list;
}

std::string quoted_printable(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string encoded;
    std::size_t start = 0;
    // `<=` lets a text that ends in a line feed run once more with an empty last line, so its
    // final line break is kept. LF and CRLF input both come out as CRLF.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        std::size_t column = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            const bool last = i + 1 == line.size();
            // A blank or tab at the end of a line could be stripped on the way, so it is written
            // as =20 or =09. An "=" becomes =3D, and a CR in the middle of a line becomes =0D.
            const bool literal =
                (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
            std::string piece = literal ? std::string(1, static_cast<char>(c))
                                        : std::string{'=', hex[c >> 4], hex[c & 15]};
            // Room for a soft break "=" unless this piece ends the line.
            const std::size_t room = last ? kQuotedPrintableLine : kQuotedPrintableLine - 1;
            // An escape is moved whole and never split. At column 74 a three-character escape
            // would end at 77, so a soft break goes first; the finished line is then 75 characters
            // with its "=".
            if (column + piece.size() > room) {
                encoded += "=\r\n";
                column = 0;
            }
            encoded += piece;
            column += piece.size();
        }
        if (end == text.size()) break;
        encoded += kCrlf;
        start = end + 1;
    }
    return encoded;
}

std::string base64_lines(std::string_view bytes) {
    std::string lines;
    // 57 is a multiple of 3, so padding can appear only on the last line and the lines decode as
    // one stream. The last line also ends in CRLF, so a boundary can follow directly.
    for (std::size_t at = 0; at < bytes.size(); at += kBase64LineBytes)
        lines += base64(bytes.substr(at, kBase64LineBytes)) + std::string(kCrlf);
    return lines;
}

// The excluded characters are the MIME separators. A second "/" or a parameter fails as well, so
// "text/csv; charset=utf-8" is refused by mime_type_of.
bool is_mime_token(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return c > 0x20 && c < 0x7f && std::strchr("()<>@,;:\\\"/[]?=", c) == nullptr;
    });
}

std::string mime_type_of(const EmailAttachment& attachment) {
    const std::string type = trim(attachment.mime_type);
    const auto slash = type.find('/');
    if (slash == std::string::npos) return "application/octet-stream";
    // The type is copied into a header as it stands, so this test is also what keeps line breaks
    // and extra parameters out of it.
    if (!is_mime_token(std::string_view(type).substr(0, slash)) ||
        !is_mime_token(std::string_view(type).substr(slash + 1)))
        throw EmailError("Attachment " + attachment.filename +
                         " has an invalid MIME type: " + attachment.mime_type);
    return type;
}

// `name="…"` for ASCII names, the RFC 2231 form `name*=utf-8''…` for others.
std::string file_name_parameter(const std::string& parameter, const std::string& filename) {
    if (is_plain_ascii(filename)) return parameter + "=" + quoted_string(filename);
    static const char* hex = "0123456789ABCDEF";
    std::string escaped;
    // Works on UTF-8 bytes, not characters: "é.pdf" becomes name*=utf-8''%C3%A9.pdf.
    for (unsigned char c : filename) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            std::strchr("!#$&+-.^_`|~", c) != nullptr)
            escaped += static_cast<char>(c);
        else
            escaped += std::string{'%', hex[c >> 4], hex[c & 15]};
    }
    return parameter + "*=utf-8''" + escaped;
}

std::string text_part_headers() {
    return "Content-Type: text/plain; charset=\"utf-8\"\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n";
}

std::string attachment_part(const EmailAttachment& attachment) {
    std::string part = "Content-Type: " + mime_type_of(attachment);
    std::string disposition = "Content-Disposition: attachment";
    // The name is given twice because some mail readers look at `name` and others at `filename`.
    // Each starts a folded line of its own; without a file name both are left out.
    if (!attachment.filename.empty()) {
        part += ";\r\n " + file_name_parameter("name", attachment.filename);
        disposition += ";\r\n " + file_name_parameter("filename", attachment.filename);
    }
    return part + "\r\nContent-Transfer-Encoding: base64\r\n" + disposition + "\r\n\r\n" +
           base64_lines(attachment.content);
}

// "Tue, 16 Dec 2025 15:11:17 +0000" (RFC 5322 section 3.3).
std::string date_header(const DateTime& moment) {
    using namespace std::chrono;
    // Fixed English names, since the header must not follow the process locale.
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const sys_time<microseconds> point{microseconds{moment.micros}};
    // Rounding down rather than towards zero keeps the time of day positive for moments before
    // 1970 too.
    const sys_days day = floor<days>(point);
    const year_month_day date{day};
    const hh_mm_ss time{floor<seconds>(point - day)};
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d +0000",
                  kDays[weekday{day}.c_encoding()], static_cast<unsigned>(date.day()),
                  kMonths[static_cast<unsigned>(date.month()) - 1], static_cast<int>(date.year()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

// Unique without any state: 128 random bits at the sender's domain.
std::string message_id(const std::string& sender_email) {
    // Expects an address that was already checked, so the last "@" is the one before the domain.
    return "<" + hex_encode(secure_random_bytes(16)) + "@" +
           sender_email.substr(sender_email.rfind('@') + 1) + ">";
}

}  // namespace

void check_email_address(const std::string& address, const std::string& role) {
    // Tested first, with a text that leaves the address out; the later messages quote it and so
    // stay on one line.
    if (has_line_break(address))
        throw EmailError("The " + role + " address must not contain line breaks.");
    if (!is_plain_ascii(address))
        throw EmailError("The " + role + " address " + address +
                         " is not a plain ASCII e-mail address.");
    if (auto error = schemas::email_syntax_error(address))
        throw EmailError("The " + role + " address " + address + " is not valid: " + *error);
}

std::string render_email_message(const EmailMessage& message) {
    refuse_line_breaks(message.subject, "The e-mail subject");
    refuse_line_breaks(message.sender_name, "The sender name");
    check_email_address(message.sender_email, "sender");
    for (const std::string& recipient : message.recipients)
        check_email_address(recipient, "recipient");
    for (const EmailAttachment& attachment : message.attachments)
        refuse_line_breaks(attachment.filename, "An attachment's file name");

    std::string rendered = "Date: " + date_header(message.date) + "\r\n";
    rendered += "Message-ID: " + message_id(message.sender_email) + "\r\n";
    // 6, 4 and 9 in these calls are the lengths of "From: ", "To: " and "Subject: "; a renamed
    // header needs its number changed too.
    rendered += "From: " + mailbox(message.sender_name, message.sender_email, 6) + "\r\n";
    rendered += "To: " + address_list(message.recipients, 4) + "\r\n";
    rendered += "Subject: " + header_text(message.subject, 9) + "\r\n";
    rendered += "MIME-Version: 1.0\r\n";
    // A body ending in a line feed already ends in CRLF once encoded, so a line break is added
    // only to others, including an empty body.
    const std::string text =
        quoted_printable(message.body) + (message.body.ends_with('\n') ? "" : "\r\n");
    if (message.attachments.empty()) return rendered + text_part_headers() + "\r\n" + text;

    // "=_" never occurs in quoted-printable or Base64 content.
    const std::string boundary = "=_" + hex_encode(secure_random_bytes(16));
    rendered += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    // The line break before a boundary belongs to the boundary: the text keeps its own.
    rendered += "--" + boundary + "\r\n" + text_part_headers() + "\r\n" +
                quoted_printable(message.body) + "\r\n";
    // Can still throw for a bad MIME type; the text built so far is then dropped and the caller
    // gets no partial message.
    for (const EmailAttachment& attachment : message.attachments)
        rendered += "--" + boundary + "\r\n" + attachment_part(attachment);
    // The two hyphens after the boundary mark the end of the last part.
    return rendered + "--" + boundary + "--\r\n";
}

}  // namespace teskar::api
