#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace teskar::test {

struct CommandResult {
    int status = -1;
    std::string output;  // standard output and standard error together
};

struct CommandStreams {
    int status = -1;
    std::string standard_output;
    std::string standard_error;
    // The program's largest resident set; at least what the test process held when it
    // started it (the child begins as its copy), so compare runs of one test.
    long peak_memory_kib = 0;

    std::string both() const { return standard_output + standard_error; }
};

// Runs `binary` in `working_dir` with `arguments`, with only PATH, HOME and `environment`
// set, and waits for it.
CommandStreams run_program(const std::filesystem::path& binary,
                           const std::map<std::string, std::string>& environment,
                           const std::filesystem::path& working_dir,
                           const std::vector<std::string>& arguments = {});

// Runs one of the maintenance programs built beside teskar-api (e.g. "teskar-seed") in
// `working_dir` with `arguments`, with only PATH, HOME and `environment` set.
CommandStreams run_maintenance_program(const std::string& program,
                                       const std::map<std::string, std::string>& environment,
                                       const std::filesystem::path& working_dir,
                                       const std::vector<std::string>& arguments = {});

// As run_maintenance_program without arguments, the two streams in one text.
CommandResult run_maintenance_command(const std::string& program,
                                      const std::map<std::string, std::string>& environment,
                                      const std::filesystem::path& working_dir);

}  // namespace teskar::test
