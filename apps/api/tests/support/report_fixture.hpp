#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/db/engine.hpp"
#include "app/http/http_error.hpp"
#include "app/models/report.hpp"
#include "support/test_app.hpp"

// Reports, evidence files and upload bodies for the report family's tests.
namespace teskar::test {

// A report row written straight to the database, submitted an hour before the clock.
api::Report add_report(TestApp& app, const std::string& report_id, const std::string& submitted_by,
                       const std::string& status = "Open", const std::string& assigned_to = "");

// An evidence row of `report_id` with its file written to the store (no file when
// `bytes` is empty); the row as stored.
api::ReportPhoto add_evidence(TestApp& app, const std::string& report_id,
                              const std::string& original_name, const std::string& bytes,
                              const std::string& content_type = "application/octet-stream");

// The row of `report_id` as stored now.
api::Report stored_report(TestApp& app, const std::string& report_id);

// What a request changed, counted: rows of the report family, files in the store.
struct ReportState {
    long long reports = 0, photos = 0, follow_ups = 0, audit = 0, deliveries = 0;
    std::vector<std::string> files;
    api::Json image_names;
    bool operator==(const ReportState&) const = default;
};
ReportState report_state(TestApp& app, const std::string& report_id);

// One part of a multipart/form-data body.
struct FilePart {
    std::string filename;
    std::string content_type;
    std::string bytes;
    std::string field = "files";
};

// The parts as a form body, and the Content-Type header naming its boundary.
struct FormBody {
    std::string body;
    api::http::HeaderList headers;
};
FormBody form_body(const std::vector<FilePart>& parts);

// The "detail" of a JSON answer ("" when it has none).
std::string detail_of(const std::string& body);

}  // namespace teskar::test
