/*
 * Starts a Python script as a child process and learns its port from what it prints. The
 * constructor links the child's standard output to a pipe, waits for the READY line and then
 * closes the pipe; the destructor kills the child and reaps it. An object that was built therefore
 * has a running child's pid and a port other than 0.
 */
#include "support/script_server.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace teskar::test {
namespace {

constexpr const char* kPython = "/usr/bin/python3";

// Reads the child's output until the READY line; 0 when it does not come in time.
int wait_for_ready_line(int fd) {
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd watch{fd, POLLIN, 0};
        // Short waits, so the deadline is checked about ten times a second even when the child
        // prints nothing.
        if (::poll(&watch, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // End of output means that the child ended or closed its output, so waiting on is
        // pointless.
        if (got <= 0) return 0;
        output.append(buffer, static_cast<std::size_t>(got));
        // The line may come in pieces or after other output, so the search covers all that was
        // read. For "READY 8123\n", ready is 0 and end is 10, which leaves the four characters
        // "8123".
        const auto ready = output.find("READY ");
        const auto end = output.find('\n', ready);
        if (ready != std::string::npos && end != std::string::npos)
            return std::stoi(output.substr(ready + 6, end - ready - 6));
    }
    return 0;
}

}  // namespace

std::filesystem::path support_directory() {
    return std::filesystem::path(TESKAR_TEST_SOURCE_DIR) / "support";
}

ScriptServer::ScriptServer(const std::string& script_name,
                           const std::vector<std::string>& arguments) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
    const std::string script = (support_directory() / script_name).string();
    std::vector<std::string> words = {kPython, script};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // Points into words, which must not change from here to the exec.
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::dup2(pipe_ends[1], STDOUT_FILENO);
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        ::execv(kPython, argv.data());
        ::_exit(127);
    }
    ::close(pipe_ends[1]);
    // The parent's write end is closed first, or a child that dies early would never show as end
    // of output. The read end goes right after, so a script cannot count on printing more later.
    port_ = wait_for_ready_line(pipe_ends[0]);
    ::close(pipe_ends[0]);
    // The destructor does not run when a constructor throws, so the child is killed and reaped
    // here.
    if (port_ == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        throw std::runtime_error(script_name + " did not start");
    }
}

ScriptServer::~ScriptServer() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

}  // namespace teskar::test
