#pragma once

#include <filesystem>
#include <mutex>
#include <string>

#include "platform/platform.h"

// The POSIX implementations of the platform interfaces.
namespace teskar::desktop::linux_platform {

class StderrConsole final : public Console {
  public:
    void print_stderr(std::string_view line) override;

  private:
    std::mutex mutex_;
};

class SteadyClock final : public Clock {
  public:
    std::chrono::steady_clock::time_point now() override;
    void sleep_for(std::chrono::milliseconds duration) override;
};

class SocketProbe final : public TcpProbe {
  public:
    bool connect_with_timeout(std::string_view address, std::uint16_t port,
                              std::chrono::milliseconds timeout) override;
};

// Ends process groups and, by image name, the processes of this user that run the sidecar
// beside the desktop executable; processes are addressed through pidfds, so a reused process
// id is never hit.
class ProcfsProcessList final : public ProcessList {
  public:
    explicit ProcfsProcessList(std::filesystem::path program_dir);
    Result<int> end_process_tree(int pid) override;
    Result<int> end_image_processes(std::string_view image_name) override;

  private:
    std::filesystem::path program_dir_;
};

class SpawnedChildProcesses final : public ChildProcessFacility {
  public:
    explicit SpawnedChildProcesses(std::filesystem::path program_dir);
    Result<std::string> locate_sidecar(std::string_view name) override;
    Result<SpawnedChild> spawn_sidecar(const ChildCommand& command) override;

  private:
    std::filesystem::path program_dir_;
};

class ThreadTaskRuntime final : public TaskRuntime {
  public:
    void spawn_async_task(std::function<void()> task) override;
    Status spawn_thread_with_stack(std::size_t stack_size, std::function<void()> work) override;
};

class XdgEnvironment final : public Environment {
  public:
    std::optional<std::string> variable(std::string_view name) override;
    Result<std::filesystem::path> local_app_data_dir() override;
    Result<std::filesystem::path> downloads_dir() override;
};

class PosixFileSystem final : public FileSystem {
  public:
    Status create_dir_all(const std::filesystem::path& dir) override;
    Status write_file(const std::filesystem::path& file, std::string_view bytes) override;
    Result<std::optional<std::string>> read_file(const std::filesystem::path& file) override;
    Status write_private_file_atomically(const std::filesystem::path& file,
                                         std::string_view bytes) override;
    bool exists(const std::filesystem::path& file) override;
    Result<LockAttempt> try_lock_file(const std::filesystem::path& file) override;
};

// The folder of the running executable.
Result<std::filesystem::path> executable_dir();

// The text of errno `code`.
std::string error_text(int code);

}  // namespace teskar::desktop::linux_platform
