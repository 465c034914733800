#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

// In-memory stand-ins for the platform interfaces, sharing one small model of the machine: who
// listens on the API port, which service processes live, and what the shell asked for.
namespace teskar::desktop::fakes {

// Who holds 127.0.0.1:8765.
enum class PortHolder { nobody, our_service, stale_service, unmanaged };

struct FakeConsole final : Console {
    std::vector<std::string> lines;
    void print_stderr(std::string_view line) override { lines.emplace_back(line); }
};

struct FakeClock final : Clock {
    std::chrono::steady_clock::time_point current{};
    std::chrono::milliseconds slept{0};
    std::chrono::steady_clock::time_point now() override { return current; }
    void sleep_for(std::chrono::milliseconds duration) override {
        current += duration;
        slept += duration;
    }
};

struct Machine {
    PortHolder holder = PortHolder::nobody;
    // Answers given before `holder` is consulted, one per probe.
    std::deque<bool> scripted_probes;
    int probes = 0;
    std::set<int> live_services;
    // The port stays taken after the service has ended (an escaped grandchild holds it).
    bool port_outlives_tree = false;
    // The image-name clean-up frees a port that outlived the tree.
    bool image_cleanup_frees_port = true;
    // A stop request ends the service (as its own signal handling does), or is ignored.
    bool service_stops_when_asked = true;
    std::optional<std::string> stop_request_error;  // the platform cannot ask at all
    // "stop <pid>", "tree <pid>", "image <name>", "kill <pid>", "release <pid>"
    std::vector<std::string> calls;

    // The service `pid` ends; its port is freed unless a leftover of it holds it.
    void end_service(int pid);
};

struct FakeTcp final : TcpProbe {
    explicit FakeTcp(Machine& machine) : machine(machine) {}
    Machine& machine;
    bool connect_with_timeout(std::string_view, std::uint16_t, std::chrono::milliseconds) override;
};

struct FakeProcessList final : ProcessList {
    explicit FakeProcessList(Machine& machine) : machine(machine) {}
    Machine& machine;
    std::optional<Result<int>> tree_outcome;  // replaces the modelled outcome when set
    Result<int> end_process_tree(int pid) override;
    Result<int> end_image_processes(std::string_view image_name) override;
};

struct FakeEvents final : ChildEventReceiver {
    std::deque<ChildEvent> events;
    std::optional<ChildEvent> next_child_event() override;
};

struct FakeChildHandle final : ChildHandle {
    FakeChildHandle(Machine& machine, FakeClock& clock, int pid,
                    std::optional<std::string> kill_error)
        : machine(machine), clock(clock), pid(pid), kill_error(std::move(kill_error)) {}
    ~FakeChildHandle() override { machine.calls.push_back("release " + std::to_string(pid)); }
    Machine& machine;
    FakeClock& clock;
    int pid;
    std::optional<std::string> kill_error;
    int child_pid() const override { return pid; }
    Status request_stop() override;
    // At once when the service has ended; otherwise after the whole of `within` on the clock.
    bool wait_for_exit(std::chrono::milliseconds within) override;
    Status kill_child() override;
};

struct FakeChildren final : ChildProcessFacility {
    FakeChildren(Machine& machine, FakeClock& clock) : machine(machine), clock(clock) {}
    Machine& machine;
    FakeClock& clock;
    Result<std::string> located{std::string("/opt/teskar/teskar-api")};
    std::optional<std::string> spawn_error;
    std::optional<std::string> kill_error;  // of every child started from now on
    bool service_binds_port = true;
    int next_pid = 4242;
    std::vector<ChildCommand> started;
    std::deque<ChildEvent> events_of_next_child;
    std::function<void()> on_spawn;  // runs inside a successful start
    Result<std::string> locate_sidecar(std::string_view name) override;
    Result<SpawnedChild> spawn_sidecar(const ChildCommand& command) override;
};

struct FakeTasks final : TaskRuntime {
    std::vector<std::function<void()>> detached;
    std::vector<std::size_t> thread_stacks;
    bool thread_fails = false;
    void spawn_async_task(std::function<void()> task) override {
        detached.push_back(std::move(task));
    }
    Status spawn_thread_with_stack(std::size_t stack_size, std::function<void()> work) override;
    void run_detached();
};

struct FakeEnvironment final : Environment {
    std::map<std::string, std::string, std::less<>> variables;
    Result<std::filesystem::path> app_data{std::filesystem::path("/home/officer/.local/share")};
    Result<std::filesystem::path> downloads{std::filesystem::path("/home/officer/Downloads")};
    std::optional<std::string> variable(std::string_view name) override;
    Result<std::filesystem::path> local_app_data_dir() override { return app_data; }
    Result<std::filesystem::path> downloads_dir() override { return downloads; }
};

struct FakeFileSystem final : FileSystem {
    std::set<std::filesystem::path> dirs;
    std::map<std::filesystem::path, std::string> files;
    std::set<std::filesystem::path> private_files;  // written through the atomic private write
    std::set<std::filesystem::path> locked_elsewhere;
    std::set<std::filesystem::path> held_locks;
    std::set<std::filesystem::path> failing;  // paths whose creation or writing fails
    Status create_dir_all(const std::filesystem::path& dir) override;
    Status write_file(const std::filesystem::path& file, std::string_view bytes) override;
    Result<std::optional<std::string>> read_file(const std::filesystem::path& file) override;
    Status write_private_file_atomically(const std::filesystem::path& file,
                                         std::string_view bytes) override;
    bool exists(const std::filesystem::path& file) override;
    Result<LockAttempt> try_lock_file(const std::filesystem::path& file) override;
};

// All fakes together, with the platform record the shell takes.
struct FakePlatform {
    Machine machine;
    FakeConsole console;
    FakeClock clock;
    FakeTcp tcp{machine};
    FakeProcessList processes{machine};
    FakeChildren children{machine, clock};
    FakeTasks tasks;
    FakeEnvironment environment;
    FakeFileSystem files;

    Platform platform() {
        return {console, clock, tcp, processes, children, tasks, environment, files};
    }
};

}  // namespace teskar::desktop::fakes
