#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace teskar::test {

// A loopback port that was free a moment ago.
int free_port();

// True when process `pid` holds the socket listening on 127.0.0.1:`port`.
bool listens_on(pid_t pid, int port);

struct ServiceOptions {
    std::filesystem::path data_dir;
    int port = 0;                                    // 0: a free port
    std::map<std::string, std::string> environment;  // besides PATH and HOME
    bool close_standard_streams = false;
    // Runs the program as this user (the caller must be root), so that permission
    // tests are not passed by root's privileges.
    std::optional<std::string> run_as_user = std::nullopt;
    // Limits of open descriptors for the program, as prlimit --nofile=soft:hard sets them.
    struct OpenFileLimit {
        rlim_t soft;
        rlim_t hard;
    };
    std::optional<OpenFileLimit> open_file_limit = std::nullopt;
};

// The real teskar-api program, started as a child with its output in files.
// Ended (SIGTERM, then SIGKILL) when the object goes.
class ServiceProcess {
  public:
    explicit ServiceProcess(ServiceOptions options);
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string url(const std::string& path) const;

    // True once this process answers /health with 200; false when it ended or time ran
    // out. With a chosen port (port 0), a start that lost its port to another program
    // is tried again on a new one, so port() may change until this returns.
    bool wait_until_healthy(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // The exit status once the process ended within the time, else nothing.
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    void stop();

    std::string standard_output() const;
    std::string standard_error() const;

  private:
    static constexpr int kMaxRelaunches = 5;

    void launch();
    bool lost_its_port() const;

    ServiceOptions options_;
    int port_;
    pid_t pid_ = -1;
    std::optional<int> exit_status_;
    std::filesystem::path stdout_file_;
    std::filesystem::path stderr_file_;
};

}  // namespace teskar::test
