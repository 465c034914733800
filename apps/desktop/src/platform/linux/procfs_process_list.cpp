/*
 * Ends processes with SIGKILL, either a whole group through its leader's id or those of this user
 * that run the sidecar, together with the groups they lead. The second way takes one snapshot of
 * the ids in /proc, collects matches and led groups first, then visits the same ids again and
 * checks each candidate once more before the signal. Both ways return 128 when nothing was found.
 */
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "platform/linux/linux_platform.h"
#include "platform/linux/pidfd.h"

namespace teskar::desktop::linux_platform {

namespace {

namespace fs = std::filesystem;

constexpr int kNothingFound = 128;  // the process killer's code for "no such process"

struct ProcessInfo {
    int pid = 0;
    int pgid = 0;
    fs::path exe;
};

// What /proc says about `pid` when it belongs to this user; empty otherwise.
std::optional<ProcessInfo> own_process(int pid) {
    const fs::path dir = "/proc/" + std::to_string(pid);
    struct stat status {};
    if (::stat(dir.c_str(), &status) != 0 || status.st_uid != ::geteuid()) return std::nullopt;

    std::ifstream stat_file(dir / "stat");
    std::string line;
    if (!std::getline(stat_file, line)) return std::nullopt;
    // The program name stands in parentheses and may hold spaces or ')' itself, so the fields are
    // read after the last ')'. From `42 (a) b) S 1 42` come the state S, the parent 1 and the
    // group 42.
    const std::size_t name_end = line.rfind(')');
    if (name_end == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(name_end + 1));
    std::string state;
    int parent = 0;
    ProcessInfo info;
    info.pid = pid;
    if (!(fields >> state >> parent >> info.pgid)) return std::nullopt;

    std::error_code error;
    std::string exe = fs::read_symlink(dir / "exe", error).string();
    constexpr std::string_view kDeleted = " (deleted)";
    // The kernel adds this suffix when the running program's file was removed or replaced; with it
    // left on, such a process would not match the sidecar's path. An unreadable link leaves `exe`
    // empty.
    if (exe.ends_with(kDeleted)) exe.resize(exe.size() - kDeleted.size());
    info.exe = exe;
    return info;
}

std::vector<int> process_ids() {
    std::vector<int> ids;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
            ids.push_back(std::stoi(name));
        }
    }
    return ids;
}

// Sends SIGKILL to `pid` through a pidfd after `still_target` confirmed, on that pidfd's
// process, that it is still the one meant.
template <class Check>
bool kill_verified(int pid, Check still_target) {
    // The pidfd is opened before the check and stays bound to one process. Should that process end
    // after the check, the signal fails instead of reaching a new process with the same id.
    const int pidfd = open_pidfd(pid);
    if (pidfd < 0) return false;
    bool sent = false;
    if (const auto info = own_process(pid); info && still_target(*info)) {
        sent = send_signal_through_pidfd(pidfd, SIGKILL) == 0;
    }
    ::close(pidfd);
    return sent;
}

}  // namespace

ProcfsProcessList::ProcfsProcessList(std::filesystem::path program_dir)
    : program_dir_(std::move(program_dir)) {}

Result<int> ProcfsProcessList::end_process_tree(int pid) {
    // The child leads its own process group, and the child-process facility keeps the exited
    // leader unreaped while its handle lives, so the group id cannot have been reused.
    if (pid <= 0) return kNothingFound;
    // A negative id addresses a group: -500 signals the members of group 500.
    if (::kill(-pid, SIGKILL) == 0) return 0;
    return errno == ESRCH ? kNothingFound : errno;
}

Result<int> ProcfsProcessList::end_image_processes(std::string_view image_name) {
    std::string program(image_name);
    // A name such as `tool.exe` is looked up here as `tool`.
    if (program.ends_with(".exe")) program.resize(program.size() - 4);
    std::error_code error;
    // The exe links in /proc hold resolved paths, so symbolic links in the sidecar's path must be
    // resolved too or the comparison fails.
    const fs::path sidecar = fs::weakly_canonical(program_dir_ / program, error);
    if (error) return make_error("cannot resolve " + (program_dir_ / program).string());

    const int self = ::getpid();
    const std::vector<int> ids = process_ids();
    std::set<int> matched;
    std::set<int> led_groups;
    for (const int pid : ids) {
        const auto info = own_process(pid);
        if (!info || pid == self || info->exe != sidecar) continue;
        matched.insert(pid);
        // Only a matching leader brings in its group. A sidecar that runs in somebody else's group
        // is ended alone, and the rest of that group is spared.
        if (info->pgid == pid) led_groups.insert(pid);
    }
    if (matched.empty()) return kNothingFound;

    const auto is_target = [&](const ProcessInfo& info) {
        return info.pid != self && (info.exe == sidecar || led_groups.count(info.pgid) > 0);
    };
    // Group ids are read afresh, as they may have changed since the first pass. `led_groups` was
    // filled before the first kill, so helpers are still found after their leader has been ended
    // in this loop.
    for (const int pid : ids) {
        const auto info = own_process(pid);
        if (!info || !(matched.count(pid) > 0 || led_groups.count(info->pgid) > 0)) continue;
        kill_verified(pid, is_target);
    }
    return 0;
}

}  // namespace teskar::desktop::linux_platform
