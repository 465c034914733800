// The Linux platform layer against the real system: sockets, processes, files and threads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/linux/linux_platform.h"

namespace teskar::desktop::linux_platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A fresh folder under the system's temporary folder, removed afterwards.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp overwrites the X characters inside the buffer it is given, so the pattern has to
        // be a writable string; the result is copied into `path` before that buffer goes away.
        std::string pattern = (fs::temp_directory_path() / "teskar-desktop-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    // Tests declare the folder ahead of the objects that work in it, so it is destroyed after
    // them.
    ~TempDir() { fs::remove_all(path); }
};

fs::path write_script(const fs::path& dir, const std::string& name, const std::string& body) {
    const fs::path file = dir / name;
    // The temporary stream closes at the end of this statement. The script must be complete and no
    // longer open for writing before it is started, because Linux refuses to execute a file that
    // some process still has open for writing.
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(file, fs::perms::owner_all);
    return file;
}

// True once `pid` has ended (gone, or a zombie nobody reaped yet).
bool ended(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // A process that is gone has no stat file, so the failed read counts as ended.
    if (!std::getline(stat, line)) return true;
    // The state letter follows the command name, which stands in parentheses and may itself
    // contain spaces or parentheses. Searching for the last one copes with that: in "4242 (a) b) Z
    // 1" it finds the parenthesis after b, and two characters further on stands Z.
    return line.substr(line.rfind(')') + 2, 1) == "Z";
}

// Polls every 20 ms and returns as soon as the process has ended, so a generous limit such as 20s
// costs nothing when all goes well. Expecting false always spends the whole limit: 200ms means ten
// checks, at 0 to 180 ms of counted sleep, and a last one after the loop.
bool ends_within(int pid, std::chrono::milliseconds limit) {
    for (auto waited = 0ms; waited < limit; waited += 20ms) {
        if (ended(pid)) return true;
        std::this_thread::sleep_for(20ms);
    }
    return ended(pid);
}

// Text is joined across events because a stream may arrive in pieces of any size. Terminations are
// kept as a list so that a test can insist on exactly one.
struct Drained {
    std::string out;
    std::string err;
    std::vector<ChildEvent> terminations;
};

// Every report until the channel closes (after the child ended and its handle was released).
Drained drain(ChildEventReceiver& events) {
    Drained drained;
    while (auto event = events.next_child_event()) {
        if (event->kind == ChildEvent::Kind::stdout_bytes) drained.out += event->text;
        if (event->kind == ChildEvent::Kind::stderr_bytes) drained.err += event->text;
        if (event->kind == ChildEvent::Kind::terminated) drained.terminations.push_back(*event);
    }
    return drained;
}

// Reads a child's standard output until it holds a full line.
std::string first_line(ChildEventReceiver& events) {
    // Anything that arrives in the same event after the first newline is dropped, and a later
    // drain will not see it. If the channel closes before a newline, the search yields npos and
    // the partial text is returned.
    std::string out;
    while (out.find('\n') == std::string::npos) {
        auto event = events.next_child_event();
        if (!event) break;
        if (event->kind == ChildEvent::Kind::stdout_bytes) out += event->text;
    }
    return out.substr(0, out.find('\n'));
}

TEST(SocketProbe, ConnectsOnlyToAListeningPort) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and the kernel picks a free one at bind; getsockname then reads
    // back which. A fixed port could collide with something already running on the machine.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const auto port = ntohs(address.sin_port);
    SocketProbe probe;

    EXPECT_TRUE(probe.connect_with_timeout("127.0.0.1", port, 250ms));
    ::close(listener);
    EXPECT_FALSE(probe.connect_with_timeout("127.0.0.1", port, 250ms));
    // Text that cannot be parsed as an address has to yield plain false, just like a refused
    // connection.
    EXPECT_FALSE(probe.connect_with_timeout("not an address", port, 250ms));
}

