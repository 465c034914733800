#include "app/services/email/email_log.hpp"

#include <algorithm>
#include <vector>

#include "app/db/query.hpp"
#include "app/db/row_json.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/end_of_shift.hpp"
#include "app/models/report.hpp"
#include "app/schemas/email.hpp"

namespace teskar::api {
namespace {

struct LogEntry {
    DateTime created_at;
    Json source;
};

Json list_or_empty(const Json& value) { return value.is_array() ? value : Json::array(); }

// The newest `limit` rows of one delivery table; `record_id` names its record column.
template <class Row, class Id>
void collect(db::Session& session, const char* record_type, Id Row::*record_id, std::size_t limit,
             std::vector<LogEntry>& entries) {
    const auto rows = session.query<Row>()
                          .order_by(&Row::created_at, db::Order::Desc)
                          .order_by(&Row::id, db::Order::Desc)
                          .limit(static_cast<std::int64_t>(limit))
                          .all();
    for (const Row& row : rows) {
        Json source = db::row_to_json(row);
        source["record_type"] = record_type;
        source["record_id"] = row.*record_id;
        source["recipients"] = list_or_empty(source["recipients"]);
        source["attachment_names"] = list_or_empty(source.value("attachment_names", Json()));
        entries.push_back({row.created_at, std::move(source)});
    }
}

}  // namespace

Json email_log(db::Session& session, const std::optional<std::string>& record_type,
               std::size_t limit) {
    const auto included = [&](const char* kind) { return !record_type || *record_type == kind; };
    std::vector<LogEntry> entries;
    if (included("report")) collect(session, "report", &EmailDelivery::report_id, limit, entries);
    if (included("dispatch"))
        collect(session, "dispatch", &DispatchEmailDelivery::dispatch_id, limit, entries);
    if (included("end-of-shift"))
        collect(session, "end-of-shift", &EndOfShiftEmailDelivery::shift_report_id, limit, entries);
    std::stable_sort(entries.begin(), entries.end(), [](const LogEntry& a, const LogEntry& b) {
        return a.created_at > b.created_at;
    });
    Json answer = Json::array();
    for (std::size_t i = 0; i < entries.size() && i < limit; ++i)
        answer.push_back(std::move(entries[i].source));
    return answer;
}

}  // namespace teskar::api
