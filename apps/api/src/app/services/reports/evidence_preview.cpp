#include "app/services/reports/evidence_preview.hpp"

#include <algorithm>
#include <deque>
#include <fstream>
#include <future>
#include <iterator>
#include <system_error>

#include "app/services/storage.hpp"
#include "app/text.hpp"

namespace teskar::api::reports {
namespace {

namespace fs = std::filesystem;

bool has_image_extension(const fs::path& file) {
    const std::string extension = to_lower(file.extension().string());
    return std::find(kImageExtensions.begin(), kImageExtensions.end(), extension) !=
           kImageExtensions.end();
}

std::optional<std::string> read_whole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

EvidencePreview preview_evidence(const ReportPhoto& photo, const fs::path& storage_root,
                                 const documents::PrintBox& box) {
    fs::path file;
    try {
        file = resolve_storage_key(photo.storage_key, storage_root);
    } catch (const std::exception&) {
        // InvalidStoragePath, or a root that cannot be created or resolved.
        return {EvidenceShown::Unavailable};
    }
    std::error_code error;
    const bool exists = fs::exists(file, error);
    if (error) return {EvidenceShown::Unavailable};
    if (!exists || !has_image_extension(file)) return {EvidenceShown::Nothing};
    std::optional<std::string> bytes = read_whole(file);
    if (!bytes) return {EvidenceShown::Unavailable};
    try {
        std::optional<documents::Picture> picture =
            documents::verify_picture(std::move(*bytes), box);
        if (picture) return {EvidenceShown::Picture, std::move(picture)};
    } catch (const std::exception&) {
        // Running out of memory while decoding is a failed verification too.
    }
    return {EvidenceShown::Unverified};
}

void for_each_preview(const std::vector<ReportPhoto>& photos, const fs::path& storage_root,
                      const documents::PrintBox& box,
                      const std::function<void(const ReportPhoto&, EvidencePreview&)>& show) {
    std::deque<std::future<EvidencePreview>> pending;
    std::size_t next = 0;
    const auto start_next = [&] {
        if (next == photos.size()) return;
        pending.push_back(std::async(std::launch::async, preview_evidence, std::cref(photos[next]),
                                     std::cref(storage_root), std::cref(box)));
        ++next;
    };
    for (std::size_t i = 0; i <= kPreviewsAhead; ++i) start_next();
    for (const ReportPhoto& photo : photos) {
        EvidencePreview preview = pending.front().get();
        pending.pop_front();
        start_next();
        show(photo, preview);
    }
}

}  // namespace teskar::api::reports
