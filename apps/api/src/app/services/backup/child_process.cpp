/*
 * Runs a program through posix_spawnp and collects what it writes through two pipes, with one
 * deadline over the whole run. The parent first closes its own write ends, then drain reads until
 * both pipes end, and only then does wait_exit poll for the exit status. A guard object holds the
 * process from the moment it starts, so leaving early by an exception kills its process group, and
 * marking it reaped switches that off.
 */
#include "app/services/backup/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

extern char** environ;

namespace teskar::api {
namespace {

using Clock = std::chrono::steady_clock;

// Reads errno, so call it straight after the failed call, before anything else can overwrite it.
[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Both ends carry close-on-exec, so the child keeps only the duplicates that redirect places on
// its standard streams; dup2 clears the flag on those.
class Pipe {
  public:
    Pipe() {
        if (::pipe2(fds_.data(), O_CLOEXEC) != 0) fail("Cannot create a pipe");
    }
    ~Pipe() {
        close_read();
        close_write();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int read_end() const { return fds_[0]; }
    int write_end() const { return fds_[1]; }
    void close_read() { close_fd(fds_[0]); }
    void close_write() { close_fd(fds_[1]); }

  private:
    // Setting -1 makes a second close harmless: the destructor runs after run_child has closed the
    // write ends, and by then the old number could belong to another descriptor.
    static void close_fd(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    std::array<int, 2> fds_{-1, -1};
};

class SpawnSetup {
  public:
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attributes_);
        // Its own process group, so a time-out ends the grandchildren too.
        ::posix_spawnattr_setpgroup(&attributes_, 0);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    void redirect(int from, int to) { ::posix_spawn_file_actions_adddup2(&actions_, from, to); }
    void open_null(int to) {
        ::posix_spawn_file_actions_addopen(&actions_, to, "/dev/null", O_RDWR, 0);
    }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

  private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// The pointers lead into `texts`, which must outlive them and stay unchanged; the closing null
// marks the end of the vector for exec.
std::vector<char*> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Exit code 3 stays 3, while a child ended by SIGKILL (9) gives 128 + 9 = 137.
int decode_status(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads both pipes until they close or the deadline passes; false on time-out.
bool drain(Pipe& out, Pipe& err, Clock::time_point deadline, ChildResult& result) {
    std::array<pollfd, 2> watched{pollfd{out.read_end(), POLLIN, 0},
                                  pollfd{err.read_end(), POLLIN, 0}};
    std::array<std::string*, 2> sinks{&result.standard_output, &result.standard_error};
    char buffer[65536];
    while (watched[0].fd >= 0 || watched[1].fd >= 0) {
        // Recomputed each round, so steady output cannot extend the deadline. The cast cuts
        // fractions: 0.9 ms left becomes 0 and counts as timed out.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        const int ready = ::poll(watched.data(), watched.size(), static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) fail("Cannot wait for a child's output");
        for (std::size_t i = 0; i < watched.size(); ++i) {
            // A hang-up without data must be read too, since only the read returning 0 shows the
            // end of the stream.
            if (watched[i].fd < 0 || !(watched[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t count = ::read(watched[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                // poll skips negative descriptors, and the loop ends once both are negative. The
                // real descriptor stays open until its Pipe closes it.
                watched[i].fd = -1;
            }
        }
    }
    return true;
}

// Waits for the exit until the deadline; nothing on time-out.
std::optional<int> wait_exit(pid_t pid, Clock::time_point deadline) {
    // waitpid has no time-out of its own, so this asks without blocking and sleeps 2 ms between
    // tries. The child is checked before the clock, so one that has already exited counts even at
    // the deadline.
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return decode_status(status);
        if (done < 0 && errno != EINTR) fail("Cannot wait for a child");
        if (Clock::now() >= deadline) return std::nullopt;
        ::usleep(2000);
    }
}

// Ends the child's whole process group unless it was reaped.
class RunningChild {
  public:
    explicit RunningChild(pid_t pid) : pid_(pid) {}
    ~RunningChild() {
        // Once reaped, the process id may be given to another process, so it must not be signalled
        // any more.
        if (reaped_) return;
        ::kill(-pid_, SIGKILL);
        // Waits even after the kill, since an unreaped child would remain as a zombie.
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;

    pid_t pid() const { return pid_; }
    void mark_reaped() { reaped_ = true; }

  private:
    pid_t pid_;
    bool reaped_ = false;
};

}  // namespace

ChildResult run_child(const ChildRun& run) {
    if (run.arguments.empty()) throw std::invalid_argument("run_child needs a program");
    // Copied because argv takes pointers to mutable characters and `run` is const.
    std::vector<std::string> arguments = run.arguments;
    std::vector<std::string> environment;
    if (run.environment) environment = *run.environment;
    auto argv = c_strings(arguments);
    auto envp = c_strings(environment);

    Pipe out, err;
    SpawnSetup setup;
    setup.open_null(STDIN_FILENO);
    if (run.keep_output) {
        setup.redirect(out.write_end(), STDOUT_FILENO);
    } else {
        setup.open_null(STDOUT_FILENO);
    }
    setup.redirect(err.write_end(), STDERR_FILENO);

    pid_t pid = -1;
    // posix_spawnp returns its error number instead of setting errno, which is why it is stored
    // there before fail reads it.
    const int failed = ::posix_spawnp(&pid, argv[0], setup.actions(), setup.attributes(),
                                      argv.data(), run.environment ? envp.data() : environ);
    if (failed == ENOENT || failed == ENOTDIR || failed == EACCES)
        throw ChildNotFound(run.arguments.front() + " was not found on the search path");
    if (failed != 0) {
        errno = failed;
        fail("Cannot start a child process");
    }
    RunningChild child(pid);
    // While the parent held a write end, the pipe would never report its end and drain would run
    // into the deadline. With keep_output false, nobody then holds the output pipe's write end, so
    // it ends at once.
    out.close_write();
    err.close_write();

    ChildResult result;
    const auto deadline = Clock::now() + run.timeout;
    const bool in_time = drain(out, err, deadline, result);
    // A child can close its output and still run on, so the exit wait gets what remains: with a 30
    // s limit and output ending after 29 s, about 1 s.
    const auto exit_code = in_time ? wait_exit(child.pid(), deadline) : std::nullopt;
    if (!exit_code) throw ChildTimedOut(run.arguments.front() + " ran longer than its time-out");
    child.mark_reaped();
    result.exit_code = *exit_code;
    return result;
}

}  // namespace teskar::api
