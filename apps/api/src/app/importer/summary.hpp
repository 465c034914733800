#pragma once

#include <string>
#include <string_view>

namespace teskar::api::importer {

// What one run read and added; the summary prints them in this order.
struct ImportCounts {
    int users = 0;                   // entries of users.json, created or skipped
    int sites = 0;                   // entries of sites.json, created or skipped
    int reports = 0;                 // rows of the reports file, created or skipped
    int evidence = 0;                // evidence files copied
    int report_audit = 0;            // report audit events added
    int email_deliveries = 0;        // report e-mail deliveries added
    int dispatch = 0;                // rows of dispatch_orders.csv, created or skipped
    int dispatch_audit = 0;          // dispatch audit events added
    int officer_status = 0;          // rows of officer_status.csv, applied or skipped
    int gps = 0;                     // rows of gps_locations.csv, applied or skipped
    int gps_history = 0;             // history rows added
    int posts = 0;                   // rows of roster_posts.csv, created or skipped
    int shifts = 0;                  // rows of shift_roster.csv, created or skipped
    int categories = 0;              // category definitions added
    int end_of_shift = 0;            // end-of-shift reports added
    int other_email_deliveries = 0;  // dispatch and end-of-shift e-mail deliveries added

    bool operator==(const ImportCounts&) const = default;
};

// `path` as the platform writes paths: empty and "." steps dropped, no trailing
// separator ("." when nothing is left).
std::string platform_path_text(std::string_view path);

// The JSON summary of a completed run, indented by two, characters outside ASCII as
// \u escapes: {"status": "complete", "source": <source in platform form>, "counts": {…}}.
std::string summary_text(std::string_view source, const ImportCounts& counts);

}  // namespace teskar::api::importer
