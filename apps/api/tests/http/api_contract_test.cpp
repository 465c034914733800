#include <gtest/gtest.h>

#include <string>

#include "app/docs/openapi.hpp"
#include "support/api_client.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"
#include "support/dispatch_rows.hpp"
#include "support/in_process_server.hpp"
#include "support/maintenance_command.hpp"
#include "support/temp_dir.hpp"
#include "support/test_app.hpp"

// The API description against the service itself: the runner in apps/api/contract calls
// every operation that /openapi.json lists, with valid requests and with the refusals each
// declares, and checks every answer against its declaration; Redocly's recommended rules
// find no error in the description.
namespace teskar::test {
namespace {

const std::filesystem::path kContractDir = TESKAR_CONTRACT_DIR;

// Node and the runner's packages, or the reason the machine lacks them.
std::string missing_runner() {
    if (!std::filesystem::exists(kContractDir / "node_modules"))
        return "run scripts/install-deps: apps/api/contract has no node_modules";
    return "";
}

// Nothing the checks send leaves the machine: no push service, no mail server outside.
std::map<std::string, std::string> offline_settings() {
    return {{"push_service_url", "https://127.0.0.1:9/push"}};
}

std::map<std::string, std::string> node_environment(std::map<std::string, std::string> more) {
    more["REDOCLY_TELEMETRY"] = "off";
    more["REDOCLY_SUPPRESS_UPDATE_NOTICE"] = "true";
    return more;
}

class ApiContract : public testing::TestWithParam<Backend> {};

TEST_P(ApiContract, EveryOperationAnswersAsItsDeclarationSays) {
    TESKAR_REQUIRE_BACKEND(GetParam());
    if (const std::string reason = missing_runner(); !reason.empty()) FAIL() << reason;
    TestApp app(GetParam(), offline_settings());
    app.seed();
    // Orders left unanswered for hours: overdue, so that an escalation can be acknowledged.
    const api::DateTime hours_ago = app.clock().now().plus_seconds(-3 * 3600);
    store_orders(app.engine(), {order_row("DSP-20250101-0000AGED", "New", hours_ago, "staff"),
                                order_row("DSP-20250101-0001AGED", "New", hours_ago, "staff")});
    InProcessServer server(app.application().routes(), app.context());

    TempDir work;
    const CommandStreams run = run_program(
        TESKAR_NODE_BINARY,
        node_environment(
            {{"TESKAR_CONTRACT_ORIGIN", "http://127.0.0.1:" + std::to_string(server.port())},
             {"TESKAR_CONTRACT_ACCOUNT", "admin"},
             {"TESKAR_CONTRACT_PASSWORD", kSamplePassword}}),
        work.path(), {(kContractDir / "run.mjs").string()});
    EXPECT_EQ(run.status, 0) << run.both();
    // Every listed route was called: the count is the description's own.
    const api::Json description = app.call_json("GET", "/openapi.json");
    std::size_t operations = 0;
    for (const auto& [path, methods] : description["paths"].items()) operations += methods.size();
    EXPECT_NE(run.standard_output.find("contract: " + std::to_string(operations) + " operations"),
              std::string::npos)
        << run.both();
}

TESKAR_ON_BOTH_BACKENDS(Backends, ApiContract);

TEST(ApiDescriptionLint, RecommendedRulesFindNoError) {
    if (const std::string reason = missing_runner(); !reason.empty()) FAIL() << reason;
    TestApp app;
    TempDir work;
    write_file(work / "openapi.json", app.call("GET", "/openapi.json").body);
    const CommandStreams lint =
        run_program(TESKAR_NODE_BINARY, node_environment({}), work.path(),
                    {(kContractDir / "node_modules/@redocly/cli/bin/cli.js").string(), "lint",
                     "--extends=recommended", "openapi.json"});
    EXPECT_EQ(lint.status, 0) << lint.both();
    EXPECT_NE(lint.both().find("Your API description is valid"), std::string::npos) << lint.both();
}

}  // namespace
}  // namespace teskar::test
