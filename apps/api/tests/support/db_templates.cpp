#include "support/db_templates.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "app/data_model/tables.hpp"
#include "app/db/engine.hpp"
#include "app/db/statement.hpp"
#include "app/db/value.hpp"
#include "app/services/accounts/sample_data.hpp"
#include "support/api_client.hpp"

namespace teskar::test {
namespace {

namespace fs = std::filesystem;

// Any advisory lock number of this program's own.
constexpr const char* kTemplateLockKey = "730530";

fs::path program_path() { return fs::read_symlink("/proc/self/exe"); }

// Names this build of the test program.
std::string build_key() {
    struct stat status {};
    if (::stat(program_path().c_str(), &status) != 0)
        throw std::system_error(errno, std::generic_category(), "stat of the test program");
    const std::string identity = std::to_string(status.st_size) + ":" +
                                 std::to_string(status.st_mtim.tv_sec) + "." +
                                 std::to_string(status.st_mtim.tv_nsec);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016zx", std::hash<std::string>{}(identity));
    return hex;
}

long long current_minute() {
    return std::chrono::duration_cast<std::chrono::minutes>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct TemplateName {
    std::string kind;  // "tables_" or "sample_"
    std::string name;  // kind, build and, for sample data, the minute it was made in
};

TemplateName template_name(Schema schema) {
    if (schema == Schema::AllTables) return {"tables_", "tables_" + build_key()};
    if (schema != Schema::SampleData)
        throw std::invalid_argument("no template of an empty database");
    return {"sample_", "sample_" + build_key() + "_" + std::to_string(current_minute())};
}

void fill(Schema schema, api::db::Engine& engine) {
    api::data_model::create_missing_tables(engine);
    if (schema == Schema::SampleData)
        api::seed_sample_data(engine, [] { return std::string(kSamplePassword); });
}

// An exclusive flock on `path`, held while the object lives.
class FileLock {
  public:
    explicit FileLock(const fs::path& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT, 0644)) {
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0)
            throw std::system_error(errno, std::generic_category(), "lock " + path.string());
    }
    ~FileLock() { ::close(fd_); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

  private:
    int fd_;
};

void make_sqlite_template(Schema schema, const fs::path& file) {
    const fs::path building = file.parent_path() / "building.db";
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(building.string() + suffix);
    {
        api::db::Engine engine("sqlite:///" + building.string());
        fill(schema, engine);
    }
    // The last connection to close writes the journal back into the file.
    if (fs::exists(building.string() + "-wal"))
        throw std::runtime_error("the template's journal was left beside it: " + building.string());
    fs::rename(building, file);
}

bool database_exists(soci::session& connection, const std::string& name) {
    return !api::db::run_query(connection, "SELECT 1 FROM pg_database WHERE datname = :name",
                               {api::db::Value{name}})
                .rows.empty();
}

void make_postgres_template(Schema schema, soci::session& session, const std::string& server_url,
                            const std::string& name) {
    // Built under another name and renamed once complete: a run cut short leaves no
    // template that lacks anything.
    const std::string building = name + "_building";
    api::db::run_command(session, "DROP DATABASE IF EXISTS " + building + " WITH (FORCE)");
    api::db::run_command(session, "CREATE DATABASE " + building);
    {
        api::db::Engine engine(with_database(server_url, building));
        fill(schema, engine);
    }
    // Waits (up to 5 s) for the closed connections' server processes to end.
    api::db::run_command(session, "ALTER DATABASE " + building + " RENAME TO " + name);
}

// Sample data of minutes long gone: a process that chose a template a moment ago may
// still be copying the last minute's.
void drop_old_samples(soci::session& session) {
    const auto samples = api::db::run_query(
        session, "SELECT datname FROM pg_database WHERE datname LIKE 'teskar\\_sample\\_%'");
    for (const auto& row : samples.rows) {
        const auto& name = std::get<std::string>(row.front());
        if (std::stoll(name.substr(name.rfind('_') + 1)) >= current_minute() - 2) continue;
        try {
            api::db::run_command(session, "DROP DATABASE IF EXISTS " + name);
        } catch (const std::exception&) {
            // Still connected to: a later maker drops it.
        }
    }
}

}  // namespace

std::string with_database(const std::string& url, const std::string& database) {
    const auto authority = url.find("://") + 3;
    const auto path = url.find('/', authority);
    const auto query = url.find('?', authority);
    const std::string rest = query == std::string::npos ? "" : url.substr(query);
    return url.substr(0, path == std::string::npos ? query : path) + "/" + database + rest;
}

void copy_sqlite_template(Schema schema, const fs::path& file) {
    const fs::path folder = program_path().parent_path() / "test-databases";
    fs::create_directories(folder);
    const TemplateName name = template_name(schema);
    const fs::path source = folder / (name.name + ".db");
    // Copied under the lock too, so that a maker never removes a file being copied.
    const FileLock lock(folder / "lock");
    if (!fs::exists(source)) {
        // Other builds' and earlier minutes' files are of no more use.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with(name.kind)) fs::remove(entry.path());
        make_sqlite_template(schema, source);
    }
    fs::copy_file(source, file);
}

std::string postgres_template(Schema schema, const std::string& server_url) {
    const std::string name = "teskar_" + template_name(schema).name;
    static std::mutex made_mutex;
    static std::map<std::string, bool> made;
    const std::lock_guard guard(made_mutex);
    if (made[name]) return name;
    api::db::Engine server(server_url);
    api::db::PooledConnection connection = server.connect();
    soci::session& session = connection.session();
    // Held until unlocked or until the connection closes, also on an error.
    api::db::run_query(session,
                       std::string("SELECT 1 FROM pg_advisory_lock(") + kTemplateLockKey + ")");
    if (!database_exists(session, name)) {
        make_postgres_template(schema, session, server_url, name);
        if (schema == Schema::SampleData) drop_old_samples(session);
    }
    api::db::run_query(session, std::string("SELECT pg_advisory_unlock(") + kTemplateLockKey + ")");
    made[name] = true;
    return name;
}

}  // namespace teskar::test
