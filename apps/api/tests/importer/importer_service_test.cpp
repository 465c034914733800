/*
 * Imports a copy of the legacy fixture into a fresh data directory, then starts the API service on
 * that directory and checks the result over HTTP. The two programs meet in the data directory,
 * which holds the .env, the SQLite database and the storage folder. The import has to end with
 * status 0 before the service starts, and the token from the first sign-in authorises the later
 * report requests. Evidence and PDF are judged by content as well as by status.
 */
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "support/document_reader.hpp"
#include "support/http_client.hpp"
#include "support/legacy_import.hpp"
#include "support/service_process.hpp"
#include "support/temp_dir.hpp"

// An import into a desktop data directory, then the real teskar-api on it: sign-ins,
// the copied evidence files and the report's PDF.
namespace teskar::test {
namespace {

namespace fs = std::filesystem;

// Returns the whole response and asserts nothing, so that callers can expect a 401 as well as a
// 200.
HttpResponse sign_in(const ServiceProcess& service, const std::string& username,
                     const std::string& password) {
    return send_request({"POST",
                         service.url("/api/v1/auth/login"),
                         {"Content-Type: application/json"},
                         nlohmann::json{{"username", username}, {"password", password}}.dump()});
}

TEST(ImporterService, TheServiceSignsInAnImportedUserWithTheImportPassword) {
    TempDir temp;
    const fs::path data = temp / "data";
    // The importer works on a copy; the evidence bytes are later compared with the fixture itself,
    // which this run does not use as its source.
    copy_legacy_fixture(temp / "old");
    fs::create_directories(data);
    // Run from the data directory, as against a desktop installation: settings from .env.
    write_file(data / ".env", "DATABASE_URL=sqlite:///" + (data / "teskar_platform.db").string() +
                                  "\nREPORT_STORAGE_DIR=" + (data / "storage").string() +
                                  "\nIMPORT_DEFAULT_PASSWORD='" + kImportPassword + "'\n");
    const CommandStreams imported =
        run_maintenance_program("teskar-importer", {}, data, {"--source", (temp / "old").string()});
    ASSERT_EQ(imported.status, 0) << imported.both();
    // The count follows the fixture: a file added there that the importer copies changes it.
    ASSERT_EQ(files_below(data / "storage").size(), 4u);

    ServiceOptions options;
    options.data_dir = data;
    // Declared after temp and so destroyed before it: the data directory outlives the service
    // object.
    ServiceProcess service(options);
    // Without this wait the first sign-in could reach a service that is not answering yet.
    ASSERT_TRUE(service.wait_until_healthy()) << service.standard_error();
    const HttpResponse answer = sign_in(service, "alice", kImportPassword);
    ASSERT_EQ(answer.status, 200) << answer.body;
    const std::string token = nlohmann::json::parse(answer.body).at("access_token");
    const HttpResponse me =
        http_get(service.url("/api/v1/auth/me"), {"Authorization: Bearer " + token});
    ASSERT_EQ(me.status, 200) << me.body;
    const auto user = nlohmann::json::parse(me.body);
    EXPECT_EQ(user.at("username"), "alice");
    EXPECT_EQ(user.at("role"), "supervisor");
    // The import password works for signing in, but the account stays marked for a password
    // change.
    EXPECT_EQ(user.at("must_reset_password"), true);

    // The counterpart to the 200 above: the same user is refused once the password differs.
    EXPECT_EQ(sign_in(service, "alice", "wrong-password").status, 401);
    EXPECT_EQ(sign_in(service, "bob", kImportPassword).status, 200);
    // The imported users make this no first start: no sample accounts were seeded.
    EXPECT_EQ(sign_in(service, "admin", kImportPassword).status, 401);

    // The imported report serves its copied evidence files and exports as a PDF.
    const std::vector<std::string> auth = {"Authorization: Bearer " + token};
    const HttpResponse detail = http_get(service.url("/api/v1/reports/RPT-1001"), auth);
    ASSERT_EQ(detail.status, 200) << detail.body;
    // Keyed by original name; each value pairs the expected content type with the fixture file
    // that holds the expected bytes.
    const std::map<std::string, std::pair<std::string, fs::path>> expected = {
        {"gate 1.jpg", {"image/jpeg", legacy_fixture() / "uploads" / "gate 1.jpg"}},
        {"front.png", {"image/png", legacy_fixture() / "images" / "front.png"}},
        {"statement.pdf", {"application/pdf", legacy_fixture() / "uploads" / "statement.pdf"}},
    };
    // Each inserted name is a key of expected, so equal sizes at the end mean that no expected
    // file was missing from the report.
    std::set<std::string> served;
    const auto detail_json = nlohmann::json::parse(detail.body);
    for (const auto& row : detail_json.at("evidence")) {
        const std::string name = row.at("original_name");
        SCOPED_TRACE(name);
        const auto known = expected.find(name);
        // Has to stop the test here, because known is dereferenced below.
        ASSERT_NE(known, expected.end());
        const HttpResponse file =
            http_get(service.url("/api/v1/reports/RPT-1001/evidence/" +
                                 std::to_string(row.at("id").get<long long>())),
                     auth);
        ASSERT_EQ(file.status, 200) << file.body;
        EXPECT_EQ(file.header("content-type"), known->second.first);
        EXPECT_EQ(file.body, read_file(known->second.second));
        served.insert(name);
    }
    EXPECT_EQ(served.size(), expected.size()) << detail.body;

    const HttpResponse pdf = http_get(service.url("/api/v1/reports/RPT-1001/export/pdf"), auth);
    ASSERT_EQ(pdf.status, 200) << pdf.body;
    EXPECT_EQ(pdf.header("content-type"), "application/pdf");
    // Status and content type say nothing about the pages, so the text is extracted and searched
    // for the report title and an evidence name.
    const std::string text = PdfFile(pdf.body).text();
    EXPECT_NE(text.find("Operational Report RPT-1001"), std::string::npos) << text;
    EXPECT_NE(text.find("statement.pdf"), std::string::npos) << text;
}

}  // namespace
}  // namespace teskar::test
