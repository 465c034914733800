#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/db/session.hpp"
#include "app/models/report.hpp"
#include "app/models/user.hpp"
#include "app/schemas/report_words.hpp"

// Evidence files of a report: upload, download and removal, each file in the evidence
// store with one report_photos row and its name in the report's image_names.
namespace teskar::api::reports {

inline constexpr std::string_view kFileCount =
    "Select between one and five evidence files per upload";
inline constexpr std::string_view kEvidenceNotFound = "Evidence file not found";
inline constexpr std::string_view kInvalidStoragePath = "Evidence storage path is invalid";
inline constexpr std::string_view kEvidenceUnavailableFile = "Evidence file is unavailable";
inline constexpr std::string_view kCannotRemoveEvidence =
    "Only supervisors and administrators can remove evidence";

// One file of an upload as the client sent it.
struct UploadedFile {
    std::string filename;      // the client's name, "" when it gave none
    std::string content_type;  // the declared type, "" when none
    std::string_view bytes;
};

// POST /reports/{report_id}/evidence. The lookup and edit right; 1 to 5 files (invalid
// otherwise, before any is looked at); then per file in order: the name after the last
// "/" or "\" ("evidence" for none); refused with UnsupportedType "Unsupported evidence
// type: {name}" outside kAllowedExtensions, TooLarge "{name} exceeds the {max_upload_mb}
// MB file limit" beyond max_upload_mb MiB, invalid "{name} is empty", and invalid when
// the name or type does not fit its column. Then, with no transaction open, each file is
// written under a new key below `storage_root`; then, with the report's row locked and
// the edit right checked again, each gets its row, its name once in image_names and an
// "Evidence uploaded" event. Ends the session's transactions itself (the last one
// committed); on any failure, the commit's included, rolls back and deletes every file
// it wrote. The new rows in order.
std::vector<ReportPhoto> upload_evidence(db::Session& session,
                                         const std::filesystem::path& storage_root,
                                         int max_upload_mb, const User& user,
                                         std::string_view report_id,
                                         const std::vector<UploadedFile>& files);

// A stored evidence file to send.
struct EvidenceFile {
    std::filesystem::path path;
    std::string original_name;
    // By the name's extension among the allowed types, else application/octet-stream;
    // never the declared type, which a browser could be told to run.
    std::string media_type;
};

// Every media type an evidence download may carry, each once.
std::vector<std::string> evidence_media_types();

// GET /reports/{report_id}/evidence/{evidence_id}: the lookup, then not_found "Evidence
// file not found" (none, or of another report), "Evidence storage path is invalid" (a key
// outside the store) or "Evidence file is unavailable" (no file there). Reads only.
EvidenceFile evidence_file(db::Session& session, const std::filesystem::path& storage_root,
                           const User& user, std::string_view report_id, std::int64_t evidence_id);

// DELETE /reports/{report_id}/evidence/{evidence_id}: the lookup (row
// locked); forbidden "Only supervisors and administrators can remove evidence" outside the
// manager roles; not_found "Evidence file not found". Removes the row, sets image_names to
// each remaining row's name once in stored order and audits "Evidence removed". The file
// stays: the caller deletes the returned key after its commit.
std::string remove_evidence(db::Session& session, const User& user, std::string_view report_id,
                            std::int64_t evidence_id);

}  // namespace teskar::api::reports
