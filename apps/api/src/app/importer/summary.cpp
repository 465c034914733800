/*
 * Turns the counts of a finished run into the JSON text of its summary. summary_text walks a table
 * that ties each JSON key to a member of ImportCounts, and passes the source path through
 * platform_path_text first.
 */
#include "app/importer/summary.hpp"

#include <utility>

#include "app/json.hpp"

namespace teskar::api::importer {
namespace {

// A new member of ImportCounts needs its own entry here; without one it still compiles but is
// missing from the summary.
constexpr std::pair<const char*, int ImportCounts::*> kCountKeys[] = {
    {"users", &ImportCounts::users},
    {"sites", &ImportCounts::sites},
    {"reports", &ImportCounts::reports},
    {"evidence", &ImportCounts::evidence},
    {"report_audit", &ImportCounts::report_audit},
    {"email_deliveries", &ImportCounts::email_deliveries},
    {"dispatch", &ImportCounts::dispatch},
    {"dispatch_audit", &ImportCounts::dispatch_audit},
    {"officer_status", &ImportCounts::officer_status},
    {"gps", &ImportCounts::gps},
    {"gps_history", &ImportCounts::gps_history},
    {"posts", &ImportCounts::posts},
    {"shifts", &ImportCounts::shifts},
    {"categories", &ImportCounts::categories},
    {"end_of_shift", &ImportCounts::end_of_shift},
    {"other_email_deliveries", &ImportCounts::other_email_deliveries},
};

}  // namespace

std::string platform_path_text(std::string_view path) {
    const bool absolute = path.starts_with('/');
    std::string text = absolute ? "/" : "";
    // Takes one step per round: "/a//./b/" gives "a", "", ".", "b" and "", and becomes "/a/b". A
    // ".." step is kept, as nothing is resolved.
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        if (!step.empty() && step != ".") {
            // The root's own slash already separates the first step, so "/a" does not become
            // "//a".
            if (!text.empty() && text.back() != '/') text += '/';
            text += step;
        }
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return text.empty() ? "." : text;
}

std::string summary_text(std::string_view source, const ImportCounts& counts) {
    Json numbers = Json::object();
    for (const auto& [key, member] : kCountKeys) numbers[key] = counts.*member;
    const Json summary = {
        {"status", "complete"}, {"source", platform_path_text(source)}, {"counts", numbers}};
    // A path that is not UTF-8 is still printed, with its faulty bytes replaced.
    return summary.dump(2, ' ', true, Json::error_handler_t::replace);
}

}  // namespace teskar::api::importer
