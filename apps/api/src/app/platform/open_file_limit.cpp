#include "app/platform/open_file_limit.hpp"

#include <sys/resource.h>

#include <limits>

namespace teskar::api {
namespace {

// The kernel refuses an unlimited descriptor limit; this is its usual ceiling (nr_open).
constexpr rlim_t kHighestLimit = 1024 * 1024;

}  // namespace

void raise_open_file_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    const rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? kHighestLimit : limit.rlim_max;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur >= wanted) return;
    limit.rlim_cur = wanted;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

std::size_t open_file_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<std::size_t>::max() / 4;
    return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace teskar::api
