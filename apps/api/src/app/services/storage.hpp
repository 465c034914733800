#pragma once

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// The evidence store: files of operational reports under one root folder, each
// addressed by a storage key ("reports/<report>/<12 hex digits>_<file name>").
namespace teskar::api {

// File types accepted as evidence (lower case, with the dot).
inline constexpr std::array<std::string_view, 9> kAllowedExtensions = {
    ".csv", ".doc", ".docx", ".jpeg", ".jpg", ".pdf", ".png", ".txt", ".webp"};
// The types the document exports embed as pictures.
inline constexpr std::array<std::string_view, 4> kImageExtensions = {".jpeg", ".jpg", ".png",
                                                                     ".webp"};

// A storage key that leads outside the root.
class InvalidStoragePath : public std::invalid_argument {
  public:
    InvalidStoragePath() : std::invalid_argument("Invalid evidence storage path") {}
};

// 1 to 180 characters of A-Z a-z 0-9 . _ -: the last path component of `name`
// (drive designator dropped), other runs of characters as one "_", leading and
// trailing "." and "_" stripped; "evidence" when nothing is left.
std::string safe_filename(std::string_view name);

// The evidence root at `configured` (the setting's report_storage_path), created with its
// parents when missing, as a canonical path.
std::filesystem::path storage_root(const std::filesystem::path& configured);

// A fresh key for a file of a report: 48 random bits make keys distinct.
std::string create_storage_key(std::string_view report_id, std::string_view filename);

// The absolute path of `key` inside `root`, "." and ".." resolved and links followed.
// Throws InvalidStoragePath when that path is neither the root nor below it.
std::filesystem::path resolve_storage_key(std::string_view key, const std::filesystem::path& root);

// Writes `bytes` under `key` through "<final name>.tmp" and a rename, creating the
// folders; readers see no file or the whole file. Returns the final path.
// File-system errors pass to the caller; the temporary file is removed then.
std::filesystem::path write_evidence(std::string_view key, std::string_view bytes,
                                     const std::filesystem::path& root);

// Copies the file at `source` under `key` like write_evidence, streamed in chunks
// rather than read whole, but without waiting for the disk: call flush_evidence_store
// after a run of copies, before their records are committed. File-system errors (also
// of the source) pass to the caller.
std::filesystem::path copy_evidence_file(std::string_view key, const std::filesystem::path& source,
                                         const std::filesystem::path& root);

// Writes every file of the store's file system to the disk (one syncfs for many copies).
void flush_evidence_store(const std::filesystem::path& root);

// Removes the file of `key`; a missing file is no error.
void delete_evidence(std::string_view key, const std::filesystem::path& root);

}  // namespace teskar::api
