#include "fakes/fake_platform.h"

namespace teskar::desktop::fakes {

bool FakeTcp::connect_with_timeout(std::string_view, std::uint16_t, std::chrono::milliseconds) {
    ++machine.probes;
    if (!machine.scripted_probes.empty()) {
        const bool answer = machine.scripted_probes.front();
        machine.scripted_probes.pop_front();
        return answer;
    }
    return machine.holder != PortHolder::nobody;
}

void Machine::end_service(int pid) {
    live_services.erase(pid);
    if (holder == PortHolder::our_service && !port_outlives_tree) holder = PortHolder::nobody;
}

Result<int> FakeProcessList::end_process_tree(int pid) {
    machine.calls.push_back("tree " + std::to_string(pid));
    if (tree_outcome) return *tree_outcome;
    if (machine.live_services.count(pid) == 0) return 128;
    machine.end_service(pid);
    return 0;
}

Result<int> FakeProcessList::end_image_processes(std::string_view image_name) {
    machine.calls.push_back("image " + std::string(image_name));
    const bool stale = machine.holder == PortHolder::stale_service;
    const bool leftover = machine.holder == PortHolder::our_service && machine.port_outlives_tree &&
                          machine.image_cleanup_frees_port;
    if (stale || leftover) machine.holder = PortHolder::nobody;
    return stale || leftover ? 0 : 128;
}

std::optional<ChildEvent> FakeEvents::next_child_event() {
    if (events.empty()) return std::nullopt;
    ChildEvent event = events.front();
    events.pop_front();
    return event;
}

Status FakeChildHandle::request_stop() {
    machine.calls.push_back("stop " + std::to_string(pid));
    if (machine.stop_request_error) return make_error(*machine.stop_request_error);
    if (machine.service_stops_when_asked && machine.live_services.count(pid) > 0) {
        machine.end_service(pid);
    }
    return Status::success();
}

bool FakeChildHandle::wait_for_exit(std::chrono::milliseconds within) {
    if (machine.live_services.count(pid) == 0) return true;
    clock.sleep_for(within);
    return false;
}

Status FakeChildHandle::kill_child() {
    machine.calls.push_back("kill " + std::to_string(pid));
    if (kill_error) return make_error(*kill_error);
    machine.live_services.erase(pid);
    return Status::success();
}

Result<std::string> FakeChildren::locate_sidecar(std::string_view) { return located; }

Result<SpawnedChild> FakeChildren::spawn_sidecar(const ChildCommand& command) {
    started.push_back(command);
    if (spawn_error) return make_error(*spawn_error);
    const int pid = next_pid++;
    machine.live_services.insert(pid);
    if (service_binds_port) machine.holder = PortHolder::our_service;
    auto events = std::make_shared<FakeEvents>();
    events->events = std::exchange(events_of_next_child, {});
    if (on_spawn) on_spawn();
    return SpawnedChild{events, std::make_unique<FakeChildHandle>(machine, clock, pid, kill_error)};
}

Status FakeTasks::spawn_thread_with_stack(std::size_t stack_size, std::function<void()> work) {
    thread_stacks.push_back(stack_size);
    if (thread_fails) return make_error("Resource temporarily unavailable");
    work();
    return Status::success();
}

void FakeTasks::run_detached() {
    for (auto& task : std::exchange(detached, {})) task();
}

std::optional<std::string> FakeEnvironment::variable(std::string_view name) {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
}

Status FakeFileSystem::create_dir_all(const std::filesystem::path& dir) {
    for (std::filesystem::path part = dir; !part.empty() && part != part.root_path();
         part = part.parent_path()) {
        if (failing.count(part) > 0) return make_error(part.string() + ": Permission denied");
    }
    for (std::filesystem::path part = dir; !part.empty() && part != part.root_path();
         part = part.parent_path()) {
        dirs.insert(part);
    }
    return Status::success();
}

Status FakeFileSystem::write_file(const std::filesystem::path& file, std::string_view bytes) {
    if (failing.count(file) > 0) return make_error(file.string() + ": Permission denied");
    files[file] = std::string(bytes);
    return Status::success();
}

Result<std::optional<std::string>> FakeFileSystem::read_file(const std::filesystem::path& file) {
    const auto found = files.find(file);
    if (found == files.end()) return std::optional<std::string>();
    return std::optional<std::string>(found->second);
}

Status FakeFileSystem::write_private_file_atomically(const std::filesystem::path& file,
                                                     std::string_view bytes) {
    if (Status written = write_file(file, bytes); !written) return written;
    private_files.insert(file);
    return Status::success();
}

bool FakeFileSystem::exists(const std::filesystem::path& file) {
    return files.count(file) > 0 || dirs.count(file) > 0;
}

Result<LockAttempt> FakeFileSystem::try_lock_file(const std::filesystem::path& file) {
    if (failing.count(file) > 0) return make_error(file.string() + ": Read-only file system");
    if (locked_elsewhere.count(file) > 0) return LockAttempt{};
    held_locks.insert(file);
    struct HeldLock final : FileLock {};
    return LockAttempt{std::make_unique<HeldLock>()};
}

}  // namespace teskar::desktop::fakes
