#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/db/session.hpp"
#include "app/services/email/email_admin_service.hpp"
#include "app/services/email/email_message.hpp"

// One attempt of an automatic e-mail whose outcome a delivery record keeps: completed
// dispatch orders, closed reports and end-of-shift summaries share this life.
namespace teskar::api {

// The delivery statuses; "Pending" only while the attempt runs.
inline constexpr const char* kDeliveryPending = "Pending";
inline constexpr const char* kDeliverySkipped = "Skipped";
inline constexpr const char* kDeliverySent = "Sent";
inline constexpr const char* kDeliveryFailed = "Failed";

inline constexpr const char* kDeliveryDisabled = "Automatic SMTP delivery is disabled.";

// What to send: the merged recipients, subject and body; `attachments` runs only when
// the message goes out (it may be slow or fail, which fails the attempt).
struct DeliveryAttempt {
    std::vector<std::string> recipients;
    std::string subject;
    std::string body;
    std::string no_recipients;  // the Skipped text when `recipients` is empty
    std::function<std::vector<EmailAttachment>()> attachments = {};
};

struct DeliveryOutcome {
    std::string status;
    std::string error;
};

// "Skipped" when delivery is disabled or nobody is to receive it, else the message
// through send_message: "Sent", or "Failed" with the first 2000 characters of the
// error's text. Never throws for the mail or the attachments. Commits `session` before
// the exchange, as send_message does.
DeliveryOutcome attempt_delivery(db::Session& session, const EmailSources& sources,
                                 const DeliveryAttempt& attempt);

// One delivery record's whole attempt: `record` (a delivery row with `id`, `recipients`,
// `subject`, `status` and `error`) is stored "Pending" and committed, the attempt runs
// with only a read transaction open (no write lock during a PDF build or the exchange),
// then the outcome is stored with what `also_store` writes and committed. Answers the
// stored record.
template <class Delivery>
Delivery record_attempt(db::Session& session, const EmailSources& sources, Delivery record,
                        const DeliveryAttempt& attempt,
                        const std::function<void(const DeliveryOutcome&)>& also_store = {}) {
    session.switch_mode(db::TransactionMode::Write);
    record.recipients = attempt.recipients;
    record.subject = attempt.subject;
    session.add(record);
    session.commit();
    session.switch_mode(db::TransactionMode::Read);
    const DeliveryOutcome outcome = attempt_delivery(session, sources, attempt);
    session.switch_mode(db::TransactionMode::Write);
    record.status = outcome.status;
    record.error = outcome.error;
    session.update_columns(record, &Delivery::status, &Delivery::error);
    if (also_store) also_store(outcome);
    session.commit();
    return session.get<Delivery>(record.id).value_or(record);
}

// The record's recipients, then the configured list, through normalize_recipients.
std::vector<std::string> merged_recipients(const Json& own,
                                           const std::vector<std::string>& configured);

}  // namespace teskar::api
