/*
 * Packs a folder into a ZIP with libzip, reads a ZIP through to find damage, and lists member
 * names. Packing spreads the files over threads that each write a part archive, then merges the
 * parts into the target. libzip reads its sources only when an archive is closed, so the files and
 * parts must stay in place until then. An archive handle that is dropped without close_archive is
 * discarded, which is how errors leave no half-written target behind.
 */
#include "app/services/backup/backup_zip.hpp"

#include <zip.h>

#include <algorithm>
#include <future>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace teskar::api {
namespace {

namespace fs = std::filesystem;

constexpr zip_uint32_t kDeflateLevel = 6;
constexpr unsigned kMaxThreads = 8;

// An archive discarded (nothing written) unless it was closed.
struct ArchiveDiscarder {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveDiscarder>;

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using MemberFile = std::unique_ptr<zip_file_t, FileCloser>;

// A failed open leaves no archive to ask for the error, so the text is built from the returned
// code, and copied before zip_error_fini frees it.
Archive open_archive(const fs::path& path, int flags) {
    int code = 0;
    zip_t* raw = zip_open(path.c_str(), flags, &code);
    if (!raw) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw std::runtime_error("Cannot open ZIP " + path.string() + ": " + message);
    }
    return Archive(raw);
}

// The archive must still be open: its message and error code are read from it before the throw.
[[noreturn]] void fail(zip_t* archive, const std::string& what) {
    const std::string message = what + ": " + zip_strerror(archive);
    // Kept as an errno error, so that callers can tell a full disk.
    zip_error_t* error = zip_get_error(archive);
    if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0)
        throw std::system_error(zip_error_code_system(error), std::generic_category(), message);
    throw std::runtime_error(message);
}

// A successful zip_close frees the handle, so the pointer must let go of it or it would be freed
// twice. After a failure the handle is still valid: fail reads the error from it, and its owner
// discards it later.
void close_archive(Archive& archive, const fs::path& path) {
    if (zip_close(archive.get()) != 0) fail(archive.get(), "Cannot write " + path.string());
    archive.release();
}

// Takes over `source`: once zip_file_add succeeds it belongs to the archive, and on failure it
// must be freed here. A null source means that creating it failed, with the reason stored in the
// archive.
void add_member(zip_t* archive, const std::string& name, zip_source_t* source) {
    if (!source) fail(archive, "Cannot read the data of " + name);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        fail(archive, "Cannot add " + name);
    }
    // Members copied from a part are deflated already; naming the same method lets libzip take
    // their data over without compressing again.
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                 kDeflateLevel) != 0)
        fail(archive, "Cannot set the compression of " + name);
}

struct Member {
    std::string name;  // relative path with "/"
    std::uintmax_t size = 0;
};

// The regular files under `folder`, sorted by name.
std::vector<Member> files_below(const fs::path& folder) {
    std::vector<Member> members;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            members.push_back(
                {entry.path().lexically_relative(folder).generic_string(), entry.file_size()});
    std::sort(members.begin(), members.end(),
              [](const Member& a, const Member& b) { return a.name < b.name; });
    return members;
}

// hardware_concurrency may return 0, hence the lower bound of 1. With 16 cores, 3 items get 3
// threads and 100 items get 8; no items still give 1, so per-thread lists are never empty.
unsigned thread_count(std::size_t work_items) {
    const unsigned cores = std::max(1u, std::min(std::thread::hardware_concurrency(), kMaxThreads));
    return static_cast<unsigned>(
        std::max<std::size_t>(1, std::min<std::size_t>(cores, work_items)));
}

// Member positions split into `count` groups of about equal size, biggest first.
std::vector<std::vector<std::size_t>> balance(const std::vector<Member>& members, unsigned count) {
    std::vector<std::size_t> order(members.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return members[a].size > members[b].size; });
    std::vector<std::vector<std::size_t>> groups(count);
    std::vector<std::uintmax_t> load(count, 0);
    // Each member goes to the group with the least load: sizes 10, 6 and 5 in two groups give {10}
    // and {6, 5}. The extra 1 makes empty files count as well, so the first `count` members land
    // in different groups. With no more groups than members, no part stays empty, which matters
    // because libzip would write no file for it.
    for (const std::size_t i : order) {
        const auto lightest =
            static_cast<std::size_t>(std::min_element(load.begin(), load.end()) - load.begin());
        groups[lightest].push_back(i);
        load[lightest] += members[i].size + 1;
    }
    return groups;
}

