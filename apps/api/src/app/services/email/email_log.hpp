#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/db/session.hpp"
#include "app/db/table_rows.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/end_of_shift.hpp"
#include "app/models/report.hpp"

namespace teskar::api {

// The report, dispatch and end-of-shift e-mail deliveries of the log, as read.
struct EmailLog {
    enum class Kind { Report, Dispatch, EndOfShift };
    struct Entry {
        Kind kind;
        std::size_t row;  // in the rows of its kind
    };
    db::TableRows<EmailDelivery> reports;
    db::TableRows<DispatchEmailDelivery> dispatch;
    db::TableRows<EndOfShiftEmailDelivery> end_of_shift;
    std::vector<Entry> entries;  // newest first
};

// One list of the deliveries of all three kinds, newest first, at most `limit`.
// `record_type` "report", "dispatch" or "end-of-shift" keeps one kind; absent keeps all;
// anything else none.
EmailLog email_log(db::Session& session, const std::optional<std::string>& record_type,
                   std::size_t limit);

// The GenericEmailLogOut list of the log: each delivery's columns with `record_type`,
// `record_id` (its record column) and the lists that are not lists as empty ones.
std::string email_log_text(const EmailLog& log);

}  // namespace teskar::api
