#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/db/session.hpp"
#include "app/db/table_rows.hpp"
#include "app/models/audit_event.hpp"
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

// A report with its evidence, follow-ups, audit events and closed-report e-mail
// attempts, each newest first: what ReportDetailOut answers.
struct ReportDetail {
    Report report;
    std::vector<ReportPhoto> evidence;
    std::vector<ReportFollowUp> follow_ups;
    std::vector<AuditEvent> audit;
    std::vector<EmailDelivery> email_deliveries;
};

// Reads only.
ReportDetail report_detail(db::Session& session, const Report& report);

}  // namespace teskar::api::reports
