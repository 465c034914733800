#pragma once

#include <cstddef>
#include <functional>

#include "platform/result.h"

namespace teskar::desktop {

class TaskRuntime {
  public:
    virtual ~TaskRuntime() = default;
    // Runs `task` detached; nobody waits for it.
    virtual void spawn_async_task(std::function<void()> task) = 0;
    // Runs `work` on a new thread with a stack of `stack_size` bytes and waits for it; fails
    // only when the thread cannot be created.
    virtual Status spawn_thread_with_stack(std::size_t stack_size, std::function<void()> work) = 0;
};

}  // namespace teskar::desktop
