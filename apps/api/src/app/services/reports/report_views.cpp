#include "app/services/reports/report_views.hpp"

#include "app/db/query.hpp"
#include "app/db/row_json.hpp"
#include "app/services/audit.hpp"
#include "app/services/reports/report_access.hpp"
#include "app/text.hpp"

namespace teskar::api::reports {
namespace {

bool given(const std::optional<std::string>& value) { return value && !value->empty(); }

// Any of the seven searched columns matches `pattern`.
db::Condition<Report> search_condition(const std::string& pattern) {
    return db::like_without_case(&Report::report_id, pattern) ||
           db::like_without_case(&Report::site, pattern) ||
           db::like_without_case(&Report::location_area, pattern) ||
           db::like_without_case(&Report::category, pattern) ||
           db::like_without_case(&Report::comments, pattern) ||
           db::like_without_case(&Report::people_involved, pattern) ||
           db::like_without_case(&Report::actions_taken, pattern);
}

}  // namespace

db::TableRows<Report> list_reports(db::Session& session, const User& user,
                                   const ReportListFilters& filters) {
    db::Query<Report> query = session.query<Report>();
    if (given(filters.status)) query.where(db::eq(&Report::status, *filters.status));
    if (given(filters.site)) query.where(db::eq(&Report::site, *filters.site));
    if (given(filters.assigned_to)) query.where(db::eq(&Report::assigned_to, *filters.assigned_to));
    if (given(filters.search)) {
        const std::string text = trim(*filters.search);
        if (!text.empty()) query.where(search_condition("%" + text + "%"));
    }
    apply_scope(query, user)
        .order_by(&Report::submitted_at, db::Order::Desc)
        .order_by(&Report::report_id, db::Order::Desc)
        .limit(filters.limit);
    return query.rows();
}

Json report_detail(db::Session& session, const Report& report) {
    const auto evidence = session.query<ReportPhoto>()
                              .where(db::eq(&ReportPhoto::report_id, report.report_id))
                              .order_by(&ReportPhoto::uploaded_at, db::Order::Desc)
                              .order_by(&ReportPhoto::id, db::Order::Desc)
                              .all();
    const auto follow_ups = session.query<ReportFollowUp>()
                                .where(db::eq(&ReportFollowUp::report_id, report.report_id))
                                .order_by(&ReportFollowUp::created_at, db::Order::Desc)
                                .order_by(&ReportFollowUp::id, db::Order::Desc)
                                .all();
    const auto deliveries = session.query<EmailDelivery>()
                                .where(db::eq(&EmailDelivery::report_id, report.report_id))
                                .order_by(&EmailDelivery::created_at, db::Order::Desc)
                                .order_by(&EmailDelivery::id, db::Order::Desc)
                                .all();
    return Json{
        {"report", db::row_to_json(report)},
        {"evidence", db::rows_to_json(evidence)},
        {"follow_ups", db::rows_to_json(follow_ups)},
        {"audit", db::rows_to_json(audit_trail(session, audit_entity::kReport, report.report_id,
                                               AuditOrder::NewestFirst))},
        {"email_deliveries", db::rows_to_json(deliveries)},
    };
}

}  // namespace teskar::api::reports
