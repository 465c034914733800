#include "lib/desktop_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fakes/fake_platform.h"
#include "lib/connection_config.h"

namespace teskar::desktop {
namespace {

using namespace teskar::desktop::fakes;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::filesystem::path kDataDir = "/home/officer/.local/share/Brantel/TESKAR Operations";
const std::filesystem::path kConfigFile = kDataDir / "desktop-client-config.json";

class Commands : public ::testing::Test {
  protected:
    FakePlatform fake;
    std::unique_ptr<DesktopApp> app = std::make_unique<DesktopApp>(fake.platform());

    nlohmann::ordered_json resolved(std::string_view name, std::string_view args = "{}") {
        const auto reply = invoke_desktop_commands(*app, name, args);
        EXPECT_TRUE(reply.has_value());
        EXPECT_TRUE(reply->resolved) << reply->payload;
        return nlohmann::ordered_json::parse(reply->payload);
    }

    std::string rejected(std::string_view name, std::string_view args) {
        const auto reply = invoke_desktop_commands(*app, name, args);
        EXPECT_TRUE(reply.has_value());
        EXPECT_FALSE(reply->resolved);
        return reply->payload;
    }

    void save(std::string_view json) { fake.files.files[kConfigFile] = std::string(json); }
};

std::vector<std::string> keys_of(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

std::string update_args(std::string_view mode, std::string_view url, bool locked, bool confirmed) {
    return nlohmann::json{{"connectionMode", mode},
                          {"siteServerUrl", url},
                          {"configurationLocked", locked},
                          {"administratorConfirmed", confirmed}}
        .dump();
}

TEST_F(Commands, DesktopContextOfAStandaloneWorkstationInKeyOrder) {
    fake.machine.holder = PortHolder::our_service;

    const auto reply = invoke_desktop_commands(*app, "desktop_context", "{}");

    ASSERT_TRUE(reply && reply->resolved);
    EXPECT_EQ(reply->payload,
              R"({"version":"1.0.0","connection_mode":"standalone",)"
              R"("api_url":"http://127.0.0.1:8765/api/v1",)"
              R"("ws_url":"ws://127.0.0.1:8765/api/v1/ws/operations","site_server_url":"",)"
              R"("data_directory":"/home/officer/.local/share/Brantel/TESKAR Operations",)"
              R"("config_path":"/home/officer/.local/share/Brantel/TESKAR Operations/)"
              R"(desktop-client-config.json","api_running":true,"configuration_locked":true})");
    EXPECT_EQ(fake.machine.probes, 1);
}

TEST_F(Commands, DesktopContextReportsAStoppedServiceAndTouchesNoProcess) {
    const auto context = resolved("desktop_context");

    EXPECT_EQ(context["api_running"], false);
    EXPECT_EQ(context["api_url"], "http://127.0.0.1:8765/api/v1");
    EXPECT_THAT(fake.children.started, IsEmpty());
    EXPECT_THAT(fake.machine.calls, IsEmpty());
}

TEST_F(Commands, DesktopContextOfASavedSiteServer) {
    save(R"({"connection_mode":"site_server","site_server_url":"https://ops.example.com/api/v1",)"
         R"("configuration_locked":false})");

    const auto context = resolved("desktop_context");

    EXPECT_EQ(context["connection_mode"], "site_server");
    EXPECT_EQ(context["api_url"], "https://ops.example.com/api/v1");
    EXPECT_EQ(context["ws_url"], "wss://ops.example.com/api/v1/ws/operations");
    EXPECT_EQ(context["site_server_url"], "https://ops.example.com/api/v1");
    EXPECT_EQ(context["configuration_locked"], false);
}

TEST_F(Commands, DesktopContextPathsAreTextEvenWhenTheFolderNameIsNotUtf8) {
    fake.environment.variables["TESKAR_DESKTOP_DATA_DIR"] = "/data/caf\xE9";

    const auto context = resolved("desktop_context");

    EXPECT_EQ(context["data_directory"], "/data/caf\xEF\xBF\xBD");
    EXPECT_EQ(context["config_path"], "/data/caf\xEF\xBF\xBD/desktop-client-config.json");
}

TEST_F(Commands, DesktopContextIsRejectedWhenTheDataDirectoryIsUnknown) {
    fake.environment.app_data = make_error("HOME is not set");

    EXPECT_EQ(rejected("desktop_context", "{}"),
              "Unable to resolve Local AppData: HOME is not set");
}

TEST_F(Commands, NamesAreComparedExactly) {
    for (const char* name : {"Desktop_Context", "desktop_context ", "DESKTOP_CONTEXT",
                             "update_desktop_connection_Config", "plugin:shell|spawn", ""}) {
        EXPECT_FALSE(invoke_desktop_commands(*app, name, "{}").has_value()) << name;
    }
}

TEST_F(Commands, UpdateArgumentsAreCheckedBeforeAnyWork) {
    struct Row {
        std::string args;
        std::string error;
    };
    const std::vector<Row> rows = {
        {R"({"connectionMode":"standalone","siteServerUrl":"","configurationLocked":true})",
         "invalid args `administratorConfirmed` for command `update_desktop_connection_config`: "
         "missing required key administratorConfirmed"},
        {R"({"siteServerUrl":"","configurationLocked":true,"administratorConfirmed":true})",
         "invalid args `connectionMode` for command `update_desktop_connection_config`: missing "
         "required key connectionMode"},
        {R"({"connectionMode":"standalone","configurationLocked":true,"administratorConfirmed":true})",
         "invalid args `siteServerUrl` for command `update_desktop_connection_config`: missing "
         "required key siteServerUrl"},
        {R"({"connectionMode":1,"siteServerUrl":"","configurationLocked":true,"administratorConfirmed":true})",
         "invalid args `connectionMode` for command `update_desktop_connection_config`: expected "
         "a string"},
        {R"({"connectionMode":"standalone","siteServerUrl":null,"configurationLocked":true,"administratorConfirmed":true})",
         "invalid args `siteServerUrl` for command `update_desktop_connection_config`: expected "
         "a string"},
        {R"({"connectionMode":"standalone","siteServerUrl":"","configurationLocked":"true","administratorConfirmed":true})",
         "invalid args `configurationLocked` for command `update_desktop_connection_config`: "
         "expected a boolean"},
        {R"({"connectionMode":"standalone","siteServerUrl":"","configurationLocked":true,"administratorConfirmed":1})",
         "invalid args `administratorConfirmed` for command `update_desktop_connection_config`: "
         "expected a boolean"},
        {"[]",
         "invalid args for command `update_desktop_connection_config`: the arguments must be a "
         "JSON object"},
        {"{not json",
         "invalid args for command `update_desktop_connection_config`: the arguments must be a "
         "JSON object"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(rejected("update_desktop_connection_config", row.args), row.error) << row.args;
    }
    EXPECT_FALSE(fake.files.files.count(kConfigFile)) << "nothing was saved";
    EXPECT_THAT(fake.children.started, IsEmpty()) << "the setup step did not run";
    EXPECT_EQ(fake.machine.probes, 0);
    EXPECT_THAT(fake.console.lines, IsEmpty());
}

TEST_F(Commands, LockedConfigurationNeedsTheAdministratorsConfirmation) {
    const std::string message =
        rejected("update_desktop_connection_config",
                 update_args("site_server", "https://ops.example.com", false, false));

    EXPECT_EQ(message,
              "The desktop connection settings are locked; administrator confirmation is "
              "required to change them.");
    EXPECT_THAT(fake.console.lines, ElementsAre(message));
    EXPECT_FALSE(fake.files.files.count(kConfigFile));
}

TEST_F(Commands, UnlockedConfigurationChangesWithoutConfirmation) {
    save(R"({"connection_mode":"standalone","site_server_url":"","configuration_locked":false})");

    const auto context =
        resolved("update_desktop_connection_config",
                 update_args("site_server", " https://Ops.Example.com:8443/ ", true, false));

    EXPECT_EQ(context["api_url"], "https://ops.example.com:8443/api/v1");
    EXPECT_EQ(context["configuration_locked"], true);
}

TEST_F(Commands, SwitchingToASiteServerSavesPrivatelyStopsTheLocalServiceAndAnswersTheProfile) {
    // A local service is running and stored.
    save(R"({"connection_mode":"standalone","site_server_url":"","configuration_locked":true})");
    ASSERT_TRUE(resolved("update_desktop_connection_config",
                         update_args("standalone", "", true, true))["api_running"]);
    ASSERT_EQ(fake.children.started.size(), 1u);

    const auto context =
        resolved("update_desktop_connection_config",
                 update_args("site_server", "https://ops.example.com/teskar/", true, true));

    EXPECT_EQ(keys_of(context),
              (std::vector<std::string>{"version", "connection_mode", "api_url", "ws_url",
                                        "site_server_url", "data_directory", "config_path",
                                        "api_running", "configuration_locked"}));
    EXPECT_EQ(context["connection_mode"], "site_server");
    EXPECT_EQ(context["api_url"], "https://ops.example.com/teskar/api/v1");
    EXPECT_EQ(context["ws_url"], "wss://ops.example.com/teskar/api/v1/ws/operations");
    EXPECT_EQ(context["api_running"], false);
    EXPECT_THAT(fake.machine.calls, ElementsAre("stop 4242", "release 4242"));
    EXPECT_TRUE(fake.files.private_files.count(kConfigFile));
    EXPECT_EQ(nlohmann::json::parse(fake.files.files.at(kConfigFile)),
              nlohmann::json::parse(R"({"connection_mode":"site_server",)"
                                    R"("site_server_url":"https://ops.example.com/teskar/api/v1",)"
                                    R"("configuration_locked":true})"));
}

TEST_F(Commands, ReturningToStandaloneStartsTheServiceAndDropsTheLeftOverAddress) {
    save(R"({"connection_mode":"site_server","site_server_url":"https://ops.example.com/api/v1",)"
         R"("configuration_locked":true})");

    const auto context = resolved("update_desktop_connection_config",
                                  update_args("standalone", "https://left.over", true, true));

    EXPECT_EQ(context["connection_mode"], "standalone");
    EXPECT_EQ(context["site_server_url"], "");
    EXPECT_EQ(context["api_url"], "http://127.0.0.1:8765/api/v1");
    EXPECT_EQ(context["api_running"], true);
    EXPECT_EQ(fake.children.started.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(fake.files.files.at(kConfigFile))["site_server_url"], "");
}

TEST_F(Commands, RefusedAddressesAndModesChangeNothing) {
    struct Row {
        std::string mode;
        std::string url;
        std::string error;
    };
    const std::vector<Row> rows = {
        {"site_server", "http://ops.example.com/api/v1",
         "Site Server Mode requires an https:// address."},
        {"site_server", "", "Site Server Mode requires an https:// address."},
        {"site_server", "https://", "The site-server address must name a host."},
        {"site_server", "https://officer:secret@ops.example.com",
         "The site-server address must not contain a user name."},
        {"site_server", "https://ops.example.com/api/v1?token=1",
         "The site-server address must not contain a query string or a fragment."},
        {"site_server", "https://ops.example.com/#admin",
         "The site-server address must not contain a query string or a fragment."},
        {"site_server", "https://ops..example.com",
         "The site-server address has an invalid host name."},
        {"site_server", "https://ops.example.com:99999",
         "The site-server address has an invalid port."},
        {"site_server", "https://ops.example.com/api v1",
         "The site-server address contains characters that are not allowed in an address."},
        {"Site_Server", "https://ops.example.com",
         "Unknown connection mode \"Site_Server\"; choose standalone or site_server."},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(rejected("update_desktop_connection_config",
                           update_args(row.mode, row.url, true, true)),
                  row.error)
            << row.url;
    }
    EXPECT_FALSE(fake.files.files.count(kConfigFile));
    EXPECT_THAT(fake.children.started, IsEmpty());
}

TEST_F(Commands, SaveFailureIsReported) {
    fake.files.failing.insert(kConfigFile);

    EXPECT_EQ(
        rejected("update_desktop_connection_config", update_args("standalone", "", true, true)),
        "Unable to save the desktop connection configuration: " + kConfigFile.string() +
            ": Permission denied");
    EXPECT_THAT(fake.children.started, IsEmpty());
}

TEST(SiteServerAddress, IsNormalisedToEndInApiV1) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"https://ops.example.com", "https://ops.example.com/api/v1"},
        {"https://ops.example.com/", "https://ops.example.com/api/v1"},
        {"https://ops.example.com/api/v1", "https://ops.example.com/api/v1"},
        {"https://ops.example.com/api/v1///", "https://ops.example.com/api/v1"},
        {"HTTPS://OPS.Example.COM/Teskar", "https://ops.example.com/Teskar/api/v1"},
        {"  https://10.0.4.2:8443  ", "https://10.0.4.2:8443/api/v1"},
        {"https://[fd00::12]:8443/api/v1", "https://[fd00::12]:8443/api/v1"},
        {"https://ops.example.com/a%20b", "https://ops.example.com/a%20b/api/v1"},
    };
    for (const auto& [typed, normalized] : rows) {
        const auto result = normalize_site_server_url(typed);
        ASSERT_TRUE(result) << typed << ": " << result.error();
        EXPECT_EQ(result.value(), normalized);
    }
    for (const char* refused : {"https://ops.example.com/%zz", "https://-ops.example.com",
                                "https://ops.example.com:", "https://:8443", "ftp://ops"}) {
        EXPECT_FALSE(normalize_site_server_url(refused)) << refused;
    }
}

