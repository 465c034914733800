#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/space_reserve.hpp"

namespace teskar::api {

enum class DiskLevel { Ok, Low, Full };

// One file system that holds service data.
struct DataDisk {
    std::filesystem::path folder;  // the first of the checked folders that lies on it
    // What writes may still use: the available space less the part of the space reserve
    // that was given back and is owed to it again.
    std::uintmax_t free = 0;
    DiskLevel level = DiskLevel::Ok;
};

// Full below one reserve chunk (less than a few writes need); low below a tenth of the
// file system, at most 1 GiB.
DiskLevel disk_level(std::uintmax_t free, std::uintmax_t total);

// The file systems of `folders`, each once, in the order of the first folder on it;
// folders that cannot be examined are left out.
std::vector<DataDisk> data_disks(const std::vector<std::filesystem::path>& folders,
                                 const SpaceReserve& reserve);

// The health report's warning for `disk`, none when its level is Ok.
std::optional<std::string> disk_warning(const DataDisk& disk);

// "0 B", "512 KiB", "7.5 MiB", "20 GiB".
std::string byte_size_text(std::uintmax_t bytes);

}  // namespace teskar::api
