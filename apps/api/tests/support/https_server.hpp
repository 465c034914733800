#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/json.hpp"
#include "support/script_server.hpp"
#include "support/temp_dir.hpp"
#include "support/test_certificate.hpp"

namespace teskar::test {

struct HttpsAnswer {
    int status = 200;
    std::string body = "{}";
    bool silent = false;  // read the request, never answer
};

struct ReceivedRequest {
    std::string method;
    std::string path;
    api::Json headers;  // names lower-cased
    std::string body;
};

// A real HTTPS server (Python's http.server over TLS) on a loopback port, with the test
// certificate, giving every POST the same answer.
class TestHttpsServer {
  public:
    explicit TestHttpsServer(const HttpsAnswer& answer,
                             const TestCertificate& certificate = test_certificate());

    std::string url(const std::string& path) const;
    std::vector<ReceivedRequest> requests() const;
    // True once `count` requests arrived, polled until `deadline` passes: for what the
    // service sends after answering.
    bool wait_for_requests(std::size_t count,
                           std::chrono::seconds deadline = std::chrono::seconds(20)) const;

  private:
    TempDir record_;
    std::optional<ScriptServer> server_;
};

}  // namespace teskar::test
