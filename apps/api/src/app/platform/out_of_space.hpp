#pragma once

#include <exception>

namespace teskar::api {

// Marks an error type of a lower part that means a disk is full (the database's
// db::StorageFullError), so that it is told apart without this knowing the part.
class DiskFullError {
  public:
    virtual ~DiskFullError() = default;
};

// True when `error`, or an error nested in it, says that a disk is full: it is a
// DiskFullError (the database could not grow), or a file system call failed with ENOSPC
// or EDQUOT (std::system_error, std::filesystem::filesystem_error).
bool is_out_of_space(const std::exception& error);

}  // namespace teskar::api
