#pragma once

#include <chrono>
#include <functional>

namespace teskar::test {

// True once `done` holds, polled every 10 ms until `deadline` passes: for what a service
// does after answering, waited on with a deadline far beyond what it takes.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds deadline);

}  // namespace teskar::test