TEST(ChildProcesses, StartTheSidecarWithTheEnvironmentAndReportItsStreamsAndExit) {
    TempDir dir;
    write_script(dir.path, "teskar-api",
                 "echo \"args=$# dir=$TESKAR_DESKTOP_DATA_DIR port=$TESKAR_DESKTOP_API_PORT\"\n"
                 "echo complaint >&2\nexit 3");
    SpawnedChildProcesses children(dir.path);
    ::setenv("TESKAR_DESKTOP_API_PORT", "1", 1);  // replaced, not duplicated

    const auto program = children.locate_sidecar("teskar-api");
    ASSERT_TRUE(program) << program.error();
    EXPECT_EQ(program.value(), (dir.path / "teskar-api").string());
    // The parent's own port variable is still "1" here, so the child printing 8765 shows that the
    // given value wins. The space in the data folder shows that a value arrives in one piece.
    auto spawned = children.spawn_sidecar(
        {program.value(),
         {},
         {{"TESKAR_DESKTOP_DATA_DIR", "/srv/data dir"}, {"TESKAR_DESKTOP_API_PORT", "8765"}}});
    ::unsetenv("TESKAR_DESKTOP_API_PORT");
    ASSERT_TRUE(spawned) << spawned.error();
    spawned.value().handle.reset();  // the channel closes once the released child is reaped
    const Drained drained = drain(*spawned.value().events);

    EXPECT_EQ(drained.out, "args=0 dir=/srv/data dir port=8765\n");
    EXPECT_EQ(drained.err, "complaint\n");
    ASSERT_EQ(drained.terminations.size(), 1u);
    EXPECT_EQ(drained.terminations[0].exit_code, 3);
}

TEST(ChildProcesses, MissingOrBrokenSidecarsAreErrors) {
    TempDir dir;
    SpawnedChildProcesses children(dir.path);
    const auto missing = children.locate_sidecar("teskar-api");
    ASSERT_FALSE(missing);
    EXPECT_THAT(missing.error(), ::testing::HasSubstr("No such file or directory"));

    // The literal is split because a hex escape takes in every hex digit that follows: written
    // together, the E of ELF would become part of the escape. The file is executable but has no
    // valid header, so the start itself must fail.
    std::ofstream(dir.path / "teskar-api") << "\x7f"
                                           << "ELF-not-really";
    fs::permissions(dir.path / "teskar-api", fs::perms::owner_all);
    const auto broken = children.spawn_sidecar({(dir.path / "teskar-api").string(), {}, {}});
    EXPECT_FALSE(broken);
}

TEST(ChildProcesses, TheExitedChildKeepsItsProcessIdUntilTheHandleIsReleased) {
    TempDir dir;
    SpawnedChildProcesses children(dir.path);
    auto spawned = children.spawn_sidecar({write_script(dir.path, "quick", "exit 0"), {}, {}});
    ASSERT_TRUE(spawned);
    const int pid = spawned.value().handle->child_pid();
    auto events = spawned.value().events;

    while (auto event = events->next_child_event()) {
        // Reading on would block: the channel stays open while the handle is held, even though the
        // child has ended.
        if (event->kind == ChildEvent::Kind::terminated) break;
    }
    // While the zombie exists the kernel cannot give its number to another process, so a signal
    // sent through the handle cannot hit a stranger.
    EXPECT_TRUE(fs::exists("/proc/" + std::to_string(pid))) << "still reserved as a zombie";
    spawned.value().handle.reset();
    // Draining waits for the channel to close, which happens after the reaping; without it the
    // next check would race with the reaper.
    drain(*events);
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid))) << "reaped after the release";
}

TEST(ChildProcesses, ReleasingTheHandleLeavesTheProcessRunning) {
    TempDir dir;
    SpawnedChildProcesses children(dir.path);
    // exec replaces the shell with sleep, so the child's process id is that of sleep itself and
    // killing it leaves no orphan behind.
    auto spawned =
        children.spawn_sidecar({write_script(dir.path, "slow", "exec sleep 30"), {}, {}});
    ASSERT_TRUE(spawned);
    const int pid = spawned.value().handle->child_pid();

    spawned.value().handle.reset();

    EXPECT_FALSE(ends_within(pid, 200ms));
    ::kill(pid, SIGKILL);
    EXPECT_TRUE(ends_within(pid, 20s));
}

TEST(ChildProcesses, FacilityKillEndsTheChild) {
    TempDir dir;
    SpawnedChildProcesses children(dir.path);
    auto spawned =
        children.spawn_sidecar({write_script(dir.path, "slow", "exec sleep 30"), {}, {}});
    ASSERT_TRUE(spawned);

    ASSERT_TRUE(spawned.value().handle->kill_child());
    spawned.value().handle.reset();
    const Drained drained = drain(*spawned.value().events);

    ASSERT_EQ(drained.terminations.size(), 1u);
    EXPECT_EQ(drained.terminations[0].signal, SIGKILL);
    // A child ended by a signal has no exit code; the two fields tell the two kinds of ending
    // apart.
    EXPECT_FALSE(drained.terminations[0].exit_code);
}

