#include "support/api_client.hpp"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace teskar::test {

SeededService::SeededService()
    : process_(std::make_unique<ServiceProcess>(
          ServiceOptions{temp_ / "data", 0, {{"TESKAR_SEED_PASSWORD", kSamplePassword}}, false})) {
    if (!process_->wait_until_healthy())
        throw std::runtime_error("teskar-api did not start: " + process_->standard_error());
}

HttpResponse SeededService::login(const std::string& username, const std::string& password) const {
    return call("POST", "/auth/login", "",
                nlohmann::json{{"username", username}, {"password", password}}.dump());
}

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
