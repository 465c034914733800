/*
 * Keeps evidence files under one root folder, addressed by keys that create_storage_key makes and
 * resolve_storage_key turns into paths. Writing, copying and deleting resolve the key first, so
 * one that leads out of the root throws before any evidence file is touched. write_evidence and
 * copy_evidence_file share write_atomically, which fills a temporary file and renames it into
 * place. They differ in flushing: a run of copies needs flush_evidence_store afterwards. When an
 * exception passes, destructors close the descriptors and remove an unfinished temporary file.
 */
#include "app/services/storage.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <system_error>
#include <utility>

#include "app/platform/secure_random.hpp"

namespace teskar::api {
namespace {

constexpr std::size_t kMaxFilenameLength = 180;
constexpr std::string_view kDefaultFilename = "evidence";
constexpr std::size_t kCopyChunk = 64 * 1024;

bool is_kept(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

// Both kinds of slash count on every platform, so "C:\docs\a.pdf" gives "a.pdf". The drive test
// then serves names without a slash, such as "C:a.pdf".
std::string_view last_component(std::string_view name) {
    if (const auto slash = name.find_last_of("/\\"); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    const bool drive = name.size() >= 2 && name[1] == ':' &&
                       ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    if (drive) name.remove_prefix(2);
    return name;
}

// Path components, not text: "/srv/storage-old" does not lie below "/srv/storage".
bool is_within(const std::filesystem::path& candidate, const std::filesystem::path& root) {
    // mismatch stops at the first differing component; having used up all of root means the
    // candidate starts with it. The root itself counts as within.
    return std::mismatch(root.begin(), root.end(), candidate.begin(), candidate.end()).first ==
           root.end();
}

// Reads errno itself, so nothing that may change it should run between the failed call and this
// one.
[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

// A file opened for writing that is removed again unless finish() succeeds.
class PartialFile {
  public:
    explicit PartialFile(std::filesystem::path path) : path_(std::move(path)) {
        // O_TRUNC empties a temporary file left by an interrupted run; mode 0600 lets only the
        // owner read and write it.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd_ < 0) fail("Cannot create", path_);
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    ~PartialFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!finished_) ::unlink(path_.c_str());
    }

    void write(std::string_view bytes) {
        while (!bytes.empty()) {
            // write may take fewer bytes than offered, so the loop goes on with the rest; a call
            // interrupted by a signal is repeated.
            const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                fail("Cannot write", path_);
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    // Closes the file, which then stays; with `flush`, after writing it to the disk.
    void finish(bool flush) {
        if (flush && ::fsync(fd_) != 0) fail("Cannot flush", path_);
        // The descriptor is given up before close, so the destructor does not close it a second
        // time if close reports an error. finished_ is still false then, and the file is removed.
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0) fail("Cannot close", path_);
        finished_ = true;
    }

  private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool finished_ = false;
};

// A file (or folder) opened for reading, closed when the object goes.
class SourceFile {
  public:
    explicit SourceFile(const std::filesystem::path& path) : path_(path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) fail("Cannot open", path_);
    }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    ~SourceFile() { ::close(fd_); }

    // Up to `size` bytes into `buffer`; 0 at the end of the file.
    std::size_t read(char* buffer, std::size_t size) const {
        while (true) {
            const ssize_t got = ::read(fd_, buffer, size);
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno != EINTR) fail("Cannot read", path_);
        }
    }

    int descriptor() const { return fd_; }

  private:
    std::filesystem::path path_;
    int fd_ = -1;
};

// Writes the file of `key` through "<final name>.tmp" and a rename; `fill` writes the
// content into the temporary file, which is flushed to the disk first when `flush`.
std::filesystem::path write_atomically(std::string_view key, const std::filesystem::path& root,
                                       bool flush, const std::function<void(PartialFile&)>& fill) {
    const std::filesystem::path target = resolve_storage_key(key, root);
    std::filesystem::create_directories(target.parent_path());
    // The temporary file lies in the target's folder, which keeps the rename within one directory,
    // where it replaces the target in one step.
    std::filesystem::path temporary = target;
    temporary += ".tmp";
    {
        // If fill or finish throws, the destructor removes the temporary file and an existing
        // target stays as it was.
        PartialFile file(temporary);
        fill(file);
        file.finish(flush);
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        // After finish the PartialFile no longer removes the file, so a failed rename has to do it
        // here.
        std::filesystem::remove(temporary);
        throw std::filesystem::filesystem_error("Cannot rename onto", target, error);
    }
    return target;
}

}  // namespace

std::string safe_filename(std::string_view name) {
    const std::string_view last = last_component(name.empty() ? kDefaultFilename : name);
    std::string cleaned;
    cleaned.reserve(last.size());
    bool in_replaced_run = false;
    // A run of replaced characters gives a single "_": "My  photo(1).jpg" becomes
    // "My_photo_1_.jpg".
    for (const char c : last) {
        if (is_kept(c)) {
            cleaned += c;
        } else if (!in_replaced_run) {
            cleaned += '_';
        }
        in_replaced_run = !is_kept(c);
    }
    const auto first = cleaned.find_first_not_of("._");
    if (first == std::string::npos) return std::string(kDefaultFilename);
    const auto last_kept = cleaned.find_last_not_of("._");
    cleaned = cleaned.substr(first, last_kept - first + 1);
    if (cleaned.size() > kMaxFilenameLength) cleaned.resize(kMaxFilenameLength);
    return cleaned;
}

std::filesystem::path storage_root(const std::filesystem::path& configured) {
    std::filesystem::create_directories(configured);
    return std::filesystem::canonical(configured);
}

std::string create_storage_key(std::string_view report_id, std::string_view filename) {
    // Six random bytes give the 12 hex digits. Both names pass safe_filename, so neither can add a
    // folder level to the key.
    return "reports/" + safe_filename(report_id) + "/" + hex_encode(secure_random_bytes(6)) + "_" +
           safe_filename(filename);
}

std::filesystem::path resolve_storage_key(std::string_view key, const std::filesystem::path& root) {
    // canonical needs an existing path, so the root is created first; weakly_canonical below
    // accepts a key whose file does not exist yet.
    std::filesystem::create_directories(root);
    const std::filesystem::path base = std::filesystem::canonical(root);
    const std::filesystem::path candidate = std::filesystem::weakly_canonical(base / key);
    // The check is on the resolved path and not on the key's text, because an absolute key
    // replaces base in the join, and ".." or a link can lead elsewhere.
    if (!is_within(candidate, base)) throw InvalidStoragePath();
    return candidate;
}

std::filesystem::path write_evidence(std::string_view key, std::string_view bytes,
                                     const std::filesystem::path& root) {
    return write_atomically(key, root, true, [bytes](PartialFile& file) { file.write(bytes); });
}

std::filesystem::path copy_evidence_file(std::string_view key, const std::filesystem::path& source,
                                         const std::filesystem::path& root) {
    return write_atomically(key, root, false, [&source](PartialFile& file) {
        // Opened once the temporary file exists; if the source cannot be opened, the exception
        // removes that file again.
        const SourceFile input(source);
        std::array<char, kCopyChunk> buffer;
        while (const std::size_t got = input.read(buffer.data(), buffer.size()))
            file.write({buffer.data(), got});
    });
}

void flush_evidence_store(const std::filesystem::path& root) {
    const SourceFile folder(root);
    // syncfs takes any descriptor on the file system, which is why opening the root folder for
    // reading is enough.
    if (::syncfs(folder.descriptor()) != 0) fail("Cannot flush", root);
}

void delete_evidence(std::string_view key, const std::filesystem::path& root) {
    // remove answers false for a missing file instead of throwing. The report's folder stays, even
    // when it is now empty.
    std::filesystem::remove(resolve_storage_key(key, root));
}

}  // namespace teskar::api
