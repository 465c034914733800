#pragma once

#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "lib/messages.h"
#include "platform/child_process.h"
#include "platform/result.h"

namespace teskar::desktop {

// The managed state of the local API supervision: one optional child handle behind a lock that
// is marked poisoned when an exception leaves a critical section.
class ApiProcess {
  public:
    using Slot = std::unique_ptr<ChildHandle>;

    ApiProcess() = default;
    ApiProcess(const ApiProcess&) = delete;
    ApiProcess& operator=(const ApiProcess&) = delete;

    // Runs `fn(slot)` under the lock and answers its result; a poisoned lock answers the
    // poisoned-lock error and `fn` does not run.
    template <class Fn>
    auto with_child(Fn&& fn) -> Result<std::invoke_result_t<Fn, Slot&>> {
        std::lock_guard guard(mutex_);
        if (poisoned_) return make_error(std::string(messages::kPoisonedLock));
        try {
            return std::forward<Fn>(fn)(child_);
        } catch (...) {
            poisoned_ = true;
            throw;
        }
    }

    bool poisoned() {
        std::lock_guard guard(mutex_);
        return poisoned_;
    }

    // Takes the handle out even when the lock is poisoned (used only in final clean-up).
    Slot take_ignoring_poison() {
        std::lock_guard guard(mutex_);
        return std::move(child_);
    }

  private:
    std::mutex mutex_;
    bool poisoned_ = false;
    Slot child_;
};

}  // namespace teskar::desktop
