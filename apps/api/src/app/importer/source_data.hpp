#pragma once

#include <filesystem>
#include <optional>

#include "app/importer/csv_reader.hpp"
#include "app/json.hpp"

namespace teskar::api::importer {

// The files of a legacy installation's `data` folder.
inline constexpr const char* kUsersFile = "users.json";
inline constexpr const char* kSitesFile = "sites.json";
inline constexpr const char* kReportsFile = "site_risk_data_sample.csv";
inline constexpr const char* kReportAuditFile = "audit_log.csv";
inline constexpr const char* kEmailLogFile = "email_log.csv";
inline constexpr const char* kDispatchFile = "dispatch_orders.csv";
inline constexpr const char* kDispatchAuditFile = "dispatch_audit.csv";
inline constexpr const char* kOfficerStatusFile = "officer_status.csv";
inline constexpr const char* kGpsLocationsFile = "gps_locations.csv";
inline constexpr const char* kGpsHistoryFile = "gps_history.csv";
inline constexpr const char* kGpsSettingsFile = "gps_settings.json";
inline constexpr const char* kPostsFile = "roster_posts.csv";
inline constexpr const char* kShiftsFile = "shift_roster.csv";
inline constexpr const char* kCategoriesFile = "categories.json";
inline constexpr const char* kPreferencesFile = "preferences.json";
inline constexpr const char* kEmailSettingsFile = "email_settings.json";
inline constexpr const char* kEndOfShiftFile = "end_of_shift_reports.csv";

// Everything the import reads from the `data` folder, read before the database is
// touched. A missing file counts as empty.
struct SourceData {
    Json users = Json::array();  // the entries of `users`, each an object
    Json sites = Json::array();  // the entries of `sites`, each a text or an object
    CsvTable reports, report_audit, email_log, dispatch_orders, dispatch_audit, officer_status,
        gps_locations, gps_history, posts, shifts, end_of_shift;
    // Present files only; one that does not parse, or holds no object, is {}.
    std::optional<Json> gps_settings, categories, preferences, email_settings;
};

// Reads the 17 files of `data_folder` inside `source_folder`. Throws ImportError for a
// file that is not a regular file, whose real path lies outside `source_folder`, that
// cannot be read, is larger than its bound (1 GiB for a CSV file, 64 MiB for a JSON
// file), is not UTF-8 or holds a NUL character (each found as the file is read, before
// it is held whole), a CSV file with an unclosed quoted cell, and a users.json or
// sites.json that does not parse or is not of its form (a user's `username` or a site's
// `name`, when given, is text).
SourceData read_source_data(const std::filesystem::path& data_folder,
                            const std::filesystem::path& source_folder);

}  // namespace teskar::api::importer
