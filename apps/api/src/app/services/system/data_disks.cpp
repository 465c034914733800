/*
 * Measures the file systems behind a list of folders and grades how much room each has left.
 * data_disks examines each folder, keeps one entry per device, takes off what the space reserve is
 * still owed there and has disk_level grade the rest. disk_warning puts such an entry into words,
 * with byte_size_text writing its figure. Nothing is kept between calls.
 */
#include "app/services/system/data_disks.hpp"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace teskar::api {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kGiB = std::uintmax_t{1} << 30;

struct FileSystem {
    dev_t device;
    std::uintmax_t available;
    std::uintmax_t total;
};

std::optional<FileSystem> file_system(const fs::path& folder) {
    struct stat status {};
    struct statvfs space {};
    if (::stat(folder.c_str(), &status) != 0 || ::statvfs(folder.c_str(), &space) != 0)
        return std::nullopt;
    // f_bavail counts the blocks open to unprivileged processes, in units of f_frsize, not
    // f_bsize.
    return FileSystem{status.st_dev, std::uintmax_t{space.f_bavail} * space.f_frsize,
                      std::uintmax_t{space.f_blocks} * space.f_frsize};
}

}  // namespace

DiskLevel disk_level(std::uintmax_t free, std::uintmax_t total) {
    if (free < SpaceReserve::kChunk) return DiskLevel::Full;
    // The tenth decides on file systems below 10 GiB, the fixed 1 GiB on larger ones: a 4 GiB disk
    // turns Low below about 410 MiB, a 500 GiB disk below 1 GiB.
    if (free < std::min(kGiB, total / 10)) return DiskLevel::Low;
    return DiskLevel::Ok;
}

std::vector<DataDisk> data_disks(const std::vector<fs::path>& folders,
                                 const SpaceReserve& reserve) {
    std::optional<dev_t> reserve_device;
    if (reserve.enabled())
        if (const auto holder = file_system(reserve.file().parent_path()))
            reserve_device = holder->device;
    std::vector<DataDisk> disks;
    std::vector<dev_t> seen;
    for (const fs::path& folder : folders) {
        const auto system = file_system(folder);
        if (!system || std::find(seen.begin(), seen.end(), system->device) != seen.end()) continue;
        seen.push_back(system->device);
        // An empty reserve_device equals no device, so nothing is deducted when the reserve is off
        // or its folder could not be examined.
        const std::uintmax_t owed = system->device == reserve_device ? reserve.owed() : 0;
        // Capping the debt at the available space keeps the unsigned subtraction from wrapping: 3
        // MiB available with 8 MiB owed gives 0, not a huge number.
        const std::uintmax_t free = system->available - std::min(system->available, owed);
        disks.push_back({folder, free, disk_level(free, system->total)});
    }
    return disks;
}

std::optional<std::string> disk_warning(const DataDisk& disk) {
    const std::string where = byte_size_text(disk.free) + " free at " + disk.folder.string();
    switch (disk.level) {
        case DiskLevel::Full:
            return "The data disk is full: " + where + ". Free some disk space.";
        case DiskLevel::Low:
            return "The data disk is low on space: " + where + ".";
        case DiskLevel::Ok:
            break;
    }
    return std::nullopt;
}

std::string byte_size_text(std::uintmax_t bytes) {
    constexpr std::array<const char*, 5> kUnits = {"B", "KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // 7864320 bytes are divided twice and become 7.5 MiB. The bound on unit stops at TiB, so
    // larger figures simply grow: 5000 TiB.
    while (value >= 1024 && unit + 1 < kUnits.size()) {
        value /= 1024;
        ++unit;
    }
    std::array<char, 32> text{};
    // One decimal for small figures in the larger units: "7.5 MiB", "512 KiB".
    const bool decimal =
        unit > 0 && value < 10 && value != static_cast<double>(static_cast<std::uintmax_t>(value));
    std::snprintf(text.data(), text.size(), decimal ? "%.1f %s" : "%.0f %s", value, kUnits[unit]);
    return text.data();
}

}  // namespace teskar::api
