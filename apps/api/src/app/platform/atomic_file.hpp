#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace teskar::api {

// Writes `content` to a new temporary file beside `target` (created with `mode`),
// flushes it, then renames it over `target`, so readers see the old file or the
// whole new one. The temporary file is removed on failure. Throws on failure.
void write_file_atomically(const std::filesystem::path& target, std::string_view content,
                           mode_t mode = 0600);

}  // namespace teskar::api
