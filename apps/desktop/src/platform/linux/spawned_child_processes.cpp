/*
 * Starts a sidecar with its standard streams on pipes and turns its output and its end into one
 * queue of events. Two detached threads read stdout and stderr, a third waits for the exit through
 * a pidfd, and the channel ends once all three are done. The returned handle stops, kills or
 * awaits the child and shares a state with the waiting thread, which reaps the child only after
 * the handle is gone. The channel therefore cannot end while the handle lives: whoever reads to
 * the end must not hold back its release.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <set>
#include <thread>

#include "platform/linux/linux_platform.h"
#include "platform/linux/pidfd.h"

extern char** environ;

namespace teskar::desktop::linux_platform {

namespace {

// Reports of one child; closed once all of its reporters have finished.
class EventChannel final : public ChildEventReceiver {
  public:
    explicit EventChannel(int senders) : senders_(senders) {}

    void send(ChildEvent event) {
        std::lock_guard guard(mutex_);
        queue_.push_back(std::move(event));
        ready_.notify_one();
    }

    void sender_done() {
        std::lock_guard guard(mutex_);
        --senders_;
        ready_.notify_all();
    }

    std::optional<ChildEvent> next_child_event() override {
        std::unique_lock guard(mutex_);
        // Queued events are still delivered after the last sender has finished; the empty result,
        // meaning the end, comes only when the queue is empty and no sender is left.
        ready_.wait(guard, [&] { return !queue_.empty() || senders_ == 0; });
        if (queue_.empty()) return std::nullopt;
        ChildEvent event = std::move(queue_.front());
        queue_.pop_front();
        return event;
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<ChildEvent> queue_;
    int senders_;
};

// Shared by the handle and the waiter: the exited child stays unreaped (so its process id and
// process group id stay reserved) until the handle is released.
struct ChildState {
    int pid = 0;
    int pidfd = -1;
    std::mutex mutex;
    std::condition_variable released_changed;
    bool released = false;
};

class SpawnedHandle final : public ChildHandle {
  public:
    SpawnedHandle(std::shared_ptr<ChildState> state, int stdin_fd)
        : state_(std::move(state)), stdin_fd_(stdin_fd) {}

    // Closes the child's stdin and then allows the waiting thread to reap. The child itself gets
    // no signal here; if it is still running, that thread goes on waiting for its exit.
    ~SpawnedHandle() override {
        if (stdin_fd_ >= 0) ::close(stdin_fd_);
        std::lock_guard guard(state_->mutex);
        state_->released = true;
        state_->released_changed.notify_all();
    }

    int child_pid() const override { return state_->pid; }

    Status request_stop() override {
        // The signal goes to the child alone, not to the other members of its process group.
        if (send_signal_through_pidfd(state_->pidfd, SIGTERM) != 0) {
            return make_error(error_text(errno));
        }
        return Status::success();
    }

    // The pidfd turns readable once the child has ended; the pidfd lives as long as the handle.
    bool wait_for_exit(std::chrono::milliseconds within) override {
        const auto deadline = std::chrono::steady_clock::now() + within;
        for (;;) {
            // Rounding up keeps the last fraction of the wait: 0.4 ms left polls for 1 ms instead
            // of giving up early with 0. Negative rests are raised to 0 below, because poll takes
            // a negative timeout as endless.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ended{state_->pidfd, POLLIN, 0};
            const int ready =
                ::poll(&ended, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
            // Only an interrupted poll goes round again, with the time left computed anew from the
            // fixed deadline.
            if (ready != -1 || errno != EINTR) return ready > 0;
        }
    }

    Status kill_child() override {
        if (send_signal_through_pidfd(state_->pidfd, SIGKILL) != 0) {
            return make_error(error_text(errno));
        }
        return Status::success();
    }

  private:
    std::shared_ptr<ChildState> state_;
    int stdin_fd_;
};

// Takes over `fd` and forwards raw chunks of up to 4096 bytes, so an event may end in the middle
// of a line or a character. The stream ends when the last holder of the write end closes it; a
// process that inherited it from the child can keep it open after the child's exit.
void read_stream(int fd, ChildEvent::Kind kind, std::shared_ptr<EventChannel> channel) {
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got > 0) {
            channel->send(
                {kind, std::string(buffer.data(), static_cast<std::size_t>(got)), {}, {}});
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            channel->send({ChildEvent::Kind::error,
                           "reading the child's output failed: " + error_text(errno),
                           {},
                           {}});
        }
        break;
    }
    ::close(fd);
    channel->sender_done();
}

void wait_for_exit(std::shared_ptr<ChildState> state, std::shared_ptr<EventChannel> channel) {
    siginfo_t info{};
    int waited = 0;
    do {
        // WNOWAIT reports the exit but leaves the child unreaped, so the event goes out while the
        // process id is still reserved.
        waited = ::waitid(P_PIDFD, static_cast<id_t>(state->pidfd), &info, WEXITED | WNOWAIT);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0) {
        channel->send({ChildEvent::Kind::error,
                       "waiting for the child failed: " + error_text(errno),
                       {},
                       {}});
    } else if (info.si_code == CLD_EXITED) {
        // The third field carries an exit code, the fourth a signal number: an exit with 3 fills
        // the third with 3, an end by SIGKILL the fourth with 9.
        channel->send({ChildEvent::Kind::terminated, {}, info.si_status, {}});
    } else {
        channel->send({ChildEvent::Kind::terminated, {}, {}, info.si_status});
    }
    {
        std::unique_lock guard(state->mutex);
        // The flag is tested before sleeping, so a handle released before this point is not
        // missed.
        state->released_changed.wait(guard, [&] { return state->released; });
    }
    // Without WNOWAIT this call reaps the child and frees its id. The pidfd is closed after it,
    // when the handle can no longer use it.
    if (waited == 0) ::waitid(P_PIDFD, static_cast<id_t>(state->pidfd), &info, WEXITED);
    ::close(state->pidfd);
    channel->sender_done();
}

// The inherited environment with `additions` put in, replacing variables of the same name.
std::vector<std::string> child_environment(
    const std::vector<std::pair<std::string, std::string>>& additions) {
    std::set<std::string> replaced;
    for (const auto& [name, value] : additions) replaced.insert(name);
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // Only the part before the first '=' is compared: an addition named PATH drops `PATH=/bin`
        // but keeps `PATHS=x`.
        if (replaced.count(text.substr(0, text.find('='))) == 0) entries.push_back(text);
    }
    for (const auto& [name, value] : additions) entries.push_back(name + "=" + value);
    return entries;
}

// Builds the null-terminated array that posix_spawn expects for arguments and environment. The
// pointers lead into `strings`, which must stay alive and unchanged while they are in use.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& text : strings) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// The value -1 marks an end that was not opened, which close_all skips. If the second pipe2 call
// fails, the first pipe is closed and the other two are passed over.
struct Pipe {
    int read = -1;
    int write = -1;
};

void close_all(std::initializer_list<int> fds) {
    for (const int fd : fds) {
        if (fd >= 0) ::close(fd);
    }
}

}  // namespace

SpawnedChildProcesses::SpawnedChildProcesses(std::filesystem::path program_dir)
    : program_dir_(std::move(program_dir)) {}

Result<std::string> SpawnedChildProcesses::locate_sidecar(std::string_view name) {
    const std::filesystem::path program = program_dir_ / name;
    if (::access(program.c_str(), X_OK) != 0) {
        return make_error("the sidecar " + program.string() +
                          " cannot be run: " + error_text(errno));
    }
    return program.string();
}

Result<SpawnedChild> SpawnedChildProcesses::spawn_sidecar(const ChildCommand& command) {
    std::array<Pipe, 3> pipes;
    for (Pipe& pipe : pipes) {
        int fds[2];
        // O_CLOEXEC keeps the pipe ends out of other programs started meanwhile, which could
        // otherwise hold a stream open.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            const int failure = errno;
            for (Pipe& made : pipes) close_all({made.read, made.write});
            return make_error(error_text(failure));
        }
        pipe = {fds[0], fds[1]};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 leaves close-on-exec unset on the copies, so the child keeps its three standard streams
    // while the original pipe ends close at exec.
    posix_spawn_file_actions_adddup2(&actions, pipes[0].read, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipes[1].write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipes[2].write, STDERR_FILENO);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t no_signals;
    sigset_t defaulted;
    sigemptyset(&no_signals);
    sigemptyset(&defaulted);
    // Blocked and ignored signals carry over through exec. The empty mask and these defaults undo
    // that, so that a SIGTERM from request_stop is not blocked or ignored from the start.
    for (const int sig : {SIGPIPE, SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2}) {
        sigaddset(&defaulted, sig);
    }
    posix_spawnattr_setsigmask(&attributes, &no_signals);
    posix_spawnattr_setsigdefault(&attributes, &defaulted);
    // Group 0 makes the child the leader of a new group whose id equals its process id; ending the
    // process tree by that id depends on it.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argv_strings{command.program};
    argv_strings.insert(argv_strings.end(), command.arguments.begin(), command.arguments.end());
    std::vector<std::string> env_strings = child_environment(command.environment);
    std::vector<char*> argv = pointers(argv_strings);
    std::vector<char*> envp = pointers(env_strings);

    pid_t pid = 0;
    const int failure = ::posix_spawn(&pid, command.program.c_str(), &actions, &attributes,
                                      argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The child's ends must be closed here whether or not the start worked. While this process
    // held the write ends, the reading threads would never see the end of the output.
    close_all({pipes[0].read, pipes[1].write, pipes[2].write});
    if (failure != 0) {
        close_all({pipes[0].write, pipes[1].read, pipes[2].read});
        return make_error(error_text(failure));
    }

    auto state = std::make_shared<ChildState>();
    state->pid = pid;
    state->pidfd = open_pidfd(pid);  // cannot race: only this program reaps its children
    if (state->pidfd < 0) {
        const int open_failure = errno;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        close_all({pipes[0].write, pipes[1].read, pipes[2].read});
        return make_error("cannot watch the started process: " + error_text(open_failure));
    }
    // The count has to match the three threads below, each of which calls sender_done once; a
    // higher one would keep the channel from ever ending.
    auto channel = std::make_shared<EventChannel>(3);
    std::thread(read_stream, pipes[1].read, ChildEvent::Kind::stdout_bytes, channel).detach();
    std::thread(read_stream, pipes[2].read, ChildEvent::Kind::stderr_bytes, channel).detach();
    std::thread(wait_for_exit, state, channel).detach();
    // From here on the handle owns the write end of stdin, and the reading threads own the two
    // read ends.
    return SpawnedChild{channel, std::make_unique<SpawnedHandle>(state, pipes[0].write)};
}

}  // namespace teskar::desktop::linux_platform
