#pragma once

#include <cstdint>
#include <filesystem>

namespace teskar::test {

// The length of `file` (0 when it is missing), checked to be held by blocks on its disk
// rather than by a hole.
std::uintmax_t held_on_disk(const std::filesystem::path& file);

}  // namespace teskar::test
