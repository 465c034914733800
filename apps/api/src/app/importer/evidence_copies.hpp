#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace teskar::api::importer {

// The evidence files one run copies into the store. Unless keep() is called (after the
// commit), the object removes them again when it goes, with the folders it created, so
// a failed run leaves the store as it found it.
class EvidenceCopies {
  public:
    // `storage` is the configured evidence root (report_storage_path); it is created
    // only when the first file is copied.
    explicit EvidenceCopies(std::filesystem::path storage) : storage_(std::move(storage)) {}
    EvidenceCopies(const EvidenceCopies&) = delete;
    EvidenceCopies& operator=(const EvidenceCopies&) = delete;
    ~EvidenceCopies();

    // Streams `source` into the store under a fresh key for the report and file name;
    // answers the key. File-system errors pass to the caller.
    std::string copy(const std::string& report_id, const std::string& file_name,
                     const std::filesystem::path& source);

    // Writes the copied files to the disk: due before their records are committed.
    void flush() const;
    void keep() { kept_ = true; }

  private:
    std::filesystem::path storage_;
    std::vector<std::string> keys_;
    std::vector<std::filesystem::path> created_folders_;
    bool kept_ = false;
};

}  // namespace teskar::api::importer
