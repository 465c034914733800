#pragma once

#include <exception>

namespace teskar::api {

// True when `error`, or an error nested in it, says that a disk is full: the database
// could not grow (db::StorageFullError), or a file system call failed with ENOSPC or
// EDQUOT (std::system_error, std::filesystem::filesystem_error).
bool is_out_of_space(const std::exception& error);

}  // namespace teskar::api