TEST(ChildProcesses, StopRequestLetsTheChildEndItself) {
    TempDir dir;
    SpawnedChildProcesses children(dir.path);
    // A shell runs its trap only after the current foreground command returns, so the short sleeps
    // keep the reaction quick. "ready" is printed once the trap is set; a TERM sent before that
    // would end the script by signal instead of with code 3.
    const std::string script = "trap 'exit 3' TERM\necho ready\nwhile :; do sleep 0.05; done";
    auto spawned = children.spawn_sidecar({write_script(dir.path, "gentle", script), {}, {}});
    ASSERT_TRUE(spawned);
    auto& handle = spawned.value().handle;
    ASSERT_EQ(first_line(*spawned.value().events), "ready");
    // A wait of zero is a mere poll, and the script is still looping.
    EXPECT_FALSE(handle->wait_for_exit(0ms));

    ASSERT_TRUE(handle->request_stop());
    EXPECT_TRUE(handle->wait_for_exit(20s));
    handle.reset();
    const Drained drained = drain(*spawned.value().events);

    ASSERT_EQ(drained.terminations.size(), 1u);
    EXPECT_EQ(drained.terminations[0].exit_code, 3) << "its own handler ended it";
}

TEST(ChildProcesses, ChildIgnoringTheStopRequestOutlivesTheWaitUntilKilled) {
    TempDir dir;
    SpawnedChildProcesses children(dir.path);
    // An ignored signal stays ignored across exec, whereas a trap with a handler would be reset.
    // That is why sleep, too, ignores TERM here.
    auto spawned = children.spawn_sidecar(
        {write_script(dir.path, "stubborn", "trap '' TERM\necho ready\nexec sleep 30"), {}, {}});
    ASSERT_TRUE(spawned);
    auto& handle = spawned.value().handle;
    ASSERT_EQ(first_line(*spawned.value().events), "ready");

    ASSERT_TRUE(handle->request_stop());
    EXPECT_FALSE(handle->wait_for_exit(300ms));
    EXPECT_FALSE(ended(handle->child_pid()));
    ASSERT_TRUE(handle->kill_child());
    EXPECT_TRUE(handle->wait_for_exit(20s));
}

TEST(ChildProcesses, AnEndedChildTakesTheStopRequestAndIsFoundEndedAtOnce) {
    TempDir dir;
    SpawnedChildProcesses children(dir.path);
    auto spawned = children.spawn_sidecar({write_script(dir.path, "quick", "exit 0"), {}, {}});
    ASSERT_TRUE(spawned);
    // Waits for the termination report, so that the stop request below meets a zombie and not a
    // script that is still running. Signalling a zombie succeeds, as its process id is still
    // taken.
    while (auto event = spawned.value().events->next_child_event()) {
        if (event->kind == ChildEvent::Kind::terminated) break;
    }

    EXPECT_TRUE(spawned.value().handle->request_stop());
    EXPECT_TRUE(spawned.value().handle->wait_for_exit(0ms));
}

TEST(ProcessList, EndingTheTreeEndsTheChildAndItsDescendants) {
    TempDir dir;
    SpawnedChildProcesses children(dir.path);
    ProcfsProcessList processes(dir.path);
    // The script puts a sleep in the background, prints that process's id and waits, which is how
    // the test learns the grandchild's number.
    auto spawned = children.spawn_sidecar(
        {write_script(dir.path, "parent", "sleep 30 &\necho $!\nwait"), {}, {}});
    ASSERT_TRUE(spawned);
    const int pid = spawned.value().handle->child_pid();
    const int grandchild = std::stoi(first_line(*spawned.value().events));

    EXPECT_EQ(processes.end_process_tree(pid).value(), 0);

    EXPECT_TRUE(ends_within(pid, 20s));
    // The grandchild is not this program's child, so whether it vanishes or lingers as a zombie
    // depends on who inherits it; both count as ended.
    EXPECT_TRUE(ends_within(grandchild, 20s));
    spawned.value().handle.reset();
    drain(*spawned.value().events);
}

