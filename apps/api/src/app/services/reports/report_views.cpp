/*
 * Answers the two reads of reports. list_reports turns the filters and the user's scope into
 * conditions, all of which a row must pass, and hands them to the plain newest-first query or to
 * the text search. report_detail starts from a report already loaded and gathers the rows that
 * carry its id.
 */
#include "app/services/reports/report_views.hpp"

#include "app/db/query.hpp"
#include "app/services/audit.hpp"
#include "app/services/reports/report_access.hpp"
#include "app/services/reports/report_search.hpp"
#include "app/text.hpp"

namespace teskar::api::reports {
namespace {

// An empty string counts as absent, so a blank status asks for every status and not for rows whose
// status is empty.
bool given(const std::optional<std::string>& value) { return value && !value->empty(); }

}  // namespace

db::TableRows<Report> list_reports(db::Session& session, const User& user,
                                   const ReportListFilters& filters) {
    std::vector<db::Condition<Report>> conditions;
    if (given(filters.status)) conditions.push_back(db::eq(&Report::status, *filters.status));
    if (given(filters.site)) conditions.push_back(db::eq(&Report::site, *filters.site));
    if (given(filters.assigned_to))
        conditions.push_back(db::eq(&Report::assigned_to, *filters.assigned_to));
    // The scope joins the same list as the filters, so it is applied in the query before the
    // limit: the limit counts only rows the user may see. Without a condition the list is not
    // narrowed.
    if (auto scope = scope_condition(user)) conditions.push_back(std::move(*scope));
    // Blanks around the text are dropped here because the search expects it trimmed and not empty:
    // "  gate " searches for "gate", and "   " lists as if no search was given.
    const std::string text = filters.search ? trim(*filters.search) : "";
    if (text.empty()) return newest_reports(session, conditions, filters.limit);
    return search_reports(session, std::move(conditions), text, filters.limit);
}

// Takes no user and checks no access, so the caller must settle scope before calling. In the
// queries below the id breaks ties between equal times, which keeps the order the same from one
// read to the next.
ReportDetail report_detail(db::Session& session, const Report& report) {
    return {
        .report = report,
        .evidence = session.query<ReportPhoto>()
                        .where(db::eq(&ReportPhoto::report_id, report.report_id))
                        .order_by(&ReportPhoto::uploaded_at, db::Order::Desc)
                        .order_by(&ReportPhoto::id, db::Order::Desc)
                        .all(),
        .follow_ups = session.query<ReportFollowUp>()
                          .where(db::eq(&ReportFollowUp::report_id, report.report_id))
                          .order_by(&ReportFollowUp::created_at, db::Order::Desc)
                          .order_by(&ReportFollowUp::id, db::Order::Desc)
                          .all(),
        .audit =
            audit_trail(session, audit_entity::kReport, report.report_id, AuditOrder::NewestFirst),
        .email_deliveries = session.query<EmailDelivery>()
                                .where(db::eq(&EmailDelivery::report_id, report.report_id))
                                .order_by(&EmailDelivery::created_at, db::Order::Desc)
                                .order_by(&EmailDelivery::id, db::Order::Desc)
                                .all(),
    };
}

}  // namespace teskar::api::reports
