#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/db/session.hpp"
#include "app/models/user.hpp"
#include "app/services/reports/report_access.hpp"

// The report family's two downloads as whole files for the routes to send.
namespace teskar::api::reports {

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

// GET /reports/{report_id}/export/{format_name}: the lookup (404 "Report not found", 403
// "Report outside officer scope"), then the format, then the document ("{report_id}.pdf",
// application/pdf; "{report_id}.docx", the WordprocessingML type). The session's read
// transaction is ended before the document is drawn; the file name carries the report id
// through safe_filename, so it never holds a quote or a line break.
ExportFile export_report_document(db::Session& session, const std::filesystem::path& storage_root,
                                  const User& user, std::string_view report_id,
                                  std::string_view format_name);

// GET /reports/export/csv: the reports CSV of reports_for_csv, "TESKAR_reports.csv",
// text/csv in UTF-8. The session's read transaction is ended before the file is built.
ExportFile export_reports_csv(db::Session& session, const User& user,
                              const ReportCsvFilters& filters);

}  // namespace teskar::api::reports
