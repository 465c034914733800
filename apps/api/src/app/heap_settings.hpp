#pragma once

namespace teskar::api {

// Keeps freed memory in the allocator for the next request instead of handing it back
// to the kernel at once. An answer of some tens of kilobytes is built on a request
// worker and freed on the event loop; with glibc's defaults each free then trims the
// worker's heap (a madvise and a TLB shootdown across the process's cores) and the next
// answer faults the same pages back in, a third of a list route's CPU. Large
// allocations (decoded pictures) still go straight to the kernel and back.
void keep_freed_heap_for_reuse();

}  // namespace teskar::api
