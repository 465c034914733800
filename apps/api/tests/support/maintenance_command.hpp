#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace teskar::test {

struct CommandResult {
    int status = -1;
    std::string output;  // standard output and standard error together
};

// Runs one of the maintenance programs built beside teskar-api (e.g. "teskar-seed") in
// `working_dir`, with only PATH, HOME and `environment` set.
CommandResult run_maintenance_command(const std::string& program,
                                      const std::map<std::string, std::string>& environment,
                                      const std::filesystem::path& working_dir);

}  // namespace teskar::test
