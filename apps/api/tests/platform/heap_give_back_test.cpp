// The heap the request workers freed goes back to the kernel: eight workers each fill
// their own heap with 24 MiB and free it, which the kept heap holds at each heap's top
// (no trim of the whole process reaches those), then one give-back returns it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <latch>
#include <string>
#include <vector>

#include "app/http/request_workers.hpp"
#include "app/platform/heap_settings.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kWorkers = 8;
constexpr std::size_t kBlock = 64 * 1024;
constexpr std::size_t kBlocksPerWorker = 384;  // 24 MiB

// Anonymous resident memory of this process, in MiB.
long anonymous_rss_mib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("RssAnon:")) return std::stol(line.substr(8)) / 1024;
    return -1;
}

TEST(HeapGiveBack, TheTopsOfTheWorkersHeapsGoBackToTheKernel) {
    api::keep_freed_heap_for_reuse();
    api::http::RequestWorkers workers(kWorkers);
    const api::PostToThread post = [&](std::function<void()> job) { workers.post(std::move(job)); };
    const long before = anonymous_rss_mib();

    // Each job waits for the others, so that every worker fills a heap of its own.
    std::latch started(kWorkers);
    std::latch done(kWorkers);
    for (std::size_t w = 0; w < kWorkers; ++w)
        post([&] {
            started.arrive_and_wait();
            std::vector<void*> blocks;
            for (std::size_t i = 0; i < kBlocksPerWorker; ++i) {
                blocks.push_back(std::malloc(kBlock));
                std::memset(blocks.back(), 1, kBlock);
            }
            for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
            done.count_down();
        });
    done.wait();
    const long held = anonymous_rss_mib();
    ASSERT_GT(held - before, 150) << "the heaps kept " << held - before << " MiB";

    api::give_back_freed_heap(post, kWorkers, 5s);
    const long after = anonymous_rss_mib();
    EXPECT_LT(after - before, (held - before) / 10) << "before " << before << " MiB, held " << held
                                                    << " MiB, given back to " << after << " MiB";
}

}  // namespace
}  // namespace teskar::test
