#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/db/session.hpp"
#include "app/models/user.hpp"
#include "app/services/reports/report_access.hpp"
#include "app/services/reports/report_content.hpp"

// The report family's two downloads as whole files for the routes to send.
namespace teskar::api::reports {

inline constexpr std::string_view kPdfType = "application/pdf";
inline constexpr std::string_view kDocxType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
inline constexpr std::string_view kCsvType = "text/csv; charset=utf-8";

struct ExportFile {
    std::string bytes{};
    std::string content_type{};
    // Sent bare in the download's Content-Disposition: made of header-safe characters.
    std::string filename{};
};

enum class DocumentFormat { Pdf, Docx };

// "pdf", or "docx" or "word", compared in lower case. Refuses any other name with
// not_found("Export format must be pdf or docx").
DocumentFormat parse_document_format(std::string_view format_name);

// What one report's document needs, read inside the request's transaction.
struct DocumentExport {
    ReportContent content;
    DocumentFormat format = DocumentFormat::Pdf;
};

// GET /reports/{report_id}/export/{format_name}, the reading: the lookup (404 "Report not
// found", 403 "Report outside officer scope"), then the format, then the report's content.
DocumentExport read_report_document(db::Session& session, const User& user,
                                    std::string_view report_id, std::string_view format_name);

// The drawing, with no database work: "{report_id}.pdf", application/pdf;
// "{report_id}.docx", the WordprocessingML type. The file name carries the report id
// through safe_filename, so it never holds a quote or a line break.
ExportFile draw_report_document(const DocumentExport& document,
                                const std::filesystem::path& storage_root);

// GET /reports/export/csv: the reports CSV of reports_for_csv, "TESKAR_reports.csv",
// text/csv in UTF-8. The session's read transaction is ended before the file is built.
ExportFile export_reports_csv(db::Session& session, const User& user,
                              const ReportCsvFilters& filters);

}  // namespace teskar::api::reports
