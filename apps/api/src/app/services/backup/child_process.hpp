#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace teskar::api {

// The program named first in the argument vector is not on the search path.
class ChildNotFound : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The child outran its time-out and was ended with its whole process group.
class ChildTimedOut : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ChildRun {
    std::vector<std::string> arguments;  // program first; found on this process's PATH
    // "NAME=value" entries; nothing: this process's own environment.
    std::optional<std::vector<std::string>> environment;
    std::chrono::milliseconds timeout{30'000};
    bool keep_output = true;  // false: standard output goes to the null device
};

struct ChildResult {
    int exit_code = 0;  // 128 + signal number when a signal ended it
    std::string standard_output;
    std::string standard_error;
};

// Runs the program without a shell in its own process group and waits for it.
// Throws ChildNotFound, ChildTimedOut, or std::system_error when it cannot start.
ChildResult run_child(const ChildRun& run);

}  // namespace teskar::api
