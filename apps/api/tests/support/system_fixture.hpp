#pragma once

// Shared pieces of the system-family tests: shell tools that read archives
// independently of the service's own ZIP code, small real SQLite files, and the real
// service with one signed-in user per role.

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/config/settings.hpp"
#include "app/db/case_fold_sql.hpp"
#include "app/db/engine.hpp"
#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/json.hpp"
#include "app/models/user.hpp"
#include "app/security/roles.hpp"
#include "app/security/tokens.hpp"
#include "support/http_client.hpp"
#include "support/service_process.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {

// Combined output and exit status of a shell command.
inline std::pair<std::string, int> shell(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) throw std::runtime_error("popen failed");
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = ::pclose(pipe);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

inline std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Member names as `unzip` lists them, one per line.
inline std::vector<std::string> unzip_names(const std::filesystem::path& zip) {
    const auto [output, status] = shell("unzip -Z1 " + quoted(zip));
    if (status != 0) throw std::runtime_error("unzip -Z1 failed: " + output);
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < output.size()) {
        const auto end = output.find('\n', start);
        names.push_back(output.substr(start, end - start));
        start = end == std::string::npos ? output.size() : end + 1;
    }
    return names;
}

inline std::string unzip_member(const std::filesystem::path& zip, const std::string& member) {
    const auto [output, status] = shell("unzip -p " + quoted(zip) + " '" + member + "'");
    if (status != 0) throw std::runtime_error("unzip -p failed: " + output);
    return output;
}

// One SQLite connection of the test's own, with the service's case fold, so that it may
// write and check the tables indexed over it.
class SqliteFile {
  public:
    explicit SqliteFile(const std::filesystem::path& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path.string());
        sqlite3_busy_timeout(db_, 10'000);
        api::db::register_case_fold(db_);
    }
    ~SqliteFile() { sqlite3_close_v2(db_); }
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    void execute(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw std::runtime_error(message + " in " + sql);
        }
    }
    // The first column of the first row as text.
    std::string scalar(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql);
        std::string value;
        if (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(statement, 0);
            value = text ? reinterpret_cast<const char*>(text) : "";
        }
        sqlite3_finalize(statement);
        return value;
    }

  private:
    sqlite3* db_ = nullptr;
};

// A WAL database with two tables and a few rows, like the live file of the service.
inline void make_sample_database(const std::filesystem::path& path) {
    SqliteFile db(path);
    db.execute("PRAGMA journal_mode=WAL");
    db.execute("CREATE TABLE users (id INTEGER PRIMARY KEY, username TEXT NOT NULL UNIQUE)");
    db.execute("CREATE TABLE sites (id INTEGER PRIMARY KEY, name TEXT NOT NULL)");
    db.execute("INSERT INTO users (username) VALUES ('admin'), ('manager'), ('dispatcher')");
    db.execute("INSERT INTO sites (name) VALUES ('Head office')");
}

// The test process signs tokens with the key it gives the service.
inline const std::string& shared_signing_key() {
    static const std::string key = "system-routes-test-signing-key-0123456789abcdef";
    return key;
}

// The real teskar-api on a fresh data directory, with one active user per role
// (named after the role) added to its database.
class SystemService {
  public:
    struct Options {
        std::map<std::string, std::string> environment;
        std::optional<std::string> run_as_user;
        // Runs after the data directory exists and before the service starts.
        std::function<void(const std::filesystem::path&)> prepare;
    };

    explicit SystemService(Options options = {}) {
        std::filesystem::create_directories(data_dir());
        if (options.prepare) options.prepare(data_dir());
        options.environment["JWT_SECRET"] = shared_signing_key();
        ServiceOptions service{data_dir(), 0, options.environment, false, options.run_as_user};
        service_ = std::make_unique<ServiceProcess>(service);
        if (!service_->wait_until_healthy())
            throw std::runtime_error("teskar-api did not start: " + service_->standard_error() +
                                     service_->standard_output());
        api::db::Engine engine("sqlite:///" + database().string());
        api::db::Session session(engine);
        // One user named after each role; sample accounts of the same name take that role.
        for (std::string_view role : api::roles::kAllRoles) {
            const std::string name(role);
            if (auto existing = session.query<api::User>()
                                    .where(api::db::eq(&api::User::username, name))
                                    .first()) {
                existing->role = name;
                session.update(*existing);
                continue;
            }
            api::User user;
            user.username = name;
            user.email = name + "@example.com";
            user.password_hash = "not used";
            user.role = name;
            session.add(user);
        }
        session.commit();
    }

