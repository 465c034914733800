#pragma once

#include <string>
#include <vector>

namespace teskar::api::documents {

struct ZipMember {
    std::string name{};  // path inside the archive, "/" between folders
    std::string data{};
    bool deflate = true;  // false: stored as it is (already compressed data)
};

// A ZIP archive of `members` in the given order, built in memory. Throws
// std::runtime_error when libzip fails.
std::string zip_in_memory(const std::vector<ZipMember>& members);

}  // namespace teskar::api::documents
