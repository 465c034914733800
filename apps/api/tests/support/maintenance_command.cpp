/*
 * Runs a program as a child process with an environment built from scratch and returns its exit
 * status, output and peak memory. The output goes through two temporary files in the working
 * folder, which are read once the child has ended and then removed. The maintenance functions look
 * the program up beside the API binary and go through run_program.
 */
#include "support/maintenance_command.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "support/temp_dir.hpp"

namespace teskar::test {

CommandStreams run_program(const std::filesystem::path& binary,
                           const std::map<std::string, std::string>& environment,
                           const std::filesystem::path& working_dir,
                           const std::vector<std::string>& arguments) {
    // The process id keeps test processes that share a working folder apart; calls within one
    // process must not overlap in the same folder.
    const auto output_file = working_dir / (".command-" + std::to_string(::getpid()) + ".out");
    const auto error_file = working_dir / (".command-" + std::to_string(::getpid()) + ".err");
    std::vector<std::string> entries = {
        std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
        std::string("HOME=") + (std::getenv("HOME") ? std::getenv("HOME") : "/tmp")};
    for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
    // These pointers refer into `entries`, which must not grow or change from here until execve.
    // The same holds for `argv` and `words`.
    std::vector<char*> envp;
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = {binary.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Opened before chdir, so a relative working_dir names the same files here as when the
        // parent reads them.
        const int out = ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        // _exit leaves the exit handlers and unflushed streams inherited from the test process
        // alone. 126 tells a failed chdir, 127 a failed execve.
        if (::chdir(working_dir.c_str()) != 0) ::_exit(126);
        ::execve(binary.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    // A signal is reported the way shells do: exit code 3 gives 3, a kill by signal 9 gives 128 +
    // 9 = 137. wait4 measures this child alone, not the largest of all children so far.
    CommandStreams result{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                          read_file(output_file), read_file(error_file), usage.ru_maxrss};
    std::filesystem::remove(output_file);
    std::filesystem::remove(error_file);
    return result;
}

CommandStreams run_maintenance_program(const std::string& program,
                                       const std::map<std::string, std::string>& environment,
                                       const std::filesystem::path& working_dir,
                                       const std::vector<std::string>& arguments) {
    return run_program(std::filesystem::path(TESKAR_API_BINARY).parent_path() / program,
                       environment, working_dir, arguments);
}

CommandResult run_maintenance_command(const std::string& program,
                                      const std::map<std::string, std::string>& environment,
                                      const std::filesystem::path& working_dir) {
    const CommandStreams streams = run_maintenance_program(program, environment, working_dir);
    return {streams.status, streams.both()};
}

}  // namespace teskar::test
