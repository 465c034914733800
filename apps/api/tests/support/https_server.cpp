/*
 * Runs a Python script as the HTTPS server and learns what it received through files. The script
 * is told a record folder, and requests() reads request-1.json, request-2.json and so on from it,
 * while wait_for_requests repeats that reading until enough files are there.
 */
#include "support/https_server.hpp"

#include "support/eventually.hpp"

namespace teskar::test {

TestHttpsServer::TestHttpsServer(const HttpsAnswer& answer, const TestCertificate& certificate) {
    std::vector<std::string> arguments = {"--record", record_.path().string(),
                                          "--cert",   certificate.certificate_file.string(),
                                          "--key",    certificate.key_file.string(),
                                          "--status", std::to_string(answer.status),
                                          "--body",   answer.body};
    if (answer.silent) arguments.push_back("--silent");
    // record_ is declared before server_, so the server object is destroyed before the folder it
    // was told to write to.
    server_.emplace("https_server.py", arguments);
}

std::string TestHttpsServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(server_->port()) + path;
}

std::vector<ReceivedRequest> TestHttpsServer::requests() const {
    std::vector<ReceivedRequest> received;
    // The first missing number ends the list: with request-1.json and request-3.json, one request
    // is returned.
    for (int n = 1;; ++n) {
        const auto file = record_ / ("request-" + std::to_string(n) + ".json");
        if (!std::filesystem::exists(file)) break;
        const api::Json record = api::Json::parse(read_file(file));
        received.push_back({record["method"], record["path"], record["headers"], record["body"]});
    }
    return received;
}

bool TestHttpsServer::wait_for_requests(std::size_t count, std::chrono::seconds deadline) const {
    return eventually([&] { return requests().size() >= count; }, deadline);
}

}  // namespace teskar::test
