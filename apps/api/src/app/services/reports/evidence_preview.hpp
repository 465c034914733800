#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "app/documents/picture.hpp"
#include "app/models/report.hpp"

// What the report documents can show of one evidence file.
namespace teskar::api::reports {

enum class EvidenceShown {
    Unavailable,  // an invalid key, or the file system failed
    Nothing,      // no file, or not an image type
    Unverified,   // an image type that does not verify as a picture
    Picture,
};

struct EvidencePreview {
    EvidenceShown shown = EvidenceShown::Nothing;
    std::optional<documents::Picture> picture{};  // for EvidenceShown::Picture
};

// Resolves the photo's key inside `storage_root` and, for a file whose extension in lower
// case is one of kImageExtensions, reads and verifies it, keeping the pixels that printing
// within `box` needs. Never throws for a problem of the file itself.
EvidencePreview preview_evidence(const ReportPhoto& photo,
                                 const std::filesystem::path& storage_root,
                                 const documents::PrintBox& box);

// How many previews are prepared ahead of the one being shown.
inline constexpr std::size_t kPreviewsAhead = 4;

// Calls `show` with each photo's preview, in order. Decoding photos is the slow part of
// a document: called on a thread of a BoundedPool, up to kPreviewsAhead previews ahead
// are prepared by that pool's free threads (never more threads than the pool has), so
// only that many pictures are held at once; a preview no free thread took is prepared
// by the caller.
void for_each_preview(const std::vector<ReportPhoto>& photos,
                      const std::filesystem::path& storage_root, const documents::PrintBox& box,
                      const std::function<void(const ReportPhoto&, EvidencePreview&)>& show);

}  // namespace teskar::api::reports
