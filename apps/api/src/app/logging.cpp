/*
 * Sets up spdlog so that named loggers share one set of sinks and one line format.
 * configure_logging installs the file and standard output sinks, and get_logger builds a logger on
 * whatever sinks are current and registers it by name. configured_sinks is shared between them and
 * is read and written under sinks_guard. Calling configure_logging before the first loggers are
 * fetched gives them the file sink from the start.
 */
#include "app/logging.hpp"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <mutex>
#include <vector>

namespace teskar::api {
namespace {

// Level names as operators know them from other tools: INFO, WARNING, ERROR.
class LevelNameFlag : public spdlog::custom_flag_formatter {
  public:
    void format(const spdlog::details::log_msg& msg, const std::tm&,
                spdlog::memory_buf_t& dest) override {
        const std::string_view name = level_name(msg.level);
        dest.append(name.data(), name.data() + name.size());
    }
    std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<LevelNameFlag>();
    }

  private:
    static std::string_view level_name(spdlog::level::level_enum level) {
        switch (level) {
            case spdlog::level::trace:
            case spdlog::level::debug:
                return "DEBUG";
            case spdlog::level::info:
                return "INFO";
            case spdlog::level::warn:
                return "WARNING";
            case spdlog::level::err:
                return "ERROR";
            case spdlog::level::critical:
                return "CRITICAL";
            default:
                return "NOTSET";
        }
    }
};

std::mutex sinks_guard;
std::vector<spdlog::sink_ptr> configured_sinks;

std::unique_ptr<spdlog::formatter> line_formatter() {
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    // The flag must be added before set_pattern, which looks up custom flags while it compiles the
    // pattern.
    formatter->add_flag<LevelNameFlag>('*').set_pattern("%Y-%m-%d %H:%M:%S,%e %* %n %v");
    return formatter;
}

std::vector<spdlog::sink_ptr> current_sinks() {
    std::lock_guard lock(sinks_guard);
    // The fallback sink is stored, so later loggers share it until configure_logging replaces it.
    if (configured_sinks.empty()) {
        auto out = std::make_shared<spdlog::sinks::stdout_sink_mt>();
        out->set_formatter(line_formatter());
        configured_sinks.push_back(out);
    }
    // The copy is made while the lock is still held.
    return configured_sinks;
}

}  // namespace

void configure_logging(const std::filesystem::path& log_file) {
    // The false means the file is not truncated. Opening it comes first, so if that throws, the
    // earlier loggers and sinks are still in place.
    auto file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(log_file.string(), false);
    auto out = std::make_shared<spdlog::sinks::stdout_sink_mt>();
    for (const spdlog::sink_ptr& sink : std::initializer_list<spdlog::sink_ptr>{file, out})
        sink->set_formatter(line_formatter());
    // This empties spdlog's registry, so the next get_logger builds on the new sinks. A logger
    // pointer fetched earlier keeps the sinks it was built with.
    spdlog::drop_all();
    std::lock_guard lock(sinks_guard);
    configured_sinks = {file, out};
}

std::shared_ptr<spdlog::logger> get_logger(const std::string& name) {
    if (auto existing = spdlog::get(name)) return existing;
    const auto sinks = current_sinks();
    auto logger = std::make_shared<spdlog::logger>(name, sinks.begin(), sinks.end());
    logger->set_level(spdlog::level::info);
    logger->flush_on(spdlog::level::info);
    // Two threads may ask for the same new name at once; the first one registered wins.
    try {
        spdlog::register_logger(logger);
    } catch (const spdlog::spdlog_ex&) {
        // If the name has been dropped again in the meantime, the logger built here is returned
        // unregistered.
        if (auto existing = spdlog::get(name)) return existing;
    }
    return logger;
}

}  // namespace teskar::api
