#pragma once

#include <cstddef>

namespace teskar::api {

// Raises the process's soft limit of open descriptors to its hard limit (every socket
// and file takes one; the common default of 1,024 is soon reached). Failures leave the
// limit as it was.
void raise_open_file_limit();

// The soft limit of open descriptors in force.
std::size_t open_file_limit();

}  // namespace teskar::api
