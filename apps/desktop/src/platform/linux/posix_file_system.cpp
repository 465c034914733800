/*
 * Serves the shell's file access with plain POSIX calls and turns errno values into Status or
 * Result errors. Descriptors sit in an owning wrapper, so early returns close them. Reads and
 * writes loop over partial transfers, the private write goes through a temporary file and a
 * rename, and a lock attempt hands its descriptor over to the returned lock object.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "platform/linux/linux_platform.h"

namespace teskar::desktop::linux_platform {

namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Gives up ownership: the stored value becomes -1, so the destructor skips the close and the
    // caller has to do it.
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

class FlockLock final : public FileLock {
  public:
    explicit FlockLock(int fd) : fd_(fd) {}

  private:
    FileDescriptor fd_;  // closing it lets the lock go
};

// ::write may take fewer bytes than offered, so the loop resumes at `done`: when 4 of 10 bytes
// went out, the next call offers the other 6. An interrupted call is repeated, and empty input
// succeeds without a write.
Status write_all(int fd, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return make_error(error_text(errno));
        done += static_cast<std::size_t>(written);
    }
    return Status::success();
}

Status failure(const std::filesystem::path& file, int code) {
    return make_error(file.string() + ": " + error_text(code));
}

}  // namespace

Status PosixFileSystem::create_dir_all(const std::filesystem::path& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) return make_error(dir.string() + ": " + error.message());
    return Status::success();
}

Status PosixFileSystem::write_file(const std::filesystem::path& file, std::string_view bytes) {
    FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) return failure(file, errno);
    return write_all(fd.get(), bytes);
}

Result<std::optional<std::string>> PosixFileSystem::read_file(const std::filesystem::path& file) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // A file that does not exist is a success with an empty optional; an empty file gives an
        // optional holding an empty string.
        if (errno == ENOENT) return std::optional<std::string>();
        return make_error(failure(file, errno).error());
    }
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return make_error(failure(file, errno).error());
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return std::optional<std::string>(std::move(bytes));
}

Status PosixFileSystem::write_private_file_atomically(const std::filesystem::path& file,
                                                      std::string_view bytes) {
    std::random_device random;
    const std::filesystem::path temporary =
        file.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(random());
    // O_EXCL refuses a name that already exists, and the mode limits access to the owner from the
    // moment the file is created.
    FileDescriptor fd(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (fd.get() < 0) return failure(temporary, errno);
    Status written = write_all(fd.get(), bytes);
    if (written && ::fsync(fd.get()) != 0) written = failure(temporary, errno);
    // release() keeps the destructor from closing the descriptor a second time. The close runs
    // even after a failed write, but its own error counts only when no earlier one is held.
    if (::close(fd.release()) != 0 && written) written = failure(temporary, errno);
    // The temporary file lies in the target's folder, so the rename replaces the target in one
    // step: whoever opens it gets the old content or the new, never a part. The fsync above has to
    // come first, so that the new name does not stand for unwritten data.
    if (written && ::rename(temporary.c_str(), file.c_str()) != 0) written = failure(file, errno);
    if (!written) ::unlink(temporary.c_str());
    return written;
}

bool PosixFileSystem::exists(const std::filesystem::path& file) {
    // lstat does not follow a symbolic link, so a link whose target is gone still counts as
    // existing.
    struct stat status {};
    return ::lstat(file.c_str(), &status) == 0;
}

Result<LockAttempt> PosixFileSystem::try_lock_file(const std::filesystem::path& file) {
    FileDescriptor fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (fd.get() < 0) return make_error(failure(file, errno).error());
    // LOCK_NB returns at once instead of waiting. A lock held elsewhere is no error but an attempt
    // without a lock; since flock ties the lock to the opened file, a second attempt within this
    // process meets it too.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return LockAttempt{};
        return make_error(failure(file, errno).error());
    }
    return LockAttempt{std::make_unique<FlockLock>(fd.release())};
}

}  // namespace teskar::desktop::linux_platform
