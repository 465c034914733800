/*
 * Runs SecretServiceVault and the SMTP password functions against no bus at all and against a real
 * keyring on a private bus. The helpers build that surrounding: ScopedVariable changes the process
 * environment and puts it back, and PrivateSessionBus starts a dbus-daemon, points
 * DBUS_SESSION_BUS_ADDRESS at it and stops it at the end. The bus must be running before
 * start_keyring() is called, and the keyring must answer before a vault is used. The environment
 * is shared by the whole process and inherited by the programs started here.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "app/services/email_admin_service.hpp"
#include "app/services/secret_service_vault.hpp"
#include "support/temp_dir.hpp"

namespace teskar::api {
namespace {

// Sets (or with nothing, unsets) an environment variable for the object's life.
class ScopedVariable {
  public:
    ScopedVariable(std::string name, const std::optional<std::string>& value)
        : name_(std::move(name)) {
        // The old value is copied before the change, since the pointer from getenv() may not
        // survive setenv(). A variable that was set but empty counts as set and is restored as
        // such.
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        value ? ::setenv(name_.c_str(), value->c_str(), 1) : ::unsetenv(name_.c_str());
    }
    ~ScopedVariable() {
        old_ ? ::setenv(name_.c_str(), old_->c_str(), 1) : ::unsetenv(name_.c_str());
    }

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// Collects what the command writes to its standard output. The result is empty if the command
// could not be started or printed nothing; its exit status is not looked at.
std::string command_output(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[256];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

// Replaces the first occurrence only. A missing text throws, because a bus started from an
// unchanged configuration would listen at another address than the one the test uses.
void replace(std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("unexpected bus configuration");
    text.replace(at, from.size(), to);
}

// A private session bus of this test that starts no services on demand; the keyring
// daemon, once started on it, ends with it.
class PrivateSessionBus {
  public:
    PrivateSessionBus() {
        address_ = "unix:path=" + (folder_ / "bus").string();
        // The standard session bus, listening here, without its service folders.
        std::string config = test::read_file("/usr/share/dbus-1/session.conf");
        replace(config, "<listen>unix:tmpdir=/tmp</listen>", "<listen>" + address_ + "</listen>");
        // Without service folders the bus has nothing to start on demand, so a Secret Service
        // appears only after start_keyring().
        replace(config, "<standard_session_servicedirs />", "");
        test::write_file(folder_ / "bus.conf", config);
        // With --fork the command returns while the daemon runs on, and --print-pid=1 writes the
        // daemon's process id to the pipe.
        const std::string pid =
            command_output("dbus-daemon --config-file=" + (folder_ / "bus.conf").string() +
                           " --fork --print-pid=1 2>/dev/null");
        pid_ = std::atoi(pid.c_str());
        // atoi() gives 0 for empty output. Such a value must not reach kill(), where 0 and
        // negative numbers address whole groups of processes; after a throw here the destructor
        // does not run.
        if (pid_ <= 0) throw std::runtime_error("dbus-daemon did not start");
        // Set last, so a failed start leaves the environment as it was.
        variable_.emplace("DBUS_SESSION_BUS_ADDRESS", address_);
    }
    // The daemon is signalled first; then the members go in reverse order, which restores the
    // variable before the folder is given up.
    ~PrivateSessionBus() { ::kill(pid_, SIGTERM); }

    // GNOME Keyring's Secret Service on this bus, with an unlocked login keyring.
    bool start_keyring() const {
        // Home and data folders lie in the test's own folder, which keeps the user's real keyring
        // out of the test.
        const std::string home = folder_.path().string();
        const std::string command = "printf unlock | env HOME=" + home + " XDG_DATA_HOME=" + home +
                                    "/data XDG_RUNTIME_DIR=" + home +
                                    " DBUS_SESSION_BUS_ADDRESS=" + address_ +
                                    " gnome-keyring-daemon --unlock --components=secrets "
                                    "--daemonize >/dev/null 2>&1";
        // The status of a pipeline is that of its last command, here the keyring daemon's launch.
        // Because of --daemonize, success does not yet mean that the service answers on the bus.
        return std::system(command.c_str()) == 0;
    }

  private:
    test::TempDir folder_;
    std::string address_;
    int pid_ = 0;
    std::optional<ScopedVariable> variable_;
};

bool installed(const std::string& program) {
    // system() runs a shell, whose command -v succeeds only if it can find the program.
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(SecretServiceVault, WithoutASessionBusTheVaultIsUnavailable) {
    const test::TempDir empty_runtime;
    const ScopedVariable bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    const ScopedVariable runtime("XDG_RUNTIME_DIR", empty_runtime.path().string());
    const ScopedVariable password("TESKAR_SMTP_PASSWORD", std::nullopt);
    const SmtpPasswordSources sources{"", std::make_shared<SecretServiceVault>()};
    EXPECT_FALSE(sources.vault->available());
    EXPECT_EQ(password_source(sources), "Not configured");
    EXPECT_EQ(get_smtp_password(sources), "");
    EXPECT_EQ(save_smtp_password("s3cret", sources).message,
              "The operating-system credential provider is unavailable. Set TESKAR_SMTP_PASSWORD "
              "in apps/api/.env instead.");
    EXPECT_EQ(clear_smtp_password(sources).message,
              "The operating-system credential provider is unavailable.");
}

TEST(SecretServiceVault, StoresReadsAndRemovesThroughARealSecretService) {
    if (!installed("dbus-daemon") || !installed("gnome-keyring-daemon"))
        GTEST_SKIP() << "needs dbus-daemon and gnome-keyring-daemon";
    const ScopedVariable password("TESKAR_SMTP_PASSWORD", std::nullopt);
    const PrivateSessionBus bus;

    // A bus without a Secret Service offers no vault.
    EXPECT_FALSE(SecretServiceVault().available());

    ASSERT_TRUE(bus.start_keyring());
    auto vault = std::make_shared<SecretServiceVault>();
    // Waits up to 50 * 100 ms, about five seconds, for the keyring to appear on the bus. If it is
    // there at once, nothing sleeps.
    for (int tries = 0; !vault->available() && tries < 50; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        vault = std::make_shared<SecretServiceVault>();  // each asks the bus once
    }
    ASSERT_TRUE(vault->available());
    // Built only after the loop, which may have replaced the vault several times.
    const SmtpPasswordSources sources{"", vault};

    EXPECT_EQ(password_source(sources), "Not configured");
    const CredentialChange saved = save_smtp_password("s3cret with spaces · ü", sources);
    EXPECT_TRUE(saved.success) << saved.message;
    // Read past the password functions, to show that blanks and non-ASCII characters are stored
    // unchanged.
    EXPECT_EQ(vault->read(kSmtpVaultService, kSmtpVaultAccount), "s3cret with spaces · ü");
    EXPECT_EQ(password_source(sources), "Windows Credential Manager");
    EXPECT_EQ(get_smtp_password(sources), "s3cret with spaces · ü");

    EXPECT_TRUE(save_smtp_password("replaced", sources).success);
    EXPECT_EQ(get_smtp_password(sources), "replaced");
    // The entry is the one other tools find by service and user name.
    EXPECT_EQ(vault->read("TESKAR_PLATFORM_SMTP", "shared-email-account"), "replaced");
    // Same service, other account: the lookup has to match both.
    EXPECT_EQ(vault->read("TESKAR_PLATFORM_SMTP", "another-account"), std::nullopt);

    EXPECT_EQ(clear_smtp_password(sources).message, "Stored SMTP password removed.");
    EXPECT_EQ(get_smtp_password(sources), "");
    // The entry is already gone, and that is reported as a failure, not as a second success.
    const CredentialChange again = clear_smtp_password(sources);
    EXPECT_FALSE(again.success);
    EXPECT_EQ(again.message,
              "No stored password was removed: no password stored for shared-email-account at "
              "TESKAR_PLATFORM_SMTP");
}

}  // namespace
}  // namespace teskar::api
