/*
 * Runs the service binary as a child process with its own environment, output files, limits and
 * user, and follows it until it ends. launch() forks and execs; wait_until_healthy() polls the new
 * process and starts it again on another port when the chosen one was taken; stop() ends it.
 * wait_for_exit() is the one place that reaps the child, and exit_status_ keeps the result, so the
 * other methods can tell a running process from a finished one.
 */
#include "support/service_process.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/http_client.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {

// Binding to port 0 makes the kernel pick a free one, which getsockname() then reports. The port
// is free again once the socket closes, so another program may take it before the service does.
int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

namespace {

// The inodes of the sockets listening on 127.0.0.1:`port` (from the kernel's table).
std::vector<std::string> listening_inodes(int port) {
    std::ifstream table("/proc/net/tcp");
    std::vector<std::string> inodes;
    std::string line;
    std::getline(table, line);  // the column names
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        // State 0A is a listening socket; connections on the same port have other states and are
        // passed over.
        if (local == wanted && state == "0A") inodes.push_back(inode);
    }
    return inodes;
}

}  // namespace

// Matches the inodes of the listening sockets with the process's open descriptors, whose links
// read "socket:[inode]". When the descriptor folder cannot be opened, the loop has no entries and
// the answer is false.
bool listens_on(pid_t pid, int port) {
    const auto inodes = listening_inodes(port);
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        for (const auto& inode : inodes)
            if (target == "socket:[" + inode + "]") return true;
    }
    return false;
}

// port_ is worked out from options_, so options_ has to stay declared before it in the class.
ServiceProcess::ServiceProcess(ServiceOptions options)
    : options_(std::move(options)), port_(options_.port ? options_.port : free_port()) {
    launch();
}

void ServiceProcess::launch() {
    // Forgets the former child's status, or wait_for_exit() would report it for the new one.
    exit_status_.reset();
    const auto output_dir = options_.data_dir.parent_path();
    // Process id, port and clock together keep the names apart, so a relaunch gets new files and
    // lost_its_port() does not read the former child's errors.
    const auto stamp = std::to_string(::getpid()) + "-" + std::to_string(port_) + "-" +
                       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    stdout_file_ = output_dir / ("service-" + stamp + ".out");
    stderr_file_ = output_dir / ("service-" + stamp + ".err");
    std::vector<std::string> environment = {
        std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
        std::string("HOME=") + (std::getenv("HOME") ? std::getenv("HOME") : "/tmp"),
        "TESKAR_DESKTOP_DATA_DIR=" + options_.data_dir.string(),
    };
    // A port given in the options wins; adding both would put the same name into the environment
    // twice.
    if (!options_.environment.contains("TESKAR_DESKTOP_API_PORT"))
        environment.push_back("TESKAR_DESKTOP_API_PORT=" + std::to_string(port_));
    for (const auto& [name, value] : options_.environment)
        environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    // The pointers lead into environment, which must not change from here to the exec.
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    // Looked up before the fork: the child may only make async-signal-safe calls.
    const passwd* user = options_.run_as_user ? ::getpwnam(options_.run_as_user->c_str()) : nullptr;
    if (options_.run_as_user && !user)
        throw std::runtime_error("no such user: " + *options_.run_as_user);

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        if (options_.close_standard_streams) {
            ::close(STDOUT_FILENO);
            ::close(STDERR_FILENO);
        } else {
            // Opened before the limit and the change of user below, so neither can keep the output
            // files from being created.
            const int out = ::open(stdout_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(stderr_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
        }
        // Set while the process still has its first user, as raising a hard limit takes privileges
        // that the next step may give up.
        if (options_.open_file_limit) {
            const rlimit limit{options_.open_file_limit->soft, options_.open_file_limit->hard};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(125);
        }
        // The groups go first and the user last: after setuid() the process could no longer change
        // its groups.
        if (user && (::setgroups(0, nullptr) != 0 || ::setgid(user->pw_gid) != 0 ||
                     ::setuid(user->pw_uid) != 0))
            ::_exit(126);
        char* argv[] = {const_cast<char*>(TESKAR_API_BINARY), nullptr};
        ::execve(TESKAR_API_BINARY, argv, envp.data());
        ::_exit(127);
    }
}

ServiceProcess::~ServiceProcess() { stop(); }

std::string ServiceProcess::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

bool ServiceProcess::wait_until_healthy(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int relaunches = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        // A zero timeout still makes one check, so this only asks whether the child has ended.
        if (wait_for_exit(std::chrono::milliseconds(0))) {
            // Another program took the chosen port between its choice and the bind.
            if (options_.port || options_.environment.contains("TESKAR_DESKTOP_API_PORT") ||
                relaunches == kMaxRelaunches || !lost_its_port())
                return false;
            ++relaunches;
            port_ = free_port();
            // Sets pid_ and the output files anew, so the next round watches the new process. The
            // deadline stays the same and covers all the launches.
            launch();
            continue;
        }
        // The port was free when chosen, so another service may answer on it until
        // this one fails to bind: only this process's own listening socket counts.
        if (http_get(url("/health")).status == 200 && listens_on(pid_, port_)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool ServiceProcess::lost_its_port() const {
    return standard_error().find("Address already in use") != std::string::npos;
}

std::optional<int> ServiceProcess::wait_for_exit(std::chrono::milliseconds timeout) {
    // A child can be reaped only once, so later calls return the kept status instead of waiting
    // again.
    if (exit_status_ || pid_ <= 0) return exit_status_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // A signal is told as 128 plus its number, as shells do: 143 for SIGTERM, 137 for
            // SIGKILL.
            exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exit_status_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

void ServiceProcess::stop() {
    // After the child was reaped its pid may belong to another process, so no signal may be sent.
    // A child that ended but was not reaped still holds its pid.
    if (pid_ <= 0 || exit_status_) return;
    ::kill(pid_, SIGTERM);
    // Five seconds for an orderly end, then SIGKILL; the second wait reaps the child so that no
    // zombie is left.
    if (!wait_for_exit(std::chrono::seconds(5))) {
        ::kill(pid_, SIGKILL);
        wait_for_exit(std::chrono::seconds(5));
    }
}

std::string ServiceProcess::standard_output() const {
    return std::filesystem::exists(stdout_file_) ? read_file(stdout_file_) : "";
}

std::string ServiceProcess::standard_error() const {
    // With the standard streams closed the file is never created, so this is empty and
    // lost_its_port() is false.
    return std::filesystem::exists(stderr_file_) ? read_file(stderr_file_) : "";
}

}  // namespace teskar::test
