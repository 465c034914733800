#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

// pidfd calls through syscall(): glibc 2.36's <sys/pidfd.h> lacks C++ linkage.
namespace teskar::desktop::linux_platform {

inline int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

inline int send_signal_through_pidfd(int pidfd, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

}  // namespace teskar::desktop::linux_platform
