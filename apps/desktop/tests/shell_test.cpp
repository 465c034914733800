/*
 * Runs the desktop shell from start to exit on in-memory fakes, and checks how the application
 * configuration is parsed. A shell test arranges the fakes first and then calls run(), which
 * returns only after the fake event loop has ended; what the window, the console and the service
 * saw is checked afterwards. Behaviour while the window is open is tested in the host's `loop`
 * function, which must be set before run(). Both groups read the real config/application.json, so
 * an edit to that file can fail tests here.
 */
#include "lib/shell.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "fakes/fake_platform.h"
#include "lib/application_config.h"

namespace teskar::desktop {
namespace {

using namespace teskar::desktop::fakes;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Begins with the fake environment's data folder. The fakes look paths up whole, so this has to
// match what the shell derives, character for character.
const std::filesystem::path kDataDir = "/home/officer/.local/share/Brantel/TESKAR Operations";

std::string application_json() {
    // The source folder is compiled in, so the working directory does not matter. If the file
    // cannot be opened the result is an empty string, which then shows up as invalid JSON.
    std::ifstream in(std::string(TESKAR_DESKTOP_SOURCE_DIR) + "/config/application.json");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Records what the shell asks of the window framework and lets the test drive the loop.
struct FakeWindowHost final : WindowHost {
    std::optional<std::string> build_error;
    std::optional<HostSpec> spec;
    HostCallbacks callbacks;
    std::function<void(FakeWindowHost&)> loop;  // what happens while the event loop runs
    Status build(const HostSpec& built, HostCallbacks given) override {
        // Returns before anything is recorded, so an empty `spec` after a run means that no window
        // was built.
        if (build_error) return make_error(*build_error);
        spec = built;
        callbacks = std::move(given);
        return Status::success();
    }
    int run() override {
        // Setup comes before the loop because tests rely on the service having been started by the
        // time their `loop` runs. The three closing events follow in this order even when a test
        // supplies no loop.
        callbacks.setup();
        if (loop) loop(*this);
        callbacks.on_run_event(RunEvent::close_requested);
        callbacks.on_run_event(RunEvent::exit_requested);
        callbacks.on_run_event(RunEvent::exit);
        return 0;
    }
};

const EmbeddedAssetTable kNoAssets{};

// One start of the program on the fakes.
struct ShellRun {
    FakePlatform fake;
    FakeWindowHost host;
    std::string config = application_json();

    int run() { return run_shell(fake.platform(), host, kNoAssets, {config, "PNG"}); }
};

// Inheriting from ShellRun lets tests name `fake` and `host` directly, while the table test below
// can still create separate runs of its own.
class Shell : public ::testing::Test, public ShellRun {};

TEST_F(Shell, OpensTheMainWindowStartsTheServiceAndStopsItOnClose) {
    EXPECT_EQ(run(), 0);

    ASSERT_TRUE(host.spec);
    const WindowSpec& window = host.spec->window;
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.title, "Y.M.I.R. FOLM");
    EXPECT_EQ(window.start_url, "teskar://localhost/index.html");
    EXPECT_EQ(std::tie(window.width, window.height, window.min_width, window.min_height),
              std::make_tuple(1480, 940, 1024, 700));
    EXPECT_TRUE(window.resizable && window.centered && window.decorations && window.visible);
    EXPECT_EQ(window.icon_png, "PNG");
    EXPECT_EQ(host.spec->origin.text(), "teskar://localhost");
    EXPECT_THAT(fake.tasks.thread_stacks, ElementsAre(8u * 1024u * 1024u));
    EXPECT_EQ(fake.children.started.size(), 1u) << "the setup step started the service";
    // Three closing events arrive, yet the service is asked to stop once and released once. 4242
    // is the first process id the fake hands out.
    EXPECT_THAT(fake.machine.calls, ElementsAre("stop 4242", "release 4242"));
    EXPECT_TRUE(fake.files.held_locks.count(kDataDir / "teskar-operations-desktop.lock"));
    EXPECT_THAT(fake.console.lines, IsEmpty());
}

TEST_F(Shell, PagesReachOnlyTheTwoDesktopCommands) {
    // A failing ASSERT leaves only this lambda; the run still goes on to its closing events.
    host.loop = [](FakeWindowHost& window) {
        const auto context = window.callbacks.invoke("desktop_context", "{}");
        ASSERT_TRUE(context && context->resolved);
        EXPECT_EQ(nlohmann::json::parse(context->payload)["api_running"], true);
        // There are two levels of refusal. A known command with unusable arguments gives an answer
        // whose `resolved` is false, whereas a command outside the permitted set gives no answer
        // at all.
        const auto update = window.callbacks.invoke("update_desktop_connection_config", "{}");
        ASSERT_TRUE(update);
        EXPECT_FALSE(update->resolved);
        EXPECT_FALSE(window.callbacks.invoke("plugin:shell|spawn", R"({"program":"sh"})"));
        EXPECT_FALSE(window.callbacks.invoke("plugin:shell|kill", R"({"pid":1})"));
    };
    run();
}

TEST_F(Shell, DownloadsGoToTheDownloadFolderUnderTheirBaseName) {
    // The existing file forces the number, which goes before the extension: report.pdf becomes
    // report (1).pdf. Nothing is called roster.csv yet, so that name stays as it is.
    fake.files.files["/home/officer/Downloads/report.pdf"] = "older";
    host.loop = [](FakeWindowHost& window) {
        const auto first = window.callbacks.download_destination("../../etc/report.pdf");
        ASSERT_TRUE(first);
        EXPECT_EQ(first.value(), "/home/officer/Downloads/report (1).pdf");
        // Backslashes must be cut as well. On Linux they are ordinary characters in a file name,
        // so the standard path functions would keep the whole text as one name.
        const auto second = window.callbacks.download_destination("C:\\exports\\roster.csv");
        ASSERT_TRUE(second);
        EXPECT_EQ(second.value(), "/home/officer/Downloads/roster.csv");
    };
    run();
}

TEST_F(Shell, SecondInstanceOnTheSameDataDirectoryExitsWithAMessage) {
    fake.files.locked_elsewhere.insert(kDataDir / "teskar-operations-desktop.lock");

    EXPECT_EQ(run(), 1);

    EXPECT_THAT(
        fake.console.lines,
        ElementsAre("TESKAR Operations is already running for the data directory " +
                    kDataDir.string() + "; close that window before starting another one."));
    EXPECT_FALSE(host.spec) << "no window was built";
    EXPECT_THAT(fake.children.started, IsEmpty());
    EXPECT_THAT(fake.machine.calls, IsEmpty()) << "the other instance's service is left alone";
}

TEST_F(Shell, UnlockableDataDirectoryIsReportedAndTheProgramGoesOn) {
    // Failing to create the lock differs from finding it held: the first is reported and the start
    // continues, the second ends the program with code 1.
    fake.files.failing.insert(kDataDir / "teskar-operations-desktop.lock");

    EXPECT_EQ(run(), 0);

    // Only the first line is checked, so later messages do not matter; at() throws if there is
    // none.
    EXPECT_EQ(fake.console.lines.at(0),
              "Unable to lock the desktop data directory: " + kDataDir.string() +
                  "/teskar-operations-desktop.lock: Read-only file system");
    EXPECT_TRUE(host.spec);
}

TEST_F(Shell, FatalStartFailuresEndTheProgramWithCode101) {
    struct Row {
        const char* name;
        std::function<void(ShellRun&)> arrange;
        std::string line;
    };
    const std::vector<Row> rows = {
        {"thread", [](ShellRun& shell) { shell.fake.tasks.thread_fails = true; },
         "unable to create thread with 8MiB stack"},
        {"configuration", [](ShellRun& shell) { shell.config = R"({"product":{}})"; },
         "The generated application context failed during creation: product.name is missing"},
        {"build", [](ShellRun& shell) { shell.host.build_error = "cannot open the display"; },
         "error while building TESKAR desktop application: cannot open the display"},
    };
    for (const Row& row : rows) {
        // A fresh run for each row, so that neither the arranged fault nor the recorded lines
        // carry over to the next.
        ShellRun shell;
        row.arrange(shell);
        EXPECT_EQ(shell.run(), 101) << row.name;
        EXPECT_THAT(shell.fake.console.lines, ElementsAre(row.line)) << row.name;
        // Each of these faults strikes before the setup step, so no service may have been started
        // that would need stopping.
        EXPECT_THAT(shell.fake.children.started, IsEmpty()) << row.name;
    }
}

TEST(ApplicationConfiguration, CarriesTheProductWindowPolicyAndCapability) {
    const auto config = build_application_context(application_json());
    ASSERT_TRUE(config) << config.error();
    const ApplicationConfig& app = config.value();

    EXPECT_EQ(app.product.name, "Y.M.I.R. FOLM");
    EXPECT_EQ(app.product.version, "1.0.0");
    EXPECT_EQ(app.product.identifier, "com.brantel.operations");
    EXPECT_EQ(app.product.package_name, "teskar-operations-desktop");
    EXPECT_EQ(app.product.description, "Y.M.I.R. FOLM Dispatcher for Windows");
    EXPECT_EQ(app.dev_url, "http://localhost:3000");
    EXPECT_EQ(app.dist_dir, "../web/dist");
    // Compared as one string, so the order of directives and of the sources within them counts
    // too.
    EXPECT_EQ(app.csp.text(),
              "default-src 'self'; "
              "connect-src 'self' http://127.0.0.1:8765 ws://127.0.0.1:8765 https: wss:; "
              "img-src 'self' data: blob: https://unpkg.com https://server.arcgisonline.com "
              "https://tile.openstreetmap.org https://*.tile.openstreetmap.org; "
              "script-src 'self' https://unpkg.com; "
              "style-src 'self' 'unsafe-inline' https://unpkg.com; "
              "font-src 'self' data:; object-src 'none'; frame-ancestors 'none'");
    EXPECT_THAT(app.bundle_icons, ElementsAre("icons/32x32.png", "icons/128x128.png",
                                              "icons/128x128@2x.png", "icons/icon.ico"));
    EXPECT_THAT(app.bundle_external_bin, ElementsAre("binaries/teskar-api"));
    EXPECT_TRUE(app.command_allowed("main", "desktop_context"));
    EXPECT_TRUE(app.command_allowed("main", "update_desktop_connection_config"));
    EXPECT_FALSE(app.command_allowed("main", "plugin:shell|spawn"));
    // Permission depends on the window label together with the command: the same command is
    // allowed for "main" and refused here.
    EXPECT_FALSE(app.command_allowed("other", "desktop_context"));
}

TEST(ApplicationConfiguration, FaultsNameTheItem) {
    // Changes the first occurrence only. The check is an EXPECT because ASSERT cannot be used in a
    // function that returns a value; if the text is not found, replace throws out_of_range and the
    // test fails there.
    auto broken = [](const std::string& from, const std::string& to) {
        std::string text = application_json();
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // Each row breaks one thing in otherwise valid text, so the message can have only one cause. A
    // width of 800, for example, is a proper number but lies below the minimum of 1024, so it gets
    // the size message and not the type message.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"not json", "the application configuration is not valid JSON"},
        {broken("\"width\": 1480", "\"width\": \"wide\""),
         "windows[main].width has the wrong type"},
        {broken("\"width\": 1480", "\"width\": 800"),
         "windows[main] is smaller than its minimum size"},
        {broken("\"label\": \"main\"", "\"label\": \"other\""),
         "config.windows has no window \"main\""},
        {broken("\"page_scheme\"", "\"scheme\""), "security.page_scheme is missing"},
        {broken("[\"default-src\", [\"'self'\"]]", "[\"default-src\"]"),
         "security.content_security_policy has a malformed directive"},
    };
    for (const auto& [text, error] : rows) {
        const auto config = build_application_context(text);
        ASSERT_FALSE(config) << error;
        EXPECT_EQ(config.error(), error);
    }
}

}  // namespace
}  // namespace teskar::desktop