    int port() const { return service_->port(); }
    std::filesystem::path data_dir() const { return temp_ / "data"; }
    std::filesystem::path database() const { return data_dir() / "teskar_platform.db"; }
    const ServiceProcess& process() const { return *service_; }
    std::filesystem::path storage() const { return data_dir() / "storage"; }
    std::filesystem::path backups() const { return data_dir() / "backups"; }

    // A request to `path` under /api/v1 as `user` (a role-named user unless a test added
    // its own), with the JSON `body` when given; no token when `user` is empty.
    HttpResponse call(const std::string& method, const std::string& path, std::string_view user,
                      const std::optional<api::Json>& body = std::nullopt) const {
        HttpRequest request{method, service_->url("/api/v1" + path), {}, ""};
        if (!user.empty())
            request.headers.push_back("Authorization: Bearer " +
                                      api::AccessTokens(shared_signing_key(), 480)
                                          .create(user, role_of(user), api::utc_now()));
        if (body) {
            request.headers.push_back("Content-Type: application/json");
            request.body = body->dump();
        }
        return send_request(request);
    }
    HttpResponse get(const std::string& path, std::string_view user = api::roles::kManager) const {
        return call("GET", path, user);
    }
    HttpResponse post(const std::string& path, std::string_view user = api::roles::kManager) const {
        return call("POST", path, user);
    }
    HttpResponse post_json(const std::string& path, const api::Json& body,
                           std::string_view user = api::roles::kManager) const {
        return call("POST", path, user, body);
    }
    HttpResponse put_json(const std::string& path, const api::Json& body,
                          std::string_view user = api::roles::kManager) const {
        return call("PUT", path, user, body);
    }

    // Adds an active account of that role (without preference or field rows).
    void add_user(const std::string& name, const std::string& role) const {
        api::User user;
        user.username = name;
        user.password_hash = "not used";
        user.role = role;
        add_row(user);
    }
    template <class Row>
    void add_row(Row& row) const {
        api::db::Engine engine("sqlite:///" + database().string());
        api::db::Session session(engine);
        session.add(row);
        session.commit();
    }
    std::string scalar(const std::string& sql) const { return SqliteFile(database()).scalar(sql); }
    void execute(const std::string& sql) const { SqliteFile(database()).execute(sql); }

    // Every byte the service wrote: its data directory (database, WAL, logs) and output.
    std::string everything_written() const {
        std::string bytes;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(temp_.path()))
            if (entry.is_regular_file()) bytes += read_file(entry.path());
        return bytes;
    }

  private:
    std::string role_of(std::string_view user) const {
        api::db::Engine engine("sqlite:///" + database().string());
        api::db::Session session(engine);
        const auto row = session.query<api::User>()
                             .where(api::db::eq(&api::User::username, std::string(user)))
                             .first();
        return row ? row->role : "";
    }

    TempDir temp_;
    std::unique_ptr<ServiceProcess> service_;
};

inline api::Json json_of(const HttpResponse& response) { return api::Json::parse(response.body); }

// The keys of backup_manifest.json in their order.
inline const std::vector<std::string> kManifestKeys{"version",
                                                    "created_at",
                                                    "created_by",
                                                    "database_backend",
                                                    "database_format",
                                                    "database_file",
                                                    "database_size_bytes",
                                                    "database_client",
                                                    "includes_environment_secrets",
                                                    "evidence_file_count"};

// The keys of a JSON object in their order.
inline std::vector<std::string> keys_of(const api::Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

}  // namespace teskar::test