// Runs `work(k)` for k in [0, count) on threads of their own; rethrows the first error.
template <class Work>
void in_parallel(unsigned count, Work work) {
    std::vector<std::future<void>> running;
    for (unsigned k = 0; k < count; ++k) running.push_back(std::async(std::launch::async, work, k));
    std::exception_ptr first;
    // Every task is waited for before an error is rethrown, since the work refers to the caller's
    // locals. "First" means the lowest k, not the earliest failure.
    for (auto& task : running) {
        try {
            task.get();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

// Part archives beside the target, removed when done.
class Parts {
  public:
    Parts(const fs::path& target, unsigned count) {
        for (unsigned k = 0; k < count; ++k)
            paths_.push_back(fs::path(target.string() + ".part" + std::to_string(k)));
    }
    ~Parts() {
        // The handles go before the files they read. Removal errors are ignored because a
        // destructor must not throw and a part may never have been written.
        archives.clear();
        for (const auto& path : paths_) {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    }
    Parts(const Parts&) = delete;
    Parts& operator=(const Parts&) = delete;

    const fs::path& path(unsigned k) const { return paths_[k]; }
    std::vector<Archive> archives;  // reopened for the merge

  private:
    std::vector<fs::path> paths_;
};

}  // namespace

void write_folder_zip(const fs::path& folder, const fs::path& target) {
    const std::vector<Member> members = files_below(folder);
    // libzip writes no file at all for an archive without members.
    if (members.empty()) throw std::runtime_error("No file to archive in " + folder.string());
    const unsigned count = thread_count(members.size());
    const auto groups = balance(members, count);

    // Deflate is the slow part: every thread compresses its share into a part archive,
    // then the parts' compressed data is copied unchanged into the target in name order.
    Parts parts(target, count);
    in_parallel(count, [&](unsigned k) {
        // An archive handle must not be shared between threads, so each thread opens its own.
        Archive part = open_archive(parts.path(k), ZIP_CREATE | ZIP_TRUNCATE);
        for (const std::size_t i : groups[k]) {
            const fs::path file = folder / members[i].name;
            add_member(part.get(), members[i].name,
                       zip_source_file(part.get(), file.c_str(), 0, -1));
        }
        // Adding a member only registers its file; the reading and deflating happen in this call,
        // on this thread.
        close_archive(part, parts.path(k));
    });

    std::vector<std::pair<unsigned, zip_uint64_t>> place(members.size());
    for (unsigned k = 0; k < count; ++k) {
        parts.archives.push_back(open_archive(parts.path(k), ZIP_RDONLY));
        // Members were added to the part in group order, so position j in the group is the index
        // in the archive. If group 1 is {4, 0}, member 0 is found at index 1 of part 1.
        for (std::size_t j = 0; j < groups[k].size(); ++j) place[groups[k][j]] = {k, j};
    }
    // Declared after `parts`, so that on an exception it is discarded while the part archives it
    // draws from are still open.
    Archive archive = open_archive(target, ZIP_CREATE | ZIP_TRUNCATE);
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto [k, index] = place[i];
        add_member(archive.get(), members[i].name,
                   zip_source_zip(archive.get(), parts.archives[k].get(), index, ZIP_FL_COMPRESSED,
                                  0, -1));
    }
    close_archive(archive, target);
}

std::optional<std::string> first_damaged_member(const fs::path& zip) {
    // ZIP_CHECKCONS makes an archive with an inconsistent directory fail to open; that throws
    // instead of naming a member.
    const Archive archive = open_archive(zip, ZIP_RDONLY | ZIP_CHECKCONS);
    const auto count = static_cast<zip_uint64_t>(zip_get_num_entries(archive.get(), 0));
    const unsigned threads = thread_count(count);

    // Each thread reads every threads-th member through an archive handle of its own.
    std::vector<zip_uint64_t> damaged(threads, count);
    in_parallel(threads, [&](unsigned k) {
        const Archive own = open_archive(zip, ZIP_RDONLY);
        std::vector<char> buffer(1 << 20);
        // With 3 threads, thread 1 reads members 1, 4, 7 and so on.
        for (zip_uint64_t index = k; index < count; index += threads) {
            MemberFile file(zip_fopen_index(own.get(), index, 0));
            zip_int64_t read = file ? 0 : -1;
            // The data is thrown away, but it must be read to the end because libzip compares the
            // checksum only there. A member that cannot be opened counts as damaged through the
            // -1.
            while (file && (read = zip_fread(file.get(), buffer.data(), buffer.size())) > 0) {
            }
            if (read < 0) {
                damaged[k] = index;
                // Later members of this thread have higher indexes and could not become the first
                // damaged one.
                return;
            }
        }
    });
    // The lowest index wins whichever thread finished first, so the answer is the same on each
    // run.
    const zip_uint64_t first = *std::min_element(damaged.begin(), damaged.end());
    if (first == count) return std::nullopt;
    const char* name = zip_get_name(archive.get(), first, 0);
    return name ? std::string(name) : "#" + std::to_string(first);
}

std::optional<std::vector<std::string>> zip_member_names(const fs::path& zip) {
    int code = 0;
    // An archive that cannot be opened is an ordinary answer here, not an error, so open_archive
    // with its exception is not used.
    const Archive archive(zip_open(zip.c_str(), ZIP_RDONLY, &code));
    if (!archive) return std::nullopt;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0))
            names.emplace_back(name);
    return names;
}

}  // namespace teskar::api
