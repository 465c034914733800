#include "app/services/reports/evidence_preview.hpp"

#include <algorithm>
#include <atomic>
#include <deque>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <system_error>

#include "app/bounded_pool.hpp"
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

// One photo's preview, prepared by whoever claims it first: a lent pool thread, or the
// caller when none has started on it.
class PreviewSlot {
  public:
    bool claim() { return !claimed_.exchange(true); }
    void prepare(const ReportPhoto& photo, const fs::path& root, const documents::PrintBox& box) {
        try {
            ready_.set_value(preview_evidence(photo, root, box));
        } catch (...) {
            ready_.set_exception(std::current_exception());
        }
    }
    EvidencePreview take() { return ready_.get_future().get(); }

  private:
    std::atomic<bool> claimed_ = false;
    std::promise<EvidencePreview> ready_;
};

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
    struct Pending {
        std::shared_ptr<PreviewSlot> slot;
        const ReportPhoto* photo;
        bool lent = false;
    };
    BoundedPool* const pool = BoundedPool::current();
    std::deque<Pending> pending;
    // Offers the previews after the one about to be shown to the pool's free threads, in
    // order. A lent job may start after this call returned: it holds copies of what it reads.
    const auto lend = [&] {
        for (std::size_t i = 1; i < pending.size(); ++i) {
            Pending& ahead = pending[i];
            if (ahead.lent) continue;
            if (!pool ||
                !pool->try_lend([slot = ahead.slot, photo = *ahead.photo, storage_root, box] {
                    if (slot->claim()) slot->prepare(photo, storage_root, box);
                }))
                return;
            ahead.lent = true;
        }
    };
    std::size_t next = 0;
    const auto start_next = [&] {
        if (next == photos.size()) return;
        pending.push_back({std::make_shared<PreviewSlot>(), &photos[next]});
        ++next;
    };
    for (std::size_t i = 0; i <= kPreviewsAhead; ++i) start_next();
    for (const ReportPhoto& photo : photos) {
        lend();
        const std::shared_ptr<PreviewSlot> slot = std::move(pending.front().slot);
        pending.pop_front();
        if (slot->claim()) slot->prepare(photo, storage_root, box);
        EvidencePreview preview = slot->take();
        start_next();
        show(photo, preview);
    }
}

}  // namespace teskar::api::reports
