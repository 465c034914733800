/*
 * Copies evidence into the store and remembers each key and new folder, which the destructor uses
 * to undo an unfinished run. import_records calls flush, commits, then calls keep.
 */
#include "app/importer/evidence_copies.hpp"

#include <algorithm>

#include "app/services/storage.hpp"

namespace teskar::api::importer {

namespace fs = std::filesystem;

EvidenceCopies::~EvidenceCopies() {
    if (kept_) return;
    std::error_code error;
    for (const std::string& key : keys_) {
        try {
            delete_evidence(key, storage_);
        } catch (const std::exception&) {
            // Removing is best effort; the run reports its own error.
        }
    }
    // Deepest first; a folder that is not empty stays.
    std::sort(
        created_folders_.begin(), created_folders_.end(),
        [](const fs::path& a, const fs::path& b) { return a.native().size() > b.native().size(); });
    // Path length stands in for depth: a child's path extends its parent's, so /a/b goes before
    // /a.
    for (const fs::path& folder : created_folders_) fs::remove(folder, error);
}

std::string EvidenceCopies::copy(const std::string& report_id, const std::string& file_name,
                                 const fs::path& source) {
    const std::string key = create_storage_key(report_id, file_name);
    // Noted before the copy, because folders it creates could not be told from older ones
    // afterwards.
    for (fs::path folder = (storage_ / key).parent_path(); !fs::exists(folder);
         folder = folder.parent_path())
        created_folders_.push_back(folder);
    const fs::path root = storage_root(storage_);
    // Recorded before copying, so a half-written file is deleted too.
    keys_.push_back(key);
    copy_evidence_file(key, source, root);
    return key;
}

void EvidenceCopies::flush() const {
    if (!keys_.empty()) flush_evidence_store(storage_root(storage_));
}

}  // namespace teskar::api::importer
