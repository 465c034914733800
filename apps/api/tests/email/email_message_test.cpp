/*
 * Checks render_email_message(), which turns an EmailMessage into the complete text of a mail:
 * header lines, a blank line, then the body, with CRLF line ends. Each test starts from
 * valid_message(), changes the fields it is about and inspects either the rendered string or the
 * EmailError thrown. Together they fix which input is refused, how header texts are quoted,
 * encoded and folded, how the body ends, and that Date comes first while Message-ID differs from
 * one rendering to the next.
 */
#include "app/services/email/email_message.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

namespace teskar::api {
namespace {

// Has to render without an error as it stands, so that a refusal in a test can only come from the
// field that test changed.
EmailMessage valid_message() {
    return {"Night Desk", "ops@teskar.example", {"lead@x.org"}, "Subject", "Body", {}, {}};
}

TEST(EmailMessage, HeaderInjectionAndBadAddressesAreRefused) {
    struct Case {
        std::function<void(EmailMessage&)> change;
        std::string error;
    };
    // Each case spoils one field and expects the full error text. The lone \r in a subject and the
    // lone \n after the sender address show that either character is refused by itself, not just
    // the CRLF pair.
    const std::vector<Case> cases = {
        {[](EmailMessage& m) { m.subject = "Hi\nBcc: all@x.org"; },
         "The e-mail subject must not contain line breaks."},
        {[](EmailMessage& m) { m.subject = "Hi\r"; },
         "The e-mail subject must not contain line breaks."},
        {[](EmailMessage& m) { m.sender_name = "Desk\r\nBcc: all@x.org"; },
         "The sender name must not contain line breaks."},
        {[](EmailMessage& m) { m.recipients.push_back("lead@x.org\r\nRCPT TO:<all@x.org>"); },
         "The recipient address must not contain line breaks."},
        {[](EmailMessage& m) { m.sender_email = "ops@teskar.example\n"; },
         "The sender address must not contain line breaks."},
        {[](EmailMessage& m) { m.recipients = {"Lead <lead@x.org>"}; },
         "The recipient address Lead <lead@x.org> is not valid: The part before the @-sign "
         "contains invalid characters."},
        {[](EmailMessage& m) { m.recipients = {"jürgen@x.org"}; },
         "The recipient address jürgen@x.org is not a plain ASCII e-mail address."},
        {[](EmailMessage& m) {
             m.attachments = {{"a.pdf\r\nX-Evil: 1", "application/pdf", "x"}};
         },
         "An attachment's file name must not contain line breaks."},
        {[](EmailMessage& m) {
             m.attachments = {{"a.pdf", "application/pdf\r\nX-Evil: 1", "x"}};
         },
         "Attachment a.pdf has an invalid MIME type: application/pdf\r\nX-Evil: 1"},
        {[](EmailMessage& m) {
             // A MIME type is refused for a parameter too, even where no line break is involved.
             m.attachments = {{"a.txt", "text/plain; charset=x", "x"}};
         },
         "Attachment a.txt has an invalid MIME type: text/plain; charset=x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EmailMessage message = valid_message();
        c.change(message);
        try {
            render_email_message(message);
            // Reached only if nothing was thrown. An exception of another type is not caught here
            // and fails the test.
            ADD_FAILURE() << "rendered";
        } catch (const EmailError& error) {
            EXPECT_EQ(error.what(), c.error);
        }
    }
}

TEST(EmailMessage, AsciiHeaderTextsAreEncodedOnlyWhenTheyCouldBeMisread) {
    struct Case {
        std::string subject;
        std::string name;
        std::string subject_line;
        std::string from_line;
    };
    // The dots in the first name are not allowed in a bare display name, so it is quoted. The
    // second subject is plain ASCII but already looks like an encoded word, which a mail reader
    // would decode; it is therefore encoded as a whole. Quotes and backslashes in a name get a
    // backslash each.
    const std::vector<Case> cases = {
        {"Plain words", "Y.M.I.R. FOLM", "Subject: Plain words\r\n",
         "From: \"Y.M.I.R. FOLM\" <ops@teskar.example>\r\n"},
        {"=?utf-8?b?SGk=?=", "Say \"hi\" \\", "Subject: =?utf-8?b?PT91dGYtOD9iP1NHaz0/PQ==?=\r\n",
         "From: \"Say \\\"hi\\\" \\\\\" <ops@teskar.example>\r\n"},
    };
    for (const Case& c : cases) {
        EmailMessage message = valid_message();
        message.subject = c.subject;
        message.sender_name = c.name;
        const std::string rendered = render_email_message(message);
        EXPECT_NE(rendered.find(c.subject_line), std::string::npos) << rendered;
        EXPECT_NE(rendered.find(c.from_line), std::string::npos) << rendered;
    }
}

TEST(EmailMessage, LongAsciiSubjectIsFoldedAtBlanks) {
    std::string subject;
    for (int i = 0; i < 30; ++i) subject += "word" + std::to_string(i) + " ";
    // The subject is now 10 * 6 + 20 * 7 + 3 = 203 characters, 212 with the header name, and ends
    // without a blank.
    subject += "end";
    EmailMessage message = valid_message();
    message.subject = subject;
    const std::string rendered = render_email_message(message);
    const auto start = rendered.find("Subject: ");
    const auto end = rendered.find("\r\nMIME-Version:");
    // substr() would throw if the header were not found.
    ASSERT_NE(start, std::string::npos);
    std::string header = rendered.substr(start, end - start);
    std::size_t lines = 0;
    // Measures each line without its CRLF. The last line has no CRLF, so at becomes npos there and
    // the loop ends after counting it.
    for (std::size_t at = 0; at != std::string::npos; ++lines) {
        const auto next = header.find("\r\n", at);
        EXPECT_LE((next == std::string::npos ? header.size() : next) - at, 78u);
        at = next == std::string::npos ? next : next + 2;
    }
    // At 78 characters a line, 212 characters need at least three lines.
    EXPECT_GT(lines, 2u);
    // Unfolding gives the subject back.
    for (auto fold = header.find("\r\n"); fold != std::string::npos; fold = header.find("\r\n"))
        header.erase(fold, 2);
    // Only the line breaks were removed, so this holds only if each fold kept the blank it was
    // made at.
    EXPECT_EQ(header, "Subject: " + subject);
}

TEST(EmailMessage, TheBodyEndsWithExactlyOneLineBreak) {
    const std::pair<const char*, const char*> cases[] = {
        {"Body", "Body\r\n"},
        {"Body\n", "Body\r\n"},
        {"Two\nlines\n", "Two\r\nlines\r\n"},
        {"Gap\n\n", "Gap\r\n\r\n"},  // a blank last line the writer meant
    };
    for (const auto& [body, ending] : cases) {
        EmailMessage message = valid_message();
        message.body = body;
        const std::string rendered = render_email_message(message);
        // The first blank line ends the headers. With no attachments, everything after it is the
        // body.
        const std::string text = rendered.substr(rendered.find("\r\n\r\n") + 4);
        EXPECT_EQ(text, ending) << body;
    }
}

// RFC 5322 requires the origination date; mail servers refuse or mark messages without
// a Date, and a Message-ID lets replies and duplicates be told apart.
TEST(EmailMessage, CarriesTheDateOfSendingAndAFreshMessageId) {
    // The fraction .999 is cut off, not rounded up to second 10. The other moments are a leap day
    // and the last second of a year.
    const std::vector<std::pair<const char*, const char*>> dates = {
        {"2025-03-14T16:05:09.999Z", "Date: Fri, 14 Mar 2025 16:05:09 +0000\r\n"},
        {"2024-02-29T00:00:00Z", "Date: Thu, 29 Feb 2024 00:00:00 +0000\r\n"},
        {"2026-12-31T23:59:59Z", "Date: Thu, 31 Dec 2026 23:59:59 +0000\r\n"},
    };
    for (const auto& [moment, line] : dates) {
        EmailMessage message = valid_message();
        message.date = *parse_datetime(moment);
        const std::string rendered = render_email_message(message);
        EXPECT_TRUE(rendered.starts_with(line)) << rendered.substr(0, 120);
    }

    const std::regex message_id("\r\nMessage-ID: (<[0-9a-f]{32}@teskar\\.example>)\r\n");
    std::smatch first, second;
    // The matches point into these strings, so both must be named variables that live until the
    // ids are compared.
    const std::string one = render_email_message(valid_message());
    const std::string two = render_email_message(valid_message());
    ASSERT_TRUE(std::regex_search(one, first, message_id)) << one.substr(0, 200);
    ASSERT_TRUE(std::regex_search(two, second, message_id)) << two.substr(0, 200);
    EXPECT_NE(first[1].str(), second[1].str());
}

}  // namespace
}  // namespace teskar::api
