#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/db/session.hpp"
#include "app/db/table_rows.hpp"
#include "app/json.hpp"
#include "app/models/report.hpp"
#include "app/models/user.hpp"

// What the report family answers when it is read: the list and one report's detail.
namespace teskar::api::reports {

// Filters of the report list; an absent or empty value filters nothing.
struct ReportListFilters {
    std::optional<std::string> status{};       // equal to the column exactly
    std::optional<std::string> site{};         // equal to the column exactly
    std::optional<std::string> assigned_to{};  // equal to the column exactly
    // Trimmed, then found anywhere without regard to case in the id, site, location,
    // category, comments, people or actions; "%" and "_" inside are wildcards.
    std::optional<std::string> search{};
    std::int64_t limit = 100;
};

// The reports `user` may see that pass `filters`, newest submission first, at most
// `filters.limit`.
db::TableRows<Report> list_reports(db::Session& session, const User& user,
                                   const ReportListFilters& filters);

// The source of ReportDetailOut: the report, then its evidence, follow-ups, audit events
// and closed-report e-mail attempts, each newest first. Reads only.
Json report_detail(db::Session& session, const Report& report);

}  // namespace teskar::api::reports
