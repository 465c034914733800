#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/db/condition.hpp"
#include "app/db/session.hpp"
#include "app/models/report.hpp"
#include "app/models/user.hpp"

// Which reports a user may see, shared by every route of the report family.
namespace teskar::api::reports {

inline constexpr std::string_view kReportNotFound = "Report not found";
inline constexpr std::string_view kOutsideScope = "Report outside officer scope";

// Staff see the reports they submitted or are assigned; every other role sees all.
bool in_scope(const Report& report, const User& user);

// What narrows a query of reports to those `user` may see; nothing for every role but
// staff.
std::optional<db::Condition<Report>> scope_condition(const User& user);

// `query` narrowed to the reports `user` may see.
db::Query<Report>& apply_scope(db::Query<Report>& query, const User& user);

// The report `report_id` for `user`. Refuses: none with that id, not_found("Report not
// found"); outside the user's scope, forbidden("Report outside officer scope").
Report get_report(db::Session& session, std::string_view report_id, const User& user);

// Filters of the CSV export; an absent or empty value filters nothing.
struct ReportCsvFilters {
    std::optional<std::string> status{};
    std::optional<std::string> site{};
};

// The reports of the CSV export: `status` and `site` equal to the column exactly, the
// user's scope, newest submission first, no limit.
std::vector<Report> reports_for_csv(db::Session& session, const User& user,
                                    const ReportCsvFilters& filters);

}  // namespace teskar::api::reports
