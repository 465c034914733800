// Entry point of teskar-api: prepares the data directory, fixes the desktop settings,
// sets up logging, prepares the database and serves on 127.0.0.1.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "app/app_resources.hpp"
#include "app/application.hpp"
#include "app/config/data_root.hpp"
#include "app/config/desktop_environment.hpp"
#include "app/config/settings.hpp"
#include "app/data_model/first_run.hpp"
#include "app/db/engine.hpp"
#include "app/logging.hpp"
#include "app/platform/atomic_file.hpp"
#include "app/platform/error_trace.hpp"
#include "app/platform/open_file_limit.hpp"
#include "app/services/accounts/initial_password.hpp"
#include "app/services/accounts/sample_data.hpp"
#include "app/text.hpp"

namespace teskar::api {
namespace {

constexpr const char* kBootstrapVersion = "0.8.3";
constexpr std::uint16_t kDefaultPort = 8765;

// A process started without standard output or error writes to the null device
// instead, so later writes succeed and are discarded.
void ensure_standard_streams() {
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1) continue;
        const int null_device = ::open("/dev/null", O_WRONLY);
        if (null_device >= 0 && null_device != fd) {
            ::dup2(null_device, fd);
            ::close(null_device);
        }
    }
    // A closed reading end of a piped stream must not end the service.
    std::signal(SIGPIPE, SIG_IGN);
}

std::uint16_t listening_port() {
    const char* raw = std::getenv("TESKAR_DESKTOP_API_PORT");
    if (!raw) return kDefaultPort;
    const auto port = parse_decimal_int(trim(raw));
    if (!port || *port < 0 || *port > 65535)
        throw std::invalid_argument(std::string("TESKAR_DESKTOP_API_PORT is not a port number: '") +
                                    raw + "'");
    return static_cast<std::uint16_t>(*port);
}

// One line saying what failed and where, then the whole trace.
void write_fatal_log(const DataRoot& data, const std::exception& error, const std::string& trace) {
    try {
        write_file_atomically(
            data.logs() / "desktop-api-fatal.log",
            "TESKAR desktop API failed to start: " + error_summary(error) + "\n\n" + trace);
    } catch (...) {
        // The fatal path must not fail on its own report.
    }
}

int serve_desktop_api(const DataRoot& data) {
    auto log = get_logger("teskar.desktop");
    record_throw_sites(true);
    try {
        const Settings& settings = get_settings();
        AppResources resources(settings, {}, data.space_reserve_file());
        db::Engine& engine = resources.context().engine;
        data_model::run_first_run_gate(engine, [&data, &engine] {
            std::cout << seed_sample_data(engine, [&data] {
                return desktop_initial_password(data.root);
            }) << std::endl;
        });
        Application application(resources.context());
        log->info("Application loaded; starting the local service");
        const std::uint16_t port = listening_port();
        application.run_startup_hook();
        application.serve(port, [] { record_throw_sites(false); });
        return EXIT_SUCCESS;
    } catch (const std::exception& error) {
        const std::string trace = describe_error(error);
        log->error("TESKAR desktop API failed to start\n{}", trace);
        write_fatal_log(data, error, trace);
        std::cerr << "teskar-api: " << error.what() << std::endl;
        return EXIT_FAILURE;
    }
}

}  // namespace
}  // namespace teskar::api

int main() {
    using namespace teskar::api;
    // Everything the service creates (database, logs, backups, evidence) is its owner's
    // alone: the database holds every password hash.
    ::umask(077);
    ensure_standard_streams();
    raise_open_file_limit();

    DataRoot data;
    SigningKey key;
    try {
        data = prepare_data_root(resolve_data_root());
        key = ensure_signing_key(data.signing_key_file());
        std::filesystem::current_path(data.root);
        apply_desktop_environment(data, key.value);
        configure_logging(data.logs() / "desktop-api.log");
    } catch (const std::exception& error) {
        std::cerr << "teskar-api: cannot prepare the data directory: " << error.what() << std::endl;
        return EXIT_FAILURE;
    }

    auto log = get_logger("teskar.desktop");
    log->info("Desktop data directory: {}", data.root.string());
    log->info("TESKAR desktop API bootstrap version {}", kBootstrapVersion);
    if (key.warning) log->warn("{}", *key.warning);
    return serve_desktop_api(data);
}
