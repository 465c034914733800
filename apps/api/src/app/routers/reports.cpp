#include "app/http/route_context.hpp"
#include "app/routers/routers.hpp"
#include "app/services/reports/report_export_files.hpp"
#include "app/services/storage.hpp"
#include "app/settings.hpp"

namespace teskar::api::routers {
namespace {

using http::Access;
using http::Method;
using http::RouteContext;
using http::Transaction;

http::Reply download(const reports::ExportFile& file) {
    return http::Reply{200,
                       file.content_type,
                       file.bytes,
                       {{"Content-Disposition", file.content_disposition()}}};
}

http::Answer export_csv(RouteContext& ctx) {
    return download(reports::export_reports_csv(
        ctx.session, ctx.user(), {ctx.query().text("status"), ctx.query().text("site")}));
}

http::Answer export_document(RouteContext& ctx) {
    return download(reports::export_report_document(
        ctx.session, storage_root(ctx.app.settings.report_storage_path()), ctx.user(),
        ctx.path("report_id"), ctx.path("format_name")));
}

}  // namespace

// Paths under /api/v1/reports; documentation tag "reports". The CSV export comes before
// the report paths, so "export" is never read as a report id.
void mount_reports_routes(http::RouteTable& routes) {
    http::RouteFamily reports(routes, std::string(kApiPrefix) + "/reports", "reports");
    reports.add({
        {.method = Method::Get, .path = "/export/csv", .summary = "Reports as CSV",
         .access = Access::any_user(), .transaction = Transaction::Read, .handler = export_csv,
         .query = {http::text_param("status", 40), http::text_param("site", 160)}},
        {.method = Method::Get, .path = "/{report_id}/export/{format_name}",
         .summary = "One report as PDF or Word", .access = Access::any_user(),
         .transaction = Transaction::Read, .handler = export_document},
    });
}

}  // namespace teskar::api::routers
