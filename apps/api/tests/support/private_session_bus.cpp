/*
 * Starts a D-Bus daemon on a socket in a temporary folder and, on request, a keyring daemon
 * connected to it. The constructor derives the bus configuration from the system's own, starts the
 * daemon and only then redirects this process's environment variable. start_keyring can be called
 * after that; it polls the bus until the secrets name has an owner.
 */
#include "support/private_session_bus.hpp"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace teskar::test {
namespace {

// The exit status is dropped and a failed popen gives "", so callers must judge by the text alone.
std::string command_output(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[256];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

// Changes the first match only. A missing text throws, so a system configuration of another form
// stops the test instead of leaving the bus at its default address.
void replace(std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("unexpected bus configuration");
    text.replace(at, from.size(), to);
}

bool installed(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

ScopedVariable::ScopedVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
    // Copied before setenv, which may invalidate the pointer. A variable that was unset leaves
    // old_ empty and is unset again at the end; one set to "" gets "" back.
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    value ? ::setenv(name_.c_str(), value->c_str(), 1) : ::unsetenv(name_.c_str());
}

ScopedVariable::~ScopedVariable() {
    old_ ? ::setenv(name_.c_str(), old_->c_str(), 1) : ::unsetenv(name_.c_str());
}

bool secret_service_tools_installed() {
    return installed("dbus-daemon") && installed("gnome-keyring-daemon");
}

PrivateSessionBus::PrivateSessionBus() {
    address_ = "unix:path=" + (folder_ / "bus").string();
    // The standard session bus, listening here, without its service folders.
    std::string config = read_file("/usr/share/dbus-1/session.conf");
    replace(config, "<listen>unix:tmpdir=/tmp</listen>", "<listen>" + address_ + "</listen>");
    replace(config, "<standard_session_servicedirs />", "");
    write_file(folder_ / "bus.conf", config);
    const std::string pid =
        command_output("dbus-daemon --config-file=" + (folder_ / "bus.conf").string() +
                       " --fork --print-pid=1 2>/dev/null");
    // atoi stops at the line end, so "4321\n" gives 4321; no output gives 0 and counts as a failed
    // start.
    pid_ = std::atoi(pid.c_str());
    if (pid_ <= 0) throw std::runtime_error("dbus-daemon did not start");
    // Comes last, so a constructor that throws leaves the environment as it was.
    variable_.emplace("DBUS_SESSION_BUS_ADDRESS", address_);
}

// The daemon is signalled first; then the members go in reverse order, restoring the variable
// before the folder with the socket is removed.
PrivateSessionBus::~PrivateSessionBus() { ::kill(pid_, SIGTERM); }

bool PrivateSessionBus::start_keyring() const {
    const std::string home = folder_.path().string();
    // The password is read from standard input, and printf adds no newline that would become part
    // of it. HOME and the XDG folders lie in the temporary folder, which keeps the user's own
    // keyrings out of the test.
    const std::string command = "printf unlock | env HOME=" + home + " XDG_DATA_HOME=" + home +
                                "/data XDG_RUNTIME_DIR=" + home +
                                " DBUS_SESSION_BUS_ADDRESS=" + address_ +
                                " gnome-keyring-daemon --unlock --components=secrets "
                                "--daemonize >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    const std::string ask_owner =
        "dbus-send --bus=" + address_ +
        " --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus "
        "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null";
    // The daemon may take a while to claim its name on a loaded machine.
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         std::chrono::steady_clock::now() < deadline;) {
        // A "false" reply and a failed dbus-send, which prints nothing here, both just lead to the
        // next try.
        if (command_output(ask_owner).find("true") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}  // namespace teskar::test
