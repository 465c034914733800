/*
 * Gives tests a running service on a copied sample database and sends it HTTP requests. The
 * constructor prepares the data directory, starts the process and waits for health; login() and
 * sign_in() then go through call(), which adds the API prefix and headers.
 */
#include "support/api_client.hpp"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "support/db_templates.hpp"

namespace teskar::test {

namespace {

// The data directory with the seeded database, owner-only as the service makes it.
std::filesystem::path seeded_data_dir(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const auto database = folder / "teskar_platform.db";
    copy_sqlite_template(Schema::SampleData, database);
    // Replaces the whole mode, whatever the copy received, with 0600.
    std::filesystem::permissions(
        database, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return folder;
}

}  // namespace

// temp_ is declared before process_, so the folder exists when this initializer fills it, and the
// process is destroyed before its directory.
SeededService::SeededService()
    : process_(std::make_unique<ServiceProcess>(
          ServiceOptions{seeded_data_dir(temp_ / "data"),
                         0,
                         {{"TESKAR_SEED_PASSWORD", kSamplePassword}},
                         false})) {
    if (!process_->wait_until_healthy())
        throw std::runtime_error("teskar-api did not start: " + process_->standard_error());
}

HttpResponse SeededService::login(const std::string& username, const std::string& password) const {
    return call("POST", "/auth/login", "",
                nlohmann::json{{"username", username}, {"password", password}}.dump());
}

// Only status 200 counts as success; a 200 answer without "access_token" also throws, through
// at().
std::string SeededService::sign_in(const std::string& username, const std::string& password) const {
    const HttpResponse answer = login(username, password);
    if (answer.status != 200)
        throw std::runtime_error("sign-in of " + username + " refused: " + answer.body);
    return nlohmann::json::parse(answer.body).at("access_token").get<std::string>();
}

HttpResponse SeededService::call(const std::string& method, const std::string& path,
                                 const std::string& token, const std::string& body) const {
    HttpRequest request{method, process_->url("/api/v1" + path), {}, body};
    if (!token.empty()) request.headers.push_back("Authorization: Bearer " + token);
    if (!body.empty()) request.headers.push_back("Content-Type: application/json");
    return send_request(request);
}

}  // namespace teskar::test
