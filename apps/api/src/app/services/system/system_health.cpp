/*
 * Builds one health report by running a chain of checks that append to a shared list of warnings.
 * A trial query comes first, and its outcome, database_ok, decides whether the later steps query
 * the database or fall back to settings and empty counts. The folders are then created and tested,
 * their disks measured, and e-mail and row counts read through the same session. The order of the
 * checks is the order of the warnings, and the list is moved into the report only at the end.
 */
#include "app/services/system/system_health.hpp"

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "app/db/sql_text.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/category_definition.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/emergency_event.hpp"
#include "app/models/end_of_shift.hpp"
#include "app/models/push_device.hpp"
#include "app/models/report.hpp"
#include "app/models/roster.hpp"
#include "app/models/site.hpp"
#include "app/models/user.hpp"
#include "app/services/backup/backup_catalog.hpp"
#include "app/services/backup/database_target.hpp"
#include "app/services/email/email_admin_service.hpp"
#include "app/services/storage.hpp"
#include "app/services/system/data_disks.hpp"

namespace teskar::api {
namespace {

namespace fs = std::filesystem;

// The counted tables under their report keys, in the report's order.
std::vector<std::pair<const char*, const std::string*>> counted_tables() {
    // The entries point at the table names instead of copying them, so the models' table objects
    // must outlive the returned list.
    return {
        {"users", &User::table().name()},
        {"sites", &Site::table().name()},
        {"categories", &CategoryDefinition::table().name()},
        {"reports", &Report::table().name()},
        {"dispatch_orders", &DispatchOrder::table().name()},
        {"shifts", &Shift::table().name()},
        {"end_of_shift_reports", &EndOfShift::table().name()},
        {"push_devices", &PushDevice::table().name()},
        {"emergency_events", &EmergencyEvent::table().name()},
        {"audit_events", &AuditEvent::table().name()},
    };
}

// The operating system's write-permission test.
bool writable(const fs::path& folder) { return ::access(folder.c_str(), W_OK) == 0; }

// The disks of the data directory (where the space reserve lies), the evidence and the
// backups; the reserve is made whole first when space is back.
std::vector<DataDisk> service_disks(const fs::path& evidence, const fs::path& backups,
                                    SpaceReserve& reserve) {
    // The reserve's folder goes first because data_disks names a disk after the first folder on
    // it: when all three share one disk, the single entry carries the data directory. Restoring
    // before measuring matters too, since data_disks deducts whatever the reserve is still owed at
    // that moment.
    std::vector<fs::path> folders;
    if (reserve.enabled()) {
        reserve.restore();
        folders.push_back(reserve.file().parent_path());
    }
    folders.push_back(evidence);
    folders.push_back(backups);
    return data_disks(folders, reserve);
}

// Every key appears in the result even without a database; its count is then empty, which tells
// "not read" apart from a table with 0 rows.
std::vector<std::pair<std::string, std::optional<long long>>> row_counts(db::Session& session,
                                                                         bool database_ok) {
    std::vector<std::pair<std::string, std::optional<long long>>> counts;
    for (const auto& [key, table] : counted_tables()) {
        std::optional<long long> count;
        if (database_ok)
            count =
                session.scalar<long long>("SELECT COUNT(*) FROM " + db::quote_identifier(*table))
                    .value_or(0);
        counts.emplace_back(key, count);
    }
    return counts;
}

// What the report says of e-mail, from row 1, or from the SMTP settings the row would be
// created from when the database cannot be read.
SystemHealth::Email email_readiness(db::Session& session, const EmailSources& sources,
                                    bool database_ok, std::vector<std::string>& warnings) {
    // The settings are copied first as the fallback and replaced as a whole when the database
    // answers, so the two sources are never mixed in these four values.
    const Settings& settings = sources.settings;
    bool enabled = settings.smtp_enabled;
    std::string host = settings.smtp_host, sender = settings.smtp_sender_email;
    std::string username = settings.smtp_username;
    if (database_ok) {
        const EffectiveEmailSettings effective = effective_email_settings(session, settings);
        enabled = effective.enabled;
        host = effective.smtp_host;
        sender = effective.sender_email;
        username = effective.smtp_username;
    }
    const std::string source = password_source(sources);
    if (enabled && (host.empty() || sender.empty()))
        warnings.emplace_back("Email is enabled, but the SMTP host or sender email is missing.");
    // The test relies on the exact text password_source returns. If that wording changes there, it
    // must change here as well, or this warning no longer appears.
    if (!username.empty() && source == "Not configured")
        warnings.emplace_back("SMTP authentication is configured, but no password is available.");
    return {.enabled = enabled,
            .host_configured = !host.empty(),
            .sender_configured = !sender.empty(),
            .password_source = source};
}

}  // namespace

SystemHealth system_health_report(db::Session& session, const EmailSources& sources,
                                  SpaceReserve& reserve, DateTime now) {
    const Settings& settings = sources.settings;
    std::vector<std::string> warnings;

    bool database_ok = true;
    // The round trip decides for the whole report. Only this query's failure is turned into a
    // warning; an exception from a later query leaves the function and no report is returned.
    try {
        session.select("SELECT 1");
    } catch (const std::exception& error) {
        database_ok = false;
        warnings.push_back(std::string("Database check failed: ") + error.what());
        // Ends the transaction the failed query may have left open, so the session is not handed
        // back in the middle of it.
        session.rollback();
    }

    const fs::path evidence = storage_root(settings.report_storage_path());
    const fs::path backups = settings.backup_storage_path();
    // Must come before the permission tests and the disk measurement, because access and stat both
    // fail on a folder that does not exist. It does nothing when the folder is already there and
    // throws when it cannot be created.
    fs::create_directories(backups);
    const bool evidence_writable = writable(evidence);
    const bool backups_writable = writable(backups);
    if (!evidence_writable) warnings.emplace_back("Report evidence storage is not writable.");
    if (!backups_writable) warnings.emplace_back("Backup storage is not writable.");
    for (const DataDisk& disk : service_disks(evidence, backups, reserve))
        if (auto warning = disk_warning(disk)) warnings.push_back(std::move(*warning));

    SystemHealth::Email email = email_readiness(session, sources, database_ok, warnings);
    auto counts = row_counts(session, database_ok);
    // Ends the transaction the reads above ran in. After a failed check the rollback has already
    // done so.
    if (database_ok) session.commit();

    return {.generated_at = now,
            .database = {.ok = database_ok,
                         .backend = backend_name(session.dialect()),
                         .location = database_location(settings.database_url)},
            .storage = {.path = evidence.string(),
                        .exists = fs::is_directory(evidence),
                        .writable = evidence_writable},
            .backups = {.path = backups.string(),
                        .writable = backups_writable,
                        .count = backup_files(backups).size()},
            .email = std::move(email),
            .counts = std::move(counts),
            .warnings = std::move(warnings)};
}

}  // namespace teskar::api
