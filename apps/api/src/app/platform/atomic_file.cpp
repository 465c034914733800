/*
 * Replaces a file through a uniquely named sibling, with one scoped object owning both the open
 * descriptor and the name on disk. Writing must come before committing, since the commit closes
 * the descriptor. A throw from either step unwinds through the destructor, which closes and
 * unlinks what was not committed.
 */
#include "app/platform/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "app/platform/secure_random.hpp"

namespace teskar::api {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

class TemporaryFile {
  public:
    // The sibling shares the target's directory because rename cannot cross file systems.
    TemporaryFile(const std::filesystem::path& target, mode_t mode)
        : path_(target.parent_path() / ("." + target.filename().string() + "." +
                                        hex_encode(secure_random_bytes(6)) + ".tmp")) {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        // A throw here skips the destructor, so a file that O_EXCL found under this name is not
        // unlinked.
        if (fd_ < 0) fail("Cannot create", path_);
    }
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!committed_) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void write_all(std::string_view content) {
        while (!content.empty()) {
            const ssize_t written = ::write(fd_, content.data(), content.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                fail("Cannot write", path_);
            }
            // A write may take only part of the content; the loop goes on with the rest.
            content.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    void commit_as(const std::filesystem::path& target) {
        // Flushed before the rename, so that a crash cannot leave the target's name on unwritten
        // data.
        if (::fsync(fd_) != 0) fail("Cannot flush", path_);
        if (::close(fd_) != 0) {
            fd_ = -1;
            fail("Cannot close", path_);
        }
        fd_ = -1;
        if (::rename(path_.c_str(), target.c_str()) != 0) fail("Cannot rename onto", target);
        committed_ = true;
    }

  private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace

void write_file_atomically(const std::filesystem::path& target, std::string_view content,
                           mode_t mode) {
    TemporaryFile temporary(target, mode);
    temporary.write_all(content);
    temporary.commit_as(target);
}

}  // namespace teskar::api
