/*
 * Deletes old files below the reports directory that no stored photo row names. The recorded paths
 * are read first, then the tree is walked to collect candidates, and the removal follows as a
 * separate step. The age limit covers files whose row is not yet committed when the rows are read.
 */
#include "app/services/reports/evidence_leftovers.hpp"

#include <string>
#include <unordered_set>
#include <vector>

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/report.hpp"
#include "app/services/storage.hpp"

namespace teskar::api::reports {
namespace {

namespace fs = std::filesystem;

// The paths the stored rows name, as resolve_storage_key gives them.
std::unordered_set<std::string> recorded_paths(db::Engine& engine, const fs::path& root) {
    std::unordered_set<std::string> paths;
    // The session ends with this function, so it is not held open during the walk over the files.
    db::Session session(engine, db::TransactionMode::Read);
    for (const ReportPhoto& photo : session.query<ReportPhoto>().all()) {
        try {
            paths.insert(resolve_storage_key(photo.storage_key, root).string());
        } catch (const InvalidStoragePath&) {
            // Names no file of the store.
        }
    }
    return paths;
}

}  // namespace

std::size_t remove_evidence_leftovers(db::Engine& engine, const fs::path& root) {
    const fs::path reports = root / "reports";
    std::error_code error;
    if (!fs::is_directory(reports, error)) return 0;
    const std::unordered_set<std::string> recorded = recorded_paths(engine, root);
    const auto written_before = fs::file_time_type::clock::now() - kEvidenceLeftoverAge;
    std::vector<fs::path> leftovers;
    for (const auto& entry : fs::recursive_directory_iterator(
             reports, fs::directory_options::skip_permission_denied, error)) {
        // Looks at the entry itself and not at a link's target, so symbolic links and directories
        // are left alone.
        if (entry.symlink_status(error).type() != fs::file_type::regular) continue;
        const auto written = entry.last_write_time(error);
        if (error || written >= written_before) continue;
        // The recorded set is compared by text, so the path is brought to its canonical form
        // first; a file whose path cannot be resolved is kept.
        const fs::path real = fs::weakly_canonical(entry.path(), error);
        if (!error && !recorded.contains(real.string())) leftovers.push_back(entry.path());
    }
    std::size_t removed = 0;
    // Removal waits until the walk is over, so the directories do not change under the iterator. A
    // file that is already gone or cannot be removed is not counted.
    for (const fs::path& leftover : leftovers)
        if (fs::remove(leftover, error)) ++removed;
    return removed;
}

}  // namespace teskar::api::reports
