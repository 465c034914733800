#include "app/platform/space_reserve.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "app/logging.hpp"
#include "app/platform/atomic_file.hpp"

namespace teskar::api {
namespace {

namespace fs = std::filesystem;

// Bytes that a compressing or deduplicating file system cannot store in less room.
std::string incompressible_bytes(std::uintmax_t count) {
    std::string bytes(count, '\0');
    std::uint64_t state = 0x5eed5eed5eed5eedULL;
    for (std::size_t at = 0; at < bytes.size(); at += sizeof(state)) {
        state += 0x9e3779b97f4a7c15ULL;  // splitmix64
        std::uint64_t mixed = state;
        mixed = (mixed ^ (mixed >> 30)) * 0xbf58476d1ce4e5b9ULL;
        mixed = (mixed ^ (mixed >> 27)) * 0x94d049bb133111ebULL;
        mixed ^= mixed >> 31;
        std::memcpy(bytes.data() + at, &mixed, std::min(sizeof(mixed), bytes.size() - at));
    }
    return bytes;
}

std::uintmax_t available_bytes(const fs::path& folder) {
    std::error_code error;
    const fs::space_info space = fs::space(folder, error);
    return error ? 0 : space.available;
}

// What an interrupted first write left: write_file_atomically's temporary files.
void remove_unfinished_copies(const fs::path& file) {
    const std::string prefix = "." + file.filename().string() + ".";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(file.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(".tmp")) fs::remove(entry.path(), error);
    }
}

// Appends `count` written bytes to `file` (now `from` bytes long) and flushes them; on
// failure the file is cut back to `from`.
void extend(const fs::path& file, std::uintmax_t from, std::uintmax_t count) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "Cannot open reserve");
    const std::string bytes = incompressible_bytes(count);
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t written =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(from + done));
        if (written < 0 && errno == EINTR) continue;
        ok = written > 0;
        if (ok) done += static_cast<std::size_t>(written);
    }
    ok = ok && ::fsync(fd) == 0;
    const int failure = errno;
    if (!ok && ::ftruncate(fd, static_cast<off_t>(from)) != 0) {
        // The bytes that did get written stay: they are real, the next restore counts them.
    }
    ::close(fd);
    if (!ok) throw std::system_error(failure, std::generic_category(), "Cannot extend reserve");
}

}  // namespace

SpaceReserve::SpaceReserve(fs::path file) : file_(std::move(file)) {}

std::uintmax_t SpaceReserve::restore() {
    if (!enabled()) return 0;
    const std::lock_guard lock(mutex_);
    std::error_code error;
    const bool exists = fs::is_regular_file(file_, error);
    std::uintmax_t current = exists ? fs::file_size(file_, error) : 0;
    if (error) current = 0;
    held_ = std::min(current, kSize);
    if (held_ == kSize) return 0;
    const std::uintmax_t missing = kSize - held_;
    // The chunk beyond keeps the disk from being filled by the reserve itself.
    if (available_bytes(file_.parent_path()) < missing + kChunk) return 0;
    try {
        if (exists) {
            extend(file_, held_, missing);
        } else {
            // Whole or not at all, so that no start takes a cut-off file for the reserve.
            remove_unfinished_copies(file_);
            write_file_atomically(file_, incompressible_bytes(kSize), 0600);
        }
    } catch (const std::exception&) {
        return 0;  // the disk filled up meanwhile
    }
    held_ = kSize;
    get_logger("teskar.storage")
        ->info("Space reserve {} made whole: {} MiB written", file_.string(), missing >> 20);
    return missing;
}

bool SpaceReserve::give_back() {
    if (!enabled()) return false;
    const std::lock_guard lock(mutex_);
    if (held_ == 0) return false;
    const std::uintmax_t left = held_ - std::min(held_, kChunk);
    if (::truncate(file_.c_str(), static_cast<off_t>(left)) != 0) {
        held_ = 0;  // removed by hand: that room is free already
        return false;
    }
    held_ = left;
    return true;
}

std::uintmax_t SpaceReserve::owed() const {
    if (!enabled()) return 0;
    const std::lock_guard lock(mutex_);
    return kSize - held_;
}

}  // namespace teskar::api
