/*
 * Applies one visibility rule in two forms that have to agree: in_scope tests a report already
 * loaded, and scope_condition puts the same test into a query. Single lookups load the row and
 * then check it, while lists leave the filtering to the database, so a change to the staff rule
 * belongs in both.
 */
#include "app/services/reports/report_access.hpp"

#include "app/db/condition.hpp"
#include "app/errors.hpp"
#include "app/security/roles.hpp"

namespace teskar::api::reports {

bool in_scope(const Report& report, const User& user) {
    return user.role != roles::kStaff || report.submitted_by == user.username ||
           report.assigned_to == user.username;
}

std::optional<db::Condition<Report>> scope_condition(const User& user) {
    if (user.role != roles::kStaff) return std::nullopt;
    return db::eq(&Report::submitted_by, user.username) ||
           db::eq(&Report::assigned_to, user.username);
}

db::Query<Report>& apply_scope(db::Query<Report>& query, const User& user) {
    if (const auto scope = scope_condition(user)) query.where(*scope);
    return query;
}

Report get_report(db::Session& session, std::string_view report_id, const User& user) {
    std::optional<Report> report = session.get<Report>(std::string(report_id));
    if (!report) throw not_found(std::string(kReportNotFound));
    if (!in_scope(*report, user)) throw forbidden(std::string(kOutsideScope));
    return std::move(*report);
}

std::vector<Report> reports_for_csv(db::Session& session, const User& user,
                                    const ReportCsvFilters& filters) {
    db::Query<Report> query = session.query<Report>();
    if (filters.status && !filters.status->empty())
        query.where(db::eq(&Report::status, *filters.status));
    if (filters.site && !filters.site->empty()) query.where(db::eq(&Report::site, *filters.site));
    // Reports submitted at the same moment are ordered by report_id, so rows with equal times keep
    // the same order from one export to the next.
    apply_scope(query, user)
        .order_by(&Report::submitted_at, db::Order::Desc)
        .order_by(&Report::report_id, db::Order::Desc);
    return query.all();
}

}  // namespace teskar::api::reports
