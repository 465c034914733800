#pragma once

#include <spdlog/logger.h>

#include <filesystem>
#include <memory>
#include <string>

namespace teskar::api {

// Replaces every earlier logger with two sinks, the log file (appended, never rotated)
// and standard output, at level INFO, in the form
// "2025-03-01 14:05:09,123 INFO name message".
void configure_logging(const std::filesystem::path& log_file);

// A named logger writing to the configured sinks (to standard output alone before
// configure_logging runs).
std::shared_ptr<spdlog::logger> get_logger(const std::string& name);

}  // namespace teskar::api
