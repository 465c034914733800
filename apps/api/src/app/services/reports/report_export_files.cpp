/*
 * Turns export requests into whole files with a content type and a download name. A single report
 * takes two steps, read_report_document with the session and then draw_report_document without it,
 * so the slow drawing need not hold a transaction. The CSV does both in one call.
 */
#include "app/services/reports/report_export_files.hpp"

#include "app/errors.hpp"
#include "app/services/reports/report_exports.hpp"
#include "app/services/storage.hpp"
#include "app/text.hpp"

namespace teskar::api::reports {
namespace {

constexpr std::string_view kCsvFilename = "TESKAR_reports.csv";
constexpr std::string_view kUnknownFormat = "Export format must be pdf or docx";

}  // namespace

DocumentFormat parse_document_format(std::string_view format_name) {
    const std::string name = to_lower(format_name);
    if (name == "pdf") return DocumentFormat::Pdf;
    if (name == "docx" || name == "word") return DocumentFormat::Docx;
    throw not_found(std::string(kUnknownFormat));
}

DocumentExport read_report_document(db::Session& session, const User& user,
                                    std::string_view report_id, std::string_view format_name) {
    // The lookup precedes the format check, so a report the user may not see is refused as such
    // even when the format is unknown too.
    const Report report = get_report(session, report_id, user);
    const DocumentFormat format = parse_document_format(format_name);
    return {read_report_content(session, report), format};
}

ExportFile draw_report_document(const DocumentExport& document,
                                const std::filesystem::path& storage_root) {
    const std::string name = safe_filename(document.content.report.report_id);
    if (document.format == DocumentFormat::Pdf)
        return {build_report_pdf(document.content, storage_root), std::string(kPdfType),
                name + ".pdf"};
    return {build_report_docx(document.content, storage_root), std::string(kDocxType),
            name + ".docx"};
}

ExportFile export_reports_csv(db::Session& session, const User& user,
                              const ReportCsvFilters& filters) {
    const std::vector<Report> reports = reports_for_csv(session, user, filters);
    // Ends the read transaction before the text is built. The reports are already held by value in
    // the vector, so they remain usable.
    session.rollback();
    return {build_reports_csv(reports), std::string(kCsvType), std::string(kCsvFilename)};
}

}  // namespace teskar::api::reports
