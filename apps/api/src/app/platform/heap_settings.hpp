#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace teskar::api {

// Keeps freed memory in the allocator for the next request instead of handing it back
// to the kernel at once. An answer of some tens of kilobytes is built on a request
// worker and freed on the event loop; with glibc's defaults each free then trims the
// worker's heap (a madvise and a TLB shootdown across the process's cores) and the next
// answer faults the same pages back in, a third of a list route's CPU. Large
// allocations (decoded pictures) still go straight to the kernel and back.
void keep_freed_heap_for_reuse();

// Hands a job to one of a pool's threads.
using PostToThread = std::function<void(std::function<void()>)>;

// Gives the memory the process freed back to the kernel: the free pages inside every
// heap, the main heap's top, and the tops of the heaps of the `threads` threads that
// `post` reaches (the request workers, whose heaps hold a burst's peak). Only a free on a
// thread's own heap gives that heap's top back, so each of those threads runs one while
// the kept heap is lowered for a moment; their jobs meet, so that each lands on a thread
// of its own, and threads still busy after `within` are passed over. For a service at
// rest: the workers are held meanwhile.
void give_back_freed_heap(const PostToThread& post, std::size_t threads,
                          std::chrono::milliseconds within);

}  // namespace teskar::api
