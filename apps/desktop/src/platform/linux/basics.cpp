/*
 * Provides small Linux services: error texts, the program's own directory, the standard error
 * stream and the monotonic clock.
 */
#include <unistd.h>

#include <cstring>
#include <thread>

#include "platform/linux/linux_platform.h"

namespace teskar::desktop::linux_platform {

// The text is copied into a string at once, because strerror may reuse its buffer.
std::string error_text(int code) { return std::strerror(code); }

Result<std::filesystem::path> executable_dir() {
    std::error_code error;
    // On Linux this link points to the running binary, whatever the working directory is. The
    // error_code form reports a failure without throwing.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return make_error("cannot find the running executable: " + error.message());
    return self.parent_path();
}

void StderrConsole::print_stderr(std::string_view line) {
    std::string text(line);
    text.push_back('\n');
    // write may take a line in several pieces; the mutex keeps lines from different threads from
    // mixing.
    std::lock_guard guard(mutex_);
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t written = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        // An interrupted write is repeated from the same place. Any other failure drops the rest
        // of the line, as there is nowhere left to report it.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        done += static_cast<std::size_t>(written);
    }
}

std::chrono::steady_clock::time_point SteadyClock::now() {
    return std::chrono::steady_clock::now();
}

void SteadyClock::sleep_for(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

}  // namespace teskar::desktop::linux_platform
