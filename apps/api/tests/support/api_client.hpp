#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "support/http_client.hpp"
#include "support/sample_accounts.hpp"
#include "support/service_process.hpp"
#include "support/temp_dir.hpp"

// The real teskar-api as the web interface meets it: seeded sample accounts, real
// sign-ins, JSON bodies and bearer tokens.
namespace teskar::test {

// teskar-api on a fresh data directory holding a copy of the sample data (as a seeded
// first start leaves it; the first start itself is tested on its own). Throws when the
// service does not come up.
class SeededService {
  public:
    SeededService();

    int port() const { return process_->port(); }
    std::filesystem::path database() const { return temp_ / "data" / "teskar_platform.db"; }

    // POST /api/v1/auth/login with these credentials, answer as it came.
    HttpResponse login(const std::string& username, const std::string& password) const;
    // The access token of a successful sign-in; throws when the sign-in is refused.
    std::string sign_in(const std::string& username,
                        const std::string& password = kSamplePassword) const;

    // `method` on /api/v1`path`, with the bearer `token` unless empty and the JSON
    // `body` unless empty.
    HttpResponse call(const std::string& method, const std::string& path, const std::string& token,
                      const std::string& body = "") const;

  private:
    TempDir temp_;
    std::unique_ptr<ServiceProcess> process_;
};

}  // namespace teskar::test
