/*
 * Decides whether an automatic e-mail goes out and turns the result into a status and an error
 * text. It also merges a record's own recipients with the configured ones.
 */
#include "app/services/email/delivery_attempt.hpp"

#include "app/text.hpp"

namespace teskar::api {
namespace {

constexpr std::size_t kErrorLength = 2000;

}  // namespace

DeliveryOutcome attempt_delivery(db::Session& session, const EmailSources& sources,
                                 const DeliveryAttempt& attempt) {
    // Checked before the recipients, so with delivery disabled and nobody to receive it, the
    // disabled text is the one recorded.
    if (!effective_email_settings(session, sources.settings).enabled)
        return {kDeliverySkipped, kDeliveryDisabled};
    if (attempt.recipients.empty()) return {kDeliverySkipped, attempt.no_recipients};
    try {
        // Built inside the try, so a failing attachment ends as Failed like a failing exchange,
        // and nothing is sent without it.
        const std::vector<EmailAttachment> attachments =
            attempt.attachments ? attempt.attachments() : std::vector<EmailAttachment>{};
        send_message(session, sources, attempt.recipients, attempt.subject, attempt.body,
                     attachments);
        return {kDeliverySent, ""};
    } catch (const std::exception& error) {
        return {kDeliveryFailed, utf8_prefix(error.what(), kErrorLength)};
    }
}

std::vector<std::string> merged_recipients(const Json& own,
                                           const std::vector<std::string>& configured) {
    std::vector<std::string> all;
    // Anything but an array adds no recipients, and entries that are not strings are skipped.
    if (own.is_array())
        for (const Json& item : own)
            if (item.is_string()) all.push_back(item.get<std::string>());
    all.insert(all.end(), configured.begin(), configured.end());
    return normalize_recipients(all);
}

}  // namespace teskar::api