TEST(RealtimeAddress, FollowsTheSchemeRule) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"http://127.0.0.1:8765/api/v1", "ws://127.0.0.1:8765/api/v1/ws/operations"},
        {"https://ops.example.com/api/v1/", "wss://ops.example.com/api/v1/ws/operations"},
        {"https://ops.example.com/api/v1///", "wss://ops.example.com/api/v1/ws/operations"},
        {"HTTPS://ops.example.com/api/v1", "HTTPS://ops.example.com/api/v1/ws/operations"},
        {"", "/ws/operations"},
    };
    for (const auto& [api, realtime] : rows) EXPECT_EQ(realtime_url(api), realtime) << api;
}

TEST(SavedConfiguration, UnreadableOrSenselessFilesCountAsNothingSaved) {
    const DesktopConnectionConfig defaults{"standalone", "", true};
    const std::vector<std::pair<std::string, DesktopConnectionConfig>> rows = {
        {"", defaults},
        {"{not json", defaults},
        {R"({"connection_mode":"standalone"})", defaults},
        {R"({"connection_mode":"cloud","site_server_url":"","configuration_locked":false})",
         defaults},
        {R"({"connection_mode":"site_server","site_server_url":"http://plain","configuration_locked":false})",
         defaults},
        {R"({"connection_mode":"standalone","site_server_url":"https://x.example","configuration_locked":false})",
         {"standalone", "", false}},
        {R"({"connection_mode":"site_server","site_server_url":"https://x.example","configuration_locked":false})",
         {"site_server", "https://x.example/api/v1", false}},
    };
    for (const auto& [saved, expected] : rows) {
        FakePlatform fake;
        DesktopApp app(fake.platform());
        fake.files.files[kConfigFile] = saved;
        EXPECT_EQ(read_connection_config(app), expected) << saved;
    }
}

}  // namespace
}  // namespace teskar::desktop
