#pragma once

#include <sys/types.h>

#include <cstddef>

// Memory of another process, from /proc.
namespace teskar::test {

// Resident memory of `pid` in bytes (VmRSS); 0 when it cannot be read.
std::size_t resident_bytes(pid_t pid);
// The most resident memory `pid` has had since it started or since reset_peak_resident
// (VmHWM), in bytes; 0 when it cannot be read.
std::size_t peak_resident_bytes(pid_t pid);
// Starts `pid`'s peak anew from its resident memory now; false when the kernel refuses.
bool reset_peak_resident(pid_t pid);

}  // namespace teskar::test
