/*
 * Builds the state that the import steps share and holds the checks they apply to ids and numbers.
 * start_run reads the stored keys and the highest log ids, which the steps later use to tell old
 * rows from those of this run. It therefore has to run before any step writes.
 */
#include "app/importer/run_state.hpp"

#include <cmath>
#include <limits>

#include "app/models/audit_event.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/end_of_shift.hpp"
#include "app/models/gps.hpp"
#include "app/models/report.hpp"
#include "app/models/roster.hpp"
#include "app/models/site.hpp"
#include "app/models/user.hpp"

namespace teskar::api::importer {
namespace {

constexpr std::size_t kMaxIdLength = 80;

template <class Row>
std::int64_t highest_id(db::Session& session) {
    // MAX over an empty table is NULL, which becomes 0 and so lies below the first generated id.
    return session
        .scalar<std::int64_t>("SELECT MAX(id) FROM " + db::quote_identifier(Row::table().name()))
        .value_or(0);
}

// Plain ASCII ranges keep the answer independent of the locale, and make the length limit in bytes
// equal to one in characters.
bool is_id_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

}  // namespace

RunState start_run(db::Session& session, const SourceData& data, std::ostream& warnings) {
    RunState state{.session = session,
                   .data = data,
                   .warnings = warnings,
                   .counts = {},
                   .users = RunKeys::load(session, &User::username),
                   .sites = RunKeys::load_folded(session, &Site::name),
                   .reports = RunKeys::load(session, &Report::report_id),
                   .dispatch_orders = RunKeys::load(session, &DispatchOrder::dispatch_id),
                   .posts = RunKeys::load(session, &Post::post_id),
                   .shifts = RunKeys::load(session, &Shift::shift_id),
                   .end_of_shift = RunKeys::load(session, &EndOfShift::shift_report_id),
                   .before = {},
                   .inserts = InsertBatches(session)};
    // Taken before the run adds rows; read later, these marks would include the run's own.
    state.before.audit_events = highest_id<AuditEvent>(session);
    state.before.email_deliveries = highest_id<EmailDelivery>(session);
    state.before.dispatch_email_deliveries = highest_id<DispatchEmailDelivery>(session);
    state.before.end_of_shift_email_deliveries = highest_id<EndOfShiftEmailDelivery>(session);
    state.before.gps_history = highest_id<GPSHistory>(session);
    state.before.report_photos = highest_id<ReportPhoto>(session);
    return state;
}

int whole_number(double value, const std::string& place, std::string_view column) {
    // Cutting the fraction before the range test lets 2147483647.9 pass as 2147483647, and turns
    // -2.7 into -2, not -3.
    const double whole = std::trunc(value);
    if (whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max())
        throw ImportError(place + ": the value for " + std::string(column) +
                          " is outside the range of whole numbers");
    return static_cast<int>(whole);
}

bool is_valid_id(std::string_view id) {
    if (id.empty() || id.size() > kMaxIdLength) return false;
    for (const char c : id)
        if (!is_id_character(c)) return false;
    return true;
}

std::optional<std::string> read_id(const SourceRow& row, std::string_view column,
                                   std::ostream* warnings) {
    std::string id = row.trimmed(column);
    // An empty id is passed over without a warning, even when a stream is given.
    if (id.empty()) return std::nullopt;
    if (is_valid_id(id)) return id;
    // A second pass over the same rows gives null here, so each bad id is reported once. Dumping
    // the id as JSON quotes and escapes it, which keeps a line break inside it from splitting the
    // warning.
    if (warnings)
        *warnings << row.place() << ": skipped, the " << column << " " << Json(id).dump()
                  << " is not 1 to 80 of A-Z a-z 0-9 . _ -" << std::endl;
    return std::nullopt;
}

}  // namespace teskar::api::importer
