#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>

#include "app/db/engine.hpp"

namespace teskar::api::reports {

// Longer than any upload or import run takes: a file without a record that is older
// belongs to a process that ended before its commit.
inline constexpr std::chrono::hours kEvidenceLeftoverAge{24};

// Removes the files under `root`/reports that no report_photos row names (".tmp"
// files of a cut-short write among them) and that were last written more than
// kEvidenceLeftoverAge ago; a process killed between writing evidence and committing
// its row, or between committing a removal and deleting the file, leaves such files.
// Answers how many were removed.
std::size_t remove_evidence_leftovers(db::Engine& engine, const std::filesystem::path& root);

}  // namespace teskar::api::reports
