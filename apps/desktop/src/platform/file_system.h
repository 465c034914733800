#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace teskar::desktop {

// A held exclusive lock on a file; destroying it lets the lock go.
class FileLock {
  public:
    virtual ~FileLock() = default;
};

struct LockAttempt {
    std::unique_ptr<FileLock> lock;  // empty when another process holds the lock
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;
    virtual Status create_dir_all(const std::filesystem::path& dir) = 0;
    // Creates or truncates `file` and writes `bytes`.
    virtual Status write_file(const std::filesystem::path& file, std::string_view bytes) = 0;
    // The bytes of `file`; empty when it does not exist.
    virtual Result<std::optional<std::string>> read_file(const std::filesystem::path& file) = 0;
    // Replaces `file` with `bytes` through a temporary file in the same folder, readable and
    // writable by the owner only.
    virtual Status write_private_file_atomically(const std::filesystem::path& file,
                                                 std::string_view bytes) = 0;
    virtual bool exists(const std::filesystem::path& file) = 0;
    // Takes the exclusive lock of `file` (created when missing) without waiting.
    virtual Result<LockAttempt> try_lock_file(const std::filesystem::path& file) = 0;
};

}  // namespace teskar::desktop
