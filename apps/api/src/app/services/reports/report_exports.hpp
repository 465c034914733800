#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/db/session.hpp"
#include "app/models/report.hpp"
#include "app/services/reports/report_content.hpp"

// One report as a PDF or Word document, a list of reports as CSV; each file whole in
// memory. Documents show times in the submitter's zone, whoever asks; the CSV is UTC.
// Problems of single evidence files never fail a document; errors of the database or
// the writers pass to the caller.
namespace teskar::api::reports {

// The documents of content already read (read_report_content); no database work, so they
// run with no transaction open. Evidence files are read below `storage_root`.
std::string build_report_pdf(const ReportContent& content,
                             const std::filesystem::path& storage_root);
std::string build_report_docx(const ReportContent& content,
                              const std::filesystem::path& storage_root);

// The header row and one row per report in the given order, UTF-8 with the byte-order
// mark.
std::string build_reports_csv(const std::vector<Report>& reports);

}  // namespace teskar::api::reports
