/*
 * Reads and resets the memory figures that Linux keeps for a process under /proc.
 */
#include "support/process_memory.hpp"

#include <fstream>
#include <string>
#include <string_view>

namespace teskar::test {
namespace {

// The kernel gives kB: for "VmRSS: 1234 kB" stoul skips the blanks, stops after 1234, and the
// result is 1234 * 1024 = 1263616.
std::size_t status_bytes(pid_t pid, std::string_view field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field)) return std::stoul(line.substr(field.size())) * 1024;
    return 0;
}

}  // namespace

std::size_t resident_bytes(pid_t pid) { return status_bytes(pid, "VmRSS:"); }

std::size_t peak_resident_bytes(pid_t pid) { return status_bytes(pid, "VmHWM:"); }

bool reset_peak_resident(pid_t pid) {
    // "5" resets the peak resident size (proc(5), clear_refs).
    std::ofstream clear_refs("/proc/" + std::to_string(pid) + "/clear_refs");
    clear_refs << "5";
    // The write may reach the kernel only on close, so the stream is tested after it; a failed
    // open shows there too.
    clear_refs.close();
    return static_cast<bool>(clear_refs);
}

}  // namespace teskar::test
