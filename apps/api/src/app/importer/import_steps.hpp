#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/importer/evidence_copies.hpp"
#include "app/importer/password_hashes.hpp"
#include "app/importer/run_state.hpp"

// The steps of one import run, in the order the run calls them. Each writes through
// `state.session` (never committing), counts into `state.counts` and throws ImportError
// for a record that ends the run.
namespace teskar::api::importer {

// The trimmed user names of users.json that are not in `stored`, once each: the users
// the run will create, each needing a hash.
std::vector<std::string> new_user_names(const SourceData& data, const RunKeys& stored);

// users.json: new users with the import password's hash (from `hashes`), marked to reset
// it, each with a preference row. Throws when a new name has no hash.
void import_users(RunState& state, const PasswordHashes& hashes);
// sites.json: new sites with the table's defaults.
void import_sites(RunState& state);

// The reports file: new reports.
void import_reports(RunState& state);
// The reports file again: each stored report's evidence files found in the source
// folder and not yet among its evidence names, copied through `copies`.
void import_evidence(RunState& state, const std::filesystem::path& source_folder,
                     EvidenceCopies& copies);

// audit_log.csv and dispatch_audit.csv: audit events, "report" and "dispatch".
void import_report_audit(RunState& state);
void import_dispatch_audit(RunState& state);
// email_log.csv: deliveries of stored reports.
void import_report_emails(RunState& state);
// email_log.csv again: deliveries of stored dispatch orders and end-of-shift reports.
void import_other_emails(RunState& state);

// dispatch_orders.csv: new orders.
void import_dispatch_orders(RunState& state);

// officer_status.csv, gps_locations.csv: each user's row set (created when missing).
void import_officer_statuses(RunState& state);
void import_gps_locations(RunState& state);
// gps_history.csv: history rows.
void import_gps_history(RunState& state);
// gps_settings.json: the settings row, each valid value copied.
void import_gps_settings(RunState& state);

// roster_posts.csv, shift_roster.csv: new posts and shifts.
void import_posts(RunState& state);
void import_shifts(RunState& state);

// categories.json: new (category, subcategory) definitions.
void import_categories(RunState& state);
// preferences.json: theme and language of stored users.
void import_preferences(RunState& state);
// email_settings.json: the e-mail settings row (no password).
void import_email_settings(RunState& state);

// end_of_shift_reports.csv: new end-of-shift reports.
void import_end_of_shift_reports(RunState& state);

}  // namespace teskar::api::importer
