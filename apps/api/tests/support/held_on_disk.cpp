/*
 * Measures a file while checking that its length is backed by allocated blocks.
 */
#include "support/held_on_disk.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace teskar::test {

std::uintmax_t held_on_disk(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return 0;
    // st_blocks counts units of 512 bytes, so 4096 bytes need at least 8. A failure is recorded,
    // but the length is still returned.
    EXPECT_GE(static_cast<std::uintmax_t>(status.st_blocks) * 512,
              static_cast<std::uintmax_t>(status.st_size))
        << file << " is sparse";
    return static_cast<std::uintmax_t>(status.st_size);
}

}  // namespace teskar::test
