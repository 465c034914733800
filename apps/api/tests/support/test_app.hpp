#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/app_resources.hpp"
#include "app/application.hpp"
#include "app/clock.hpp"
#include "app/config/settings.hpp"
#include "app/http/reply.hpp"
#include "app/json.hpp"
#include "support/db_test_database.hpp"
#include "support/memory_credential_vault.hpp"
#include "support/temp_dir.hpp"

// The whole service in the test process, without a socket: the real settings,
// shared parts, route table and database, with an in-memory vault and a clock the
// test sets. Requests are plain values run through the routes' declarations.
namespace teskar::test {

class TestApp {
  public:
    // A fresh database of `backend` with every table; `settings` adds or replaces
    // setting values (lower-case names, as in the environment).
    explicit TestApp(Backend backend = Backend::Sqlite,
                     std::map<std::string, std::string> settings = {});

    const api::AppContext& context() const {
        used_ = true;
        return resources_->context();
    }
    const api::Application& application() const {
        used_ = true;
        return *application_;
    }
    const api::Settings& settings() const {
        used_ = true;
        return settings_;
    }
    api::SettableClock& clock() { return clock_; }
    api::MemoryCredentialVault& vault() { return *vault_; }
    api::db::Engine& engine() const { return resources_->context().engine; }
    const std::filesystem::path& folder() const { return folder_.path(); }

    // The seven sample accounts, their rows and the first-run records (password
    // kSamplePassword of sample_accounts.hpp). Before anything has used the application (the
    // clock and the vault aside), the database is swapped for a copy of a seeded one and
    // the application opened on it again; afterwards the seeder runs here.
    void seed();
    // A token of `username` signed with the application's key at the clock's time.
    std::string token_for(const std::string& username, const std::string& role = "staff") const;

    // `method` on `target` ("/api/v1/users?include_inactive=true") through the route
    // the application would choose; 404 when none matches. `token` may be empty.
    api::http::Reply call(const std::string& method, const std::string& target,
                          const std::string& token = "", const std::string& body = "",
                          api::http::HeaderList headers = {}) const;
    // The same, with the answer body read as JSON.
    api::Json call_json(const std::string& method, const std::string& target,
                        const std::string& token = "", const std::string& body = "") const;

  private:
    // The database, the settings naming it and the application on them.
    void open(Schema schema);

    Backend backend_;
    std::map<std::string, std::string> setting_values_;
    mutable bool used_ = false;
    TempDir folder_;
    std::optional<TestDatabase> database_;
    api::SettableClock clock_;
    std::shared_ptr<api::MemoryCredentialVault> vault_;
    api::Settings settings_;
    std::unique_ptr<api::AppResources> resources_;
    std::unique_ptr<api::Application> application_;
};

}  // namespace teskar::test
