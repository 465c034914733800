#include "app/importer/source_data.hpp"

#include <cstddef>
#include <string>

#include "app/importer/import_error.hpp"
#include "app/importer/source_paths.hpp"
#include "app/importer/value_readers.hpp"

namespace teskar::api::importer {
namespace {

namespace fs = std::filesystem;

// The largest data files read: far above what an installation's files hold, and below
// what would exhaust the memory of the machine that holds them whole (the parsed form of
// a JSON file takes several times its size).
constexpr std::size_t kMaxCsvBytes = std::size_t{1} << 30;
constexpr std::size_t kMaxJsonBytes = std::size_t{64} << 20;

struct Folders {
    fs::path data;
    fs::path source;  // absolute, links resolved
};

// The file's text (the JSON and CSV readers skip a leading byte-order mark); nothing
// when the file does not exist. A file counts only when its real path lies inside the
// source folder, as evidence does: a link out of it is refused.
std::optional<std::string> read_text(const Folders& folders, const char* name,
                                     std::size_t max_bytes) {
    const fs::path path = folders.data / name;
    std::error_code error;
    if (!fs::exists(path, error) && !error) return std::nullopt;
    const fs::path real = fs::canonical(path, error);
    if (error) throw ImportError(std::string("Cannot read ") + name);
    if (!lies_within(real, folders.source))
        throw ImportError(std::string(name) + " lies outside the source folder");
    return read_text_file(real, name, max_bytes);
}

CsvTable read_csv(const Folders& folders, const char* name) {
    const auto text = read_text(folders, name, kMaxCsvBytes);
    return text ? CsvTable(*text, name) : CsvTable({}, name);
}

// The list `key` of a required file's object (empty for a missing file or key).
Json required_list(const Folders& folders, const char* name, const char* key) {
    const auto text = read_text(folders, name, kMaxJsonBytes);
    if (!text) return Json::array();
    const Json parsed = Json::parse(*text, nullptr, false);
    if (parsed.is_discarded()) throw ImportError(std::string(name) + " is not valid JSON");
    if (!parsed.is_object())
        throw ImportError(std::string(name) + " must hold an object with the list " + key);
    const auto found = parsed.find(key);
    if (found == parsed.end()) return Json::array();
    if (!found->is_array()) throw ImportError(std::string(name) + ": " + key + " must be a list");
    return *found;
}

std::optional<Json> optional_object(const Folders& folders, const char* name) {
    const auto text = read_text(folders, name, kMaxJsonBytes);
    if (!text) return std::nullopt;
    Json parsed = Json::parse(*text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return Json::object();
    return parsed;
}

// Each entry an object (or, where `text_allowed`, a name) whose `name_key`, when given,
// is text: the service reads names only as text, so 5 or ["a"] is no name.
void check_entries(const Json& entries, const char* name, bool text_allowed, const char* name_key) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Json& entry = entries[i];
        const std::string place = std::string(name) + " entry " + std::to_string(i + 1);
        if (!entry.is_object() && !(text_allowed && entry.is_string()))
            throw ImportError(place + " must be " +
                              (text_allowed ? "a name or an object" : "an object"));
        const Json* given = json_member(entry, name_key);
        if (given && !given->is_null() && !given->is_string())
            throw ImportError(place + ": " + name_key + " must be text");
    }
}

}  // namespace

SourceData read_source_data(const fs::path& data_folder, const fs::path& source_folder) {
    const Folders folders{data_folder, fs::canonical(source_folder)};
    SourceData data;
    data.users = required_list(folders, kUsersFile, "users");
    check_entries(data.users, kUsersFile, false, "username");
    data.sites = required_list(folders, kSitesFile, "sites");
    check_entries(data.sites, kSitesFile, true, "name");
    data.reports = read_csv(folders, kReportsFile);
    data.report_audit = read_csv(folders, kReportAuditFile);
    data.email_log = read_csv(folders, kEmailLogFile);
    data.dispatch_orders = read_csv(folders, kDispatchFile);
    data.dispatch_audit = read_csv(folders, kDispatchAuditFile);
    data.officer_status = read_csv(folders, kOfficerStatusFile);
    data.gps_locations = read_csv(folders, kGpsLocationsFile);
    data.gps_history = read_csv(folders, kGpsHistoryFile);
    data.gps_settings = optional_object(folders, kGpsSettingsFile);
    data.posts = read_csv(folders, kPostsFile);
    data.shifts = read_csv(folders, kShiftsFile);
    data.categories = optional_object(folders, kCategoriesFile);
    data.preferences = optional_object(folders, kPreferencesFile);
    data.email_settings = optional_object(folders, kEmailSettingsFile);
    data.end_of_shift = read_csv(folders, kEndOfShiftFile);
    return data;
}

}  // namespace teskar::api::importer