TEST(ProcessList, ImageCleanupEndsOnlyOurOwnSidecar) {
    TempDir ours;
    TempDir elsewhere;
    for (const fs::path& dir : {ours.path, elsewhere.path}) {
        // A copied binary gives a process whose executable lies in the chosen folder, while a
        // script would run as /bin/sh. The two copies share a name and differ only in their
        // folder.
        fs::copy_file("/bin/sleep", dir / "teskar-api");
    }
    SpawnedChildProcesses our_children(ours.path);
    SpawnedChildProcesses other_children(elsewhere.path);
    auto stale = our_children.spawn_sidecar({(ours.path / "teskar-api").string(), {"30"}, {}});
    auto other =
        other_children.spawn_sidecar({(elsewhere.path / "teskar-api").string(), {"30"}, {}});
    ASSERT_TRUE(stale && other);
    const int stale_pid = stale.value().handle->child_pid();
    const int other_pid = other.value().handle->child_pid();
    stale.value().handle.reset();  // as if an earlier desktop program had left it running
    ProcfsProcessList processes(ours.path);

    // The name carries .exe although the file on disk does not, and it still has to match.
    EXPECT_EQ(processes.end_image_processes("teskar-api.exe").value(), 0);

    EXPECT_TRUE(ends_within(stale_pid, 20s));
    EXPECT_FALSE(ends_within(other_pid, 200ms)) << "a teskar-api elsewhere is not ours";
    // Nothing of ours is left, so the answer is 128 and not 0, even though the copy in the other
    // folder is still running.
    EXPECT_EQ(processes.end_image_processes("teskar-api.exe").value(), 128);
    ASSERT_TRUE(other.value().handle->kill_child());
}

TEST(FileSystem, PrivateAtomicWritesReplaceTheFileWithOwnerOnlyAccess) {
    TempDir dir;
    PosixFileSystem files;
    const fs::path file = dir.path / "desktop-client-config.json";
    // The old content is 22 bytes and the new one 13, so overwriting without truncating would
    // leave a visible tail. Opening up the permissions shows that the replacement does not inherit
    // the old mode.
    ASSERT_TRUE(files.write_file(file, "old and longer content"));
    fs::permissions(file, fs::perms::all);

    ASSERT_TRUE(files.write_private_file_atomically(file, "{\"new\":true}\n"));

    EXPECT_EQ(files.read_file(file).value(), std::optional<std::string>("{\"new\":true}\n"));
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1)
        << "no temporary file is left behind";
    EXPECT_FALSE(files.write_private_file_atomically(dir.path / "missing" / "x", "y"));
    // An absent file is a successful read with an empty value, not an error.
    EXPECT_FALSE(files.read_file(dir.path / "absent").value().has_value());
}

TEST(FileSystem, OneLockHolderAtATime) {
    TempDir dir;
    PosixFileSystem files;
    const fs::path lock_file = dir.path / "teskar-operations-desktop.lock";

    auto first = files.try_lock_file(lock_file);
    ASSERT_TRUE(first && first.value().lock);
    // The same process asks again and must be refused. POSIX record locks belong to the process
    // and would be granted a second time, so they could not pass this test.
    auto second = files.try_lock_file(lock_file);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second.value().lock);
    first.value().lock.reset();
    auto third = files.try_lock_file(lock_file);
    EXPECT_TRUE(third && third.value().lock);
}

TEST(Environment, LocalDataFolderFollowsTheXdgRule) {
    XdgEnvironment environment;
    // Copied into a string before HOME changes, since the pointer from getenv may not survive
    // setenv. The environment is shared with the other tests of this program, hence the restore at
    // the end.
    const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", "/home/officer", 1);

    ::setenv("XDG_DATA_HOME", "/var/xdg-data", 1);
    EXPECT_EQ(environment.local_app_data_dir().value(), "/var/xdg-data");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    // The XDG rule accepts absolute paths only, so a relative value is treated as if it were
    // unset.
    EXPECT_EQ(environment.local_app_data_dir().value(), "/home/officer/.local/share");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(environment.local_app_data_dir().value(), "/home/officer/.local/share");
    ::setenv("HOME", saved_home.c_str(), 1);
}

TEST(TaskRuntime, ConfigurationThreadGetsTheRequestedStack) {
    ThreadTaskRuntime tasks;
    // Written by the new thread and read right after the call without further synchronisation, so
    // the call must not return before the work is finished.
    std::size_t stack = 0;

    ASSERT_TRUE(tasks.spawn_thread_with_stack(8u * 1024u * 1024u, [&] {
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
    }));
    // At least, not exactly, because the system may round a stack size up.
    EXPECT_GE(stack, 8u * 1024u * 1024u);
}

}  // namespace
}  // namespace teskar::desktop::linux_platform
