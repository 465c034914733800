#include "app/heap_settings.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace teskar::api {
namespace {

// What a heap keeps free at its top before it is trimmed, and the size from which a
// block is mapped on its own. Setting either also stops glibc's moving thresholds.
constexpr int kTrimThreshold = 64 * 1024 * 1024;
constexpr int kMapThreshold = 4 * 1024 * 1024;

}  // namespace

void keep_freed_heap_for_reuse() {
#if defined(__GLIBC__)
    ::mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    ::mallopt(M_MMAP_THRESHOLD, kMapThreshold);
#endif
}

}  // namespace teskar::api
