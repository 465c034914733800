#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "app/schemas/vocabulary.hpp"

// The workflow words of incident reports, stored and sent exactly so, and the shape of
// an evidence upload.
namespace teskar::api::reports {

inline constexpr std::array<std::string_view, 5> kWorkflowStatuses = {
    "Open", "Under Review", "Monitoring", "Resolved", "Closed"};
inline constexpr schemas::Vocabulary kWorkflowStatusWords{"ReportStatus", kWorkflowStatuses};

inline constexpr std::size_t kMaxFilesPerUpload = 5;
// The multipart field that carries an upload's files.
inline constexpr const char* kUploadField = "files";

}  // namespace teskar::api::reports
