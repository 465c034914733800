#include "app/services/backup/postgres_dump.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/errors.hpp"
#include "app/services/backup/child_process.hpp"
#include "app/services/backup/database_target.hpp"
#include "app/services/system/data_disks.hpp"
#include "app/text.hpp"

extern char** environ;

namespace teskar::api {
namespace {

// This process's environment with the connection variables of `target` in place of
// any it had.
std::vector<std::string> dump_environment(const PostgresTarget& target) {
    std::vector<std::pair<std::string, std::string>> chosen = {
        {"PGDATABASE", target.database},
        {"PGHOST", target.host.empty() ? "localhost" : target.host},
        {"PGPORT", target.port.empty() ? "5432" : target.port},
        {"PGUSER", target.user},
        {"PGCONNECT_TIMEOUT", "15"},
    };
    if (target.password) chosen.emplace_back("PGPASSWORD", *target.password);

    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view pair = *entry;
        const auto name = pair.substr(0, pair.find('='));
        const bool replaced = std::any_of(chosen.begin(), chosen.end(), [&](const auto& variable) {
            return variable.first == name;
        });
        if (!replaced) environment.emplace_back(pair);
    }
    for (const auto& [name, value] : chosen) environment.push_back(name + "=" + value);
    return environment;
}

std::string last_line(const std::string& text) {
    std::string last;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find('\n', start), text.size());
        if (std::string line = trim(std::string_view(text).substr(start, end - start));
            !line.empty())
            last = std::move(line);
        start = end + 1;
    }
    return last;
}

// pg_dump tells of a full disk only in its error text, in its locale's language: the
// disk it wrote to is asked instead, by the rule the health report calls a disk full.
bool is_full(const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(folder, error);
    return !error && disk_level(space.available, space.capacity) == DiskLevel::Full;
}

// Runs one tool and turns every way it can fail into the answer the route gives; a tool
// writing into `folder` that fails once that disk is full counts as out of space.
ChildResult run_tool(ChildRun run, const std::filesystem::path* folder = nullptr) {
    ChildResult result;
    try {
        result = run_child(run);
    } catch (const ChildNotFound&) {
        throw DomainError(Refusal::Failed,
                          "The PostgreSQL backup utilities are unavailable in the API service.");
    } catch (const ChildTimedOut&) {
        throw DomainError(Refusal::TimedOut, "The PostgreSQL backup operation timed out.");
    }
    if (result.exit_code != 0) {
        if (folder && is_full(*folder))
            throw std::filesystem::filesystem_error(
                "The PostgreSQL dump found no room", *folder,
                std::make_error_code(std::errc::no_space_on_device));
        const std::string message = last_line(result.standard_error);
        throw DomainError(
            Refusal::Failed,
            "PostgreSQL backup failed: " +
                (message.empty() ? "The PostgreSQL backup utility returned an error." : message));
    }
    return result;
}

}  // namespace

std::string dump_postgres_database(const std::string& database_url,
                                   const std::filesystem::path& dump_file,
                                   const PostgresDumpLimits& limits) {
    const auto target = parse_postgres_url(database_url);
    if (!target || target->database.empty() || target->user.empty())
        throw DomainError(Refusal::Failed, "PostgreSQL connection details are incomplete.");
    std::filesystem::create_directories(dump_file.parent_path());

    const std::string version =
        trim(run_tool({{"pg_dump", "--version"}, std::nullopt, limits.version}).standard_output);
    const std::filesystem::path folder = dump_file.parent_path();
    run_tool({{"pg_dump", "--format=custom", "--no-owner", "--no-privileges", "--no-password",
               "--file", dump_file.string()},
              dump_environment(*target),
              limits.dump},
             &folder);
    // An empty file would only make pg_restore fail with a less telling message.
    std::error_code missing;
    if (std::filesystem::file_size(dump_file, missing) == 0 || missing)
        throw DomainError(Refusal::Failed,
                          "PostgreSQL backup validation produced an empty archive.");
    run_tool(
        {{"pg_restore", "--list", dump_file.string()}, std::nullopt, limits.restore_list, false});
    return version;
}

}  // namespace teskar::api
