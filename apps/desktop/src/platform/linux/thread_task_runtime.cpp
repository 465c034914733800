/*
 * Runs work on Linux threads: one path detaches a std::thread, the other starts a POSIX thread
 * with a chosen stack size and blocks until it ends.
 */
#include <pthread.h>

#include <memory>
#include <thread>

#include "platform/linux/linux_platform.h"

namespace teskar::desktop::linux_platform {

void ThreadTaskRuntime::spawn_async_task(std::function<void()> task) {
    std::thread(std::move(task)).detach();
}

Status ThreadTaskRuntime::spawn_thread_with_stack(std::size_t stack_size,
                                                  std::function<void()> work) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return make_error("cannot prepare a thread");
    int failure = pthread_attr_setstacksize(&attributes, stack_size);
    pthread_t thread{};
    // The heap copy stays owned here; the join below keeps it alive until the entry function has
    // finished with the raw pointer.
    auto job = std::make_unique<std::function<void()>>(std::move(work));
    const auto entry = [](void* argument) -> void* {
        (*static_cast<std::function<void()>*>(argument))();
        return nullptr;
    };
    // A stack size refused above, such as one below the system minimum, skips the creation and is
    // reported through the same code.
    if (failure == 0) failure = pthread_create(&thread, &attributes, entry, job.get());
    pthread_attr_destroy(&attributes);
    if (failure != 0) return make_error(error_text(failure));
    pthread_join(thread, nullptr);
    return Status::success();
}

}  // namespace teskar::desktop::linux_platform
