/*
 * Checks how the shell starts, watches and stops its one local API service, with scripted fakes in
 * place of real processes, port and clock. A test arranges the fake machine, then starts or stops
 * the service, sends run events or destroys the DesktopApp, and compares the ordered process
 * calls, the console lines, the start-up log and the slept time. Fixture tests share one setup,
 * while the parameterized suites build their own fake and app because each row arranges them
 * differently. Messages are compared word for word, so a changed sentence in the supervisor needs
 * the same change here.
 */
#include "lib/api_supervisor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "fakes/fake_platform.h"
#include "lib/desktop_app.h"

namespace teskar::desktop {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace teskar::desktop::fakes;

// Objects at namespace scope in one file are initialized from top to bottom, so this must stay
// above kStartupLog, which is built from it.
const std::filesystem::path kDataDir = "/home/officer/.local/share/Brantel/TESKAR Operations";
const std::filesystem::path kStartupLog = kDataDir / "logs" / "desktop-startup-error.log";
// The common tail of every message about a poisoned lock; the tests put the prefix of the failing
// step before it.
const std::string kPoisoned = "poisoned lock: another task failed inside";
const std::string kPortBusy =
    "Port 8765 is already in use by an unmanaged process. Close the other TESKAR instance or "
    "stop the process using that port, then reopen TESKAR Operations.";
// The 10 s in this sentence goes with the 10000 ms that the fake clock must have slept when the
// service ignores the stop request.
const std::string kUnanswered =
    "API process 4242 did not end within 10 s of the stop request; ending its process tree.";
// This line does not prove that a stale service was found: the unmanaged-listener test expects it
// too, followed by kPortBusy once the cleanup has not helped.
const std::string kStaleWarning =
    "Port 8765 is occupied before the managed API starts; removing a stale teskar-api.exe "
    "process.";

// Poisons the state by throwing while with_child runs the callback, after which later accesses
// fail with kPoisoned. The callback needs its explicit bool return type, since a body that only
// throws would be deduced as void. The catch keeps the exception from ending the test.
void poison(ApiProcess& state) {
    try {
        (void)state.with_child([](ApiProcess::Slot&) -> bool { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error&) {
    }
}

// Call this only on a state that is not poisoned, because value() has no bool to hand out when the
// access itself failed.
bool has_child(DesktopApp& app) {
    return app.api_process_state()
        .with_child([](ApiProcess::Slot& slot) { return slot != nullptr; })
        .value();
}

class Supervision : public ::testing::Test {
  protected:
    // The fake must be declared before the app: members are destroyed in reverse order, and the
    // app's destructor still stops the service and writes to the console through the fakes.
    FakePlatform fake;
    std::unique_ptr<DesktopApp> app = std::make_unique<DesktopApp>(fake.platform());

    // Starts the managed service and forgets what that start did.
    void start_running_service() {
        // A failing ASSERT leaves only this helper, not the test that called it, so the test body
        // would still run on.
        ASSERT_TRUE(start_local_api(*app));
        ASSERT_TRUE(has_child(*app));
        // The slept time, the files and the detached tasks are not reset. Tests that later expect
        // a slept time of 0 or exactly 10000 ms therefore rely on a start with a free port not
        // sleeping.
        fake.machine.calls.clear();
        fake.console.lines.clear();
        fake.children.started.clear();
        fake.machine.probes = 0;
    }

    void save_site_server_mode() {
        // Only the file changes here; a service that is already running stays until the next
        // start_local_api reads the mode and stops it.
        fake.files.files[kDataDir / "desktop-client-config.json"] =
            R"({"connection_mode":"site_server","site_server_url":"https://ops.example.com/api/v1",)"
            R"("configuration_locked":true})";
    }
};

// ---- start-up ------------------------------------------------------------------------------

TEST_F(Supervision, FreePortStartsOneServiceWithTheTwoVariablesAndStoresIt) {
    ASSERT_TRUE(start_local_api(*app));

    ASSERT_EQ(fake.children.started.size(), 1u);
    const ChildCommand& command = fake.children.started[0];
    EXPECT_EQ(command.program, "/opt/teskar/teskar-api");
    EXPECT_THAT(command.arguments, IsEmpty());
    // ElementsAre also fixes the order, and the data folder test below reads the first pair by its
    // index.
    EXPECT_THAT(
        command.environment,
        ElementsAre(
            std::pair<std::string, std::string>("TESKAR_DESKTOP_DATA_DIR", kDataDir.string()),
            std::pair<std::string, std::string>("TESKAR_DESKTOP_API_PORT", "8765")));
    EXPECT_TRUE(fake.files.dirs.count(kDataDir));
    EXPECT_TRUE(has_child(*app));
    // The fake only queues detached work, so no child event has been handled yet and the console
    // is still empty.
    EXPECT_EQ(fake.tasks.detached.size(), 1u) << "the event task is started";
    EXPECT_THAT(fake.console.lines, IsEmpty());
    EXPECT_FALSE(fake.files.files.count(kStartupLog));
    EXPECT_THAT(fake.machine.calls, IsEmpty()) << "nothing was killed";
}

TEST_F(Supervision, StoredServiceThatAnswersIsKeptAndNothingIsStarted) {
    start_running_service();

    ASSERT_TRUE(start_local_api(*app));

    EXPECT_THAT(fake.children.started, IsEmpty());
    EXPECT_THAT(fake.machine.calls, IsEmpty());
    EXPECT_THAT(fake.console.lines, IsEmpty());
    // The helper set the count to 0, so this is the single probe by which the second start learns
    // that the stored service answers.
    EXPECT_EQ(fake.machine.probes, 1);
}

TEST_F(Supervision, StoredServiceThatDiedIsStoppedAndReplaced) {
    start_running_service();
    // The live process and the port holder are separate facts in the fake, so a service that died
    // needs both cleared.
    fake.machine.live_services.clear();  // it exited on its own
    fake.machine.holder = PortHolder::nobody;
    // An exit code of 128 would count as a failed tree kill and lead to a fallback, so a killer
    // run by mistake would show in the calls below.
    fake.processes.tree_outcome = Result<int>(128);

    ASSERT_TRUE(start_local_api(*app));

    ASSERT_EQ(fake.children.started.size(), 1u);
    // The stop request is made even for a dead service; finding it ended, the supervisor goes
    // straight to releasing the handle.
    EXPECT_THAT(fake.machine.calls, ElementsAre("stop 4242", "release 4242"))
        << "an ended service is released without a kill";
    EXPECT_EQ(fake.clock.slept.count(), 0);
    EXPECT_TRUE(has_child(*app));
    EXPECT_FALSE(fake.files.files.count(kStartupLog));
}

TEST_F(Supervision, StaleServiceOnThePortIsEndedByImageNameBeforeTheStart) {
    fake.machine.holder = PortHolder::stale_service;

    ASSERT_TRUE(start_local_api(*app));

    EXPECT_THAT(fake.console.lines, ElementsAre(kStaleWarning));
    // The image-name cleanup frees the port in the fake, which lets the same start go on and spawn
    // its own service.
    EXPECT_THAT(fake.machine.calls, ElementsAre("image teskar-api.exe"));
    EXPECT_EQ(fake.children.started.size(), 1u);
    EXPECT_EQ(fake.clock.slept.count(), 0) << "start-up goes on as soon as the port is free";
}

TEST_F(Supervision, UnmanagedListenerFailsTheStartAfterFiveSecondsAndKeepsTheWindow) {
    fake.machine.holder = PortHolder::unmanaged;

    EXPECT_TRUE(start_local_api(*app)) << "the setup step always succeeds";

    EXPECT_THAT(fake.console.lines, ElementsAre(kStaleWarning, kPortBusy));
    EXPECT_EQ(fake.files.files.at(kStartupLog), kPortBusy) << "no trailing newline";
    // The wait is at least the full five seconds; the upper bound allows less than 200 ms of
    // overshoot from the last polling step.
    EXPECT_GE(fake.clock.slept, std::chrono::milliseconds(5000));
    EXPECT_LT(fake.clock.slept, std::chrono::milliseconds(5200));
    EXPECT_THAT(fake.children.started, IsEmpty());
    EXPECT_FALSE(has_child(*app));
}

TEST_F(Supervision, SiteServerModeStopsTheStoredServiceAndStartsNone) {
    start_running_service();
    save_site_server_mode();

    ASSERT_TRUE(start_local_api(*app));

    // The mode change is carried out by the start step itself: it ends the service left from local
    // mode and then returns without spawning.
    EXPECT_THAT(fake.machine.calls, ElementsAre("stop 4242", "release 4242"));
    EXPECT_THAT(fake.children.started, IsEmpty());
    EXPECT_FALSE(has_child(*app));
    EXPECT_THAT(fake.console.lines, IsEmpty());
}

TEST_F(Supervision, SiteServerModeWithoutAServiceNeitherProbesNorLogs) {
    save_site_server_mode();

    ASSERT_TRUE(start_local_api(*app));

    // The mode is settled before the port is looked at, and stopping an empty slot needs no probe
    // either, so the count stays 0.
    EXPECT_EQ(fake.machine.probes, 0);
    EXPECT_THAT(fake.machine.calls, IsEmpty());
    EXPECT_THAT(fake.children.started, IsEmpty());
    EXPECT_FALSE(fake.files.files.count(kStartupLog));
}

// One row per start-up failure: what goes wrong, and the sentence that reaches the standard
// error stream and the start-up log.
struct StartFailure {
    const char* name;
    // Runs before the start under test. It gets the app as well as the fakes, since some rows
    // poison its state or start a first service.
    std::function<void(FakePlatform&, DesktopApp&)> arrange;
    std::string message;
    // Differs between rows because the log cannot go to the data folder when that folder cannot be
    // resolved.
    std::filesystem::path log;
    // True only where the spawn worked but the child could not be stored, so nobody is left to
    // stop it.
    bool service_left_running = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type; without it a failure would print the row as raw bytes.
void PrintTo(const StartFailure& row, std::ostream* out) { *out << row.name; }

class StartFailures : public ::testing::TestWithParam<StartFailure> {};

TEST_P(StartFailures, AreLoggedAndTheSetupStepStillSucceeds) {
    const StartFailure& row = GetParam();
    FakePlatform fake;
    // Declared after the fake so that it is destroyed first, while the fakes its destructor uses
    // still exist.
    auto app = std::make_unique<DesktopApp>(fake.platform());
    row.arrange(fake, *app);
    // One row starts a service while arranging, so lines written up to here must not count for the
    // start under test.
    fake.console.lines.clear();

    EXPECT_TRUE(start_local_api(*app));

    EXPECT_THAT(fake.console.lines, ::testing::Contains(row.message));
    // Earlier lines are allowed, but the sentence of the failure must come last.
    EXPECT_EQ(fake.console.lines.back(), row.message);
    ASSERT_TRUE(fake.files.files.count(row.log)) << row.log;
    EXPECT_EQ(fake.files.files.at(row.log), row.message);
    // Compares "some service is alive" with the row's flag, so an unexpected survivor fails as
    // surely as a missing one.
    EXPECT_EQ(!fake.machine.live_services.empty(), row.service_left_running);
    if (row.service_left_running) {
        EXPECT_THAT(fake.machine.calls, ElementsAre("release 4242"))
            << "the new handle is released, its process keeps running";
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryRow, StartFailures,
    ::testing::Values(
        StartFailure{"PoisonedLockAtFirstLook",
                     [](FakePlatform&, DesktopApp& app) { poison(app.api_process_state()); },
                     "Unable to inspect the local API process state: " + kPoisoned, kStartupLog},
        StartFailure{"LocalAppDataMissing",
                     [](FakePlatform& fake, DesktopApp&) {
                         // Without a data folder the log falls back to a logs folder under the
                         // current directory, hence the relative path in this row.
                         fake.environment.app_data = make_error("HOME is not set");
                     },
                     "Unable to resolve Local AppData: HOME is not set",
                     std::filesystem::path(".") / "logs" / "desktop-startup-error.log"},
        StartFailure{"DataDirectoryNotCreatable",
                     [](FakePlatform& fake, DesktopApp&) { fake.files.failing.insert(kDataDir); },
                     "Unable to create the desktop data directory: " + kDataDir.string() +
                         ": Permission denied",
                     kStartupLog},
        StartFailure{"SidecarMissing",
                     [](FakePlatform& fake, DesktopApp&) {
                         fake.children.located = make_error("teskar-api is not beside the program");
                     },
                     "Unable to prepare the local API: teskar-api is not beside the program",
                     kStartupLog},
        StartFailure{"SpawnFails",
                     [](FakePlatform& fake, DesktopApp&) {
                         fake.children.spawn_error = "Permission denied";
                     },
                     "Unable to start the local API: Permission denied", kStartupLog},
        StartFailure{"PoisonedLockWhenStoring",
                     [](FakePlatform& fake, DesktopApp& app) {
                         // Poisons the state during the spawn, after the first look at it has
                         // passed, so the failure hits the storing step with the process already
                         // running.
                         fake.children.on_spawn = [&app] { poison(app.api_process_state()); };
                     },
                     "Unable to lock the local API process state.", kStartupLog, true},
        StartFailure{"DeadStoredServiceCannotBeStopped",
                     [](FakePlatform& fake, DesktopApp& app) {
                         // Fills the slot first, since this failure needs a stored child to stop.
                         ASSERT_TRUE(start_local_api(app));
                         // The stored service is gone, but something else takes the port.
                         fake.machine.live_services.clear();
                         fake.machine.holder = PortHolder::unmanaged;
                         // Scripts just the first probe: the port seems silent, so the stored
                         // service is taken for dead. Later probes find the unmanaged holder, and
                         // the stop runs out of time.
                         fake.machine.scripted_probes = {false};
                     },
                     "The local API process did not release port 8765 within the shutdown "
                     "timeout.",
                     kStartupLog}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Supervision, SiteServerModeLogsAFailingStop) {
    start_running_service();
    save_site_server_mode();
    // Both flags are needed for a failing stop: with the first alone, the image-name cleanup would
    // still free the port and the stop would succeed.
    fake.machine.port_outlives_tree = true;
    fake.machine.image_cleanup_frees_port = false;

    // The start reports success although the stop inside it failed; the error shows only in the
    // log and on the console.
    ASSERT_TRUE(start_local_api(*app));

    const std::string expected =
        "The local API process did not release port 8765 within the shutdown timeout.";
    EXPECT_EQ(fake.files.files.at(kStartupLog), expected);
    EXPECT_EQ(fake.console.lines.back(), expected);
}

TEST_F(Supervision, StartupLogHoldsOnlyTheLastMessage) {
    // The first message is longer than the second, so a write that did not truncate the file would
    // leave a tail of it behind.
    write_startup_error_log(*app, "Unable to start the local API: first failure, a long one");
    write_startup_error_log(*app, "Unable to start the local API: second");

    EXPECT_EQ(fake.files.files.at(kStartupLog), "Unable to start the local API: second");
    EXPECT_THAT(fake.console.lines,
                ElementsAre("Unable to start the local API: first failure, a long one",
                            "Unable to start the local API: second"));
}

TEST_F(Supervision, StartupLogFailureStillReachesStandardError) {
    // Only the log file is made to fail, and the failed write must add no console line of its own.
    fake.files.failing.insert(kStartupLog);

    write_startup_error_log(*app, "Unable to start the local API: denied");

    EXPECT_FALSE(fake.files.files.count(kStartupLog));
    EXPECT_THAT(fake.console.lines, ElementsAre("Unable to start the local API: denied"));
}

TEST_F(Supervision, DataDirectoryVariableReplacesTheDefaultFolder) {
    fake.environment.variables["TESKAR_DESKTOP_DATA_DIR"] = "/srv/teskar-test";

    ASSERT_TRUE(start_local_api(*app));

    // The variable's value is used as it stands, without the product folder of the default path,
    // and is passed on to the child.
    EXPECT_EQ(fake.children.started.at(0).environment.at(0).second, "/srv/teskar-test");
    EXPECT_TRUE(fake.files.dirs.count("/srv/teskar-test"));
}

// ---- the child's reports ---------------------------------------------------------------------

TEST_F(Supervision, ServiceExitingByItselfGivesOneLineAndIsNotRestarted) {
    // Output bytes give no console line, and reading stops at the termination, so the error queued
    // after it must not appear.
    fake.children.events_of_next_child = {
        {ChildEvent::Kind::stdout_bytes, "INFO started\n", {}, {}},
        {ChildEvent::Kind::stderr_bytes, "warning\n", {}, {}},
        {ChildEvent::Kind::terminated, {}, 1, {}},
        {ChildEvent::Kind::error, "never read", {}, {}},
    };
    ASSERT_TRUE(start_local_api(*app));

    // The queued event task runs only now, on the test's own thread, so its lines are complete
    // when this returns.
    fake.tasks.run_detached();

    EXPECT_THAT(fake.console.lines, ElementsAre("TESKAR API sidecar terminated: 1"));
    EXPECT_EQ(fake.children.started.size(), 1u);
    // A later start finds this stored service silent and replaces it, as the test of the died
    // service shows.
    EXPECT_TRUE(has_child(*app)) << "the dead child's handle stays stored";
}

TEST(SidecarEvents, ErrorsAndTerminationsAreWrittenOutputIsNot) {
    struct Row {
        std::vector<ChildEvent> events;
        std::vector<std::string> lines;
    };
    // After the text, an event carries an exit code and then a signal: 0 in the first gives
    // "terminated: 0", 9 in the second gives "signal 9", and neither gives "unknown".
    const std::vector<Row> rows = {
        {{{ChildEvent::Kind::error, "pipe broke", {}, {}},
          {ChildEvent::Kind::terminated, {}, 0, {}}},
         {"TESKAR API sidecar error: pipe broke", "TESKAR API sidecar terminated: 0"}},
        {{{ChildEvent::Kind::terminated, {}, {}, 9}}, {"TESKAR API sidecar terminated: signal 9"}},
        {{{ChildEvent::Kind::terminated, {}, {}, {}}}, {"TESKAR API sidecar terminated: unknown"}},
        {{{ChildEvent::Kind::stdout_bytes, "x", {}, {}}}, {}},  // channel closes: the task ends
    };
    for (const Row& row : rows) {
        FakeConsole console;
        FakeEvents events;
        events.events.assign(row.events.begin(), row.events.end());
        // Called directly instead of through the task runtime; it returns after a termination or
        // when the events run out.
        log_sidecar_events(console, events);
        EXPECT_EQ(console.lines, row.lines);
    }
}

// ---- shutdown ----------------------------------------------------------------------------------

TEST_F(Supervision, StopWithAnEmptySlotSucceedsWithoutKilling) {
    // An empty slot counts as success, which is what lets several shutdown hooks call the stop one
    // after another.
    EXPECT_TRUE(stop_local_api(*app));
    EXPECT_THAT(fake.machine.calls, IsEmpty());
    EXPECT_EQ(fake.machine.probes, 0);
}

TEST_F(Supervision, StopAsksTheServiceToEndReleasesTheHandleAndWaitsForThePort) {
    start_running_service();

    ASSERT_TRUE(stop_local_api(*app));

    // The order matters: the service is asked to end before its handle is released, and a polite
    // end needs no tree kill.
    EXPECT_THAT(fake.machine.calls, ElementsAre("stop 4242", "release 4242"));
    EXPECT_FALSE(has_child(*app));
    EXPECT_THAT(fake.console.lines, IsEmpty());
    EXPECT_EQ(fake.machine.holder, PortHolder::nobody);
    EXPECT_EQ(fake.clock.slept.count(), 0) << "the port is free as soon as the service ended";
}

TEST_F(Supervision, ServiceIgnoringTheStopRequestHasItsTreeEndedAfterTenSeconds) {
    start_running_service();
    fake.machine.service_stops_when_asked = false;

    ASSERT_TRUE(stop_local_api(*app));

    EXPECT_THAT(fake.machine.calls, ElementsAre("stop 4242", "tree 4242", "release 4242"));
    EXPECT_THAT(fake.console.lines, ElementsAre(kUnanswered));
    // An exact value: the whole wait for the process is used up before the kill, and nothing is
    // added afterwards because the port is free at once.
    EXPECT_EQ(fake.clock.slept, std::chrono::milliseconds(10000));
    EXPECT_FALSE(has_child(*app));
    EXPECT_EQ(fake.machine.holder, PortHolder::nobody);
}

TEST_F(Supervision, StopRequestThatCannotBeSentEndsTheTreeAtOnce) {
    start_running_service();
    // The request itself fails here, so waiting for an answer would be pointless and the slept
    // time below must stay 0.
    fake.machine.stop_request_error = "Operation not permitted";

    ASSERT_TRUE(stop_local_api(*app));

    EXPECT_THAT(fake.machine.calls, ElementsAre("stop 4242", "tree 4242", "release 4242"));
    EXPECT_THAT(fake.console.lines,
                ElementsAre("The stop request to API process 4242 failed: Operation not "
                            "permitted; ending its process tree."));
    EXPECT_EQ(fake.clock.slept.count(), 0);
}

TEST_F(Supervision, ServiceThatEndedByItselfIsReleasedWithoutAKill) {
    start_running_service();
    // As with the died service above, process and port are both cleared, so the stop has nothing
    // to wait for.
    fake.machine.live_services.clear();
    fake.machine.holder = PortHolder::nobody;

    ASSERT_TRUE(stop_local_api(*app));

    EXPECT_THAT(fake.machine.calls, ElementsAre("stop 4242", "release 4242"));
    EXPECT_THAT(fake.console.lines, IsEmpty());
}

// One row per failure of ending the process tree.
struct TreeKillFailure {
    const char* name;
    // Holds either the killer's exit code, where anything but 0 means the tree was not ended, or
    // the reason why the killer could not run.
    Result<int> tree_outcome;
    // Empty when the direct kill of the child works; otherwise the error that it reports.
    std::optional<std::string> facility_kill_error;
    std::vector<std::string> lines;
    std::vector<std::string> calls;
};

void PrintTo(const TreeKillFailure& row, std::ostream* out) { *out << row.name; }

class TreeKillFailures : public ::testing::TestWithParam<TreeKillFailure> {};

TEST_P(TreeKillFailures, FallBackToTheFacilityKill) {
    const TreeKillFailure& row = GetParam();
    FakePlatform fake;
    auto app = std::make_unique<DesktopApp>(fake.platform());
    fake.children.kill_error = row.facility_kill_error;
    ASSERT_TRUE(start_local_api(*app));
    fake.machine.calls.clear();
    // The tree kill is reached only after the service has ignored the stop request, which is why
    // both rows begin with kUnanswered.
    fake.machine.service_stops_when_asked = false;
    fake.processes.tree_outcome = row.tree_outcome;
    // The result of the stop hangs on the port and not on the kills, so it succeeds even in the
    // row where both kills fail.
    fake.machine.holder = PortHolder::nobody;  // gone by the time the killer runs

    EXPECT_TRUE(stop_local_api(*app)) << "the port is free, so the stop succeeds";

    EXPECT_EQ(fake.console.lines, row.lines);
    EXPECT_EQ(fake.machine.calls, row.calls);
}

// An exit code of 128 and a killer that cannot run both lead to the direct kill. The second row
// fails that too and gains a third line, while the calls stay the same.
INSTANTIATE_TEST_SUITE_P(
    EveryRow, TreeKillFailures,
    ::testing::Values(
        TreeKillFailure{"TreeEndedBeforeTheKiller",
                        Result<int>(128),
                        std::nullopt,
                        {kUnanswered,
                         "taskkill.exe could not terminate API process tree 4242 (exit code "
                         "128). Falling back to killing the API child process directly."},
                        {"stop 4242", "tree 4242", "kill 4242", "release 4242"}},
        TreeKillFailure{"KillerCannotRunAndDirectKillFails",
                        Result<int>(make_error("No such file or directory")),
                        std::string("No such process"),
                        {kUnanswered,
                         "Unable to run taskkill.exe: No such file or directory "
                         "Falling back to killing the API child process directly.",
                         "The direct kill of API child process 4242 also failed: No such "
                         "process"},
                        {"stop 4242", "tree 4242", "kill 4242", "release 4242"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Supervision, PortOutlivingTheTreeGetsTheImageNameCleanup) {
    start_running_service();
    // The service ends when asked but the port stays taken, so the first five-second wait runs out
    // and the cleanup by image name frees it.
    fake.machine.port_outlives_tree = true;

    ASSERT_TRUE(stop_local_api(*app));

    EXPECT_THAT(fake.console.lines,
                ElementsAre("Local API port remained active after terminating process 4242; "
                            "applying image-name fallback cleanup."));
    // No tree kill appears, since the process did end in time; the cleanup comes after the release
    // of the handle.
    EXPECT_THAT(fake.machine.calls,
                ElementsAre("stop 4242", "release 4242", "image teskar-api.exe"));
    EXPECT_GE(fake.clock.slept, std::chrono::milliseconds(5000));
}

TEST_F(Supervision, PortStillTakenAfterBothWaitsFailsTheStop) {
    start_running_service();
    fake.machine.port_outlives_tree = true;
    fake.machine.image_cleanup_frees_port = false;

    const Status stopped = stop_local_api(*app);

    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(),
              "The local API process did not release port 8765 within the shutdown timeout.");
    // Two waits of 5000 ms, one before and one after the image-name cleanup, make 10000 ms; the
    // upper bound leaves 200 ms of overshoot for each.
    EXPECT_GE(fake.clock.slept, std::chrono::milliseconds(10000));
    EXPECT_LT(fake.clock.slept, std::chrono::milliseconds(10400));
}

TEST_F(Supervision, PoisonedLockFailsTheStop) {
    // The slot is empty here, yet the stop must still fail, because a poisoned state cannot tell
    // whether a child is stored.
    poison(app->api_process_state());

    const Status stopped = stop_local_api(*app);

    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(),
              "Unable to lock the local API process state during shutdown: " + kPoisoned);
}

TEST_F(Supervision, ClosingTheWindowEndsTheServiceOnceAcrossTheThreeEvents) {
    start_running_service();

    // The first event stops the service and empties the slot, so the two that follow find nothing
    // to stop and add neither calls nor lines.
    on_run_event(*app, RunEvent::close_requested);
    on_run_event(*app, RunEvent::exit_requested);
    on_run_event(*app, RunEvent::exit);

    EXPECT_THAT(fake.machine.calls, ElementsAre("stop 4242", "release 4242"));
    EXPECT_THAT(fake.console.lines, IsEmpty());
}

TEST_F(Supervision, FailingStopInTheRunEventHookIsWrittenAndTheExitGoesOn) {
    poison(app->api_process_state());

    // The hook returns nothing, so the console line is the only trace of the failed stop.
    on_run_event(*app, RunEvent::close_requested);

    EXPECT_THAT(fake.console.lines,
                ElementsAre("Unable to stop the local API during desktop shutdown: Unable to lock "
                            "the local API process state during shutdown: " +
                            kPoisoned));
}

TEST_F(Supervision, DroppingTheStateEndsAStoredService) {
    start_running_service();

    // Destroys the app while the fixture's fakes live on, so the calls made by its destructor can
    // still be checked.
    app.reset();

    EXPECT_THAT(fake.machine.calls, ElementsAre("stop 4242", "release 4242"));
    EXPECT_THAT(fake.console.lines, IsEmpty());
}

TEST_F(Supervision, DroppingPoisonedStateReleasesTheHandleWithoutEndingTheService) {
    start_running_service();
    // The destructor can no longer reach the child through the lock, so it gives up the handle and
    // leaves the process running.
    poison(app->api_process_state());

    app.reset();

    EXPECT_THAT(fake.console.lines,
                ElementsAre("Unable to access the local API process state during final cleanup: " +
                            kPoisoned));
    EXPECT_THAT(fake.machine.calls, ElementsAre("release 4242"));
}

TEST_F(Supervision, DroppingTheStateReportsAFailedStop) {
    start_running_service();
    fake.machine.port_outlives_tree = true;
    fake.machine.image_cleanup_frees_port = false;

    // A destructor cannot return a status, so the failed stop is reported as a console line, after
    // the one about the image-name cleanup.
    app.reset();

    EXPECT_EQ(fake.console.lines.back(),
              "Unable to stop the local API while dropping desktop state: The local API process "
              "did not release port 8765 within the shutdown timeout.");
}

}  // namespace
}  // namespace teskar::desktop
