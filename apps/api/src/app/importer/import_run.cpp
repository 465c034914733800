#include "app/importer/import_run.hpp"

#include <algorithm>
#include <thread>

#include "app/db/engine.hpp"
#include "app/db/runtime_schema.hpp"
#include "app/db/session.hpp"
#include "app/importer/import_error.hpp"
#include "app/importer/import_steps.hpp"
#include "app/models/user.hpp"

namespace teskar::api::importer {
namespace {

// Each Argon2id hash already runs four lanes of its own.
unsigned hashing_threads() { return std::max(1u, std::thread::hardware_concurrency() / 2); }

}  // namespace

std::filesystem::path data_folder(const std::string& source) {
    const std::filesystem::path folder = std::filesystem::path(source) / "data";
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        throw DataFolderMissing("Data folder not found: " + platform_path_text(folder.string()));
    return folder;
}

std::vector<std::string> names_to_hash(db::Engine& engine, const SourceData& data) {
    db::Session session(engine);
    return new_user_names(data, RunKeys::load(session, &User::username));
}

ImportCounts import_records(db::Engine& engine, const SourceData& data,
                            const std::filesystem::path& source_folder,
                            const PasswordHashes& hashes, const std::filesystem::path& storage,
                            std::ostream& warnings) {
    EvidenceCopies copies(storage);
    db::Session session(engine);
    RunState state = start_run(session, data, warnings);
    import_users(state, hashes);
    import_sites(state);
    import_reports(state);
    // The session writes each row at once, so the steps below see this run's users,
    // sites and reports (and, in the last step, its orders and end-of-shift reports).
    import_evidence(state, source_folder, copies);
    import_report_audit(state);
    import_report_emails(state);
    import_dispatch_orders(state);
    import_dispatch_audit(state);
    import_officer_statuses(state);
    import_gps_locations(state);
    import_gps_history(state);
    import_gps_settings(state);
    import_posts(state);
    import_shifts(state);
    import_categories(state);
    import_preferences(state);
    import_email_settings(state);
    import_end_of_shift_reports(state);
    import_other_emails(state);
    session.commit();
    copies.keep();
    return state.counts;
}

ImportCounts run_import(db::Engine& engine, const ImportRequest& request, std::ostream& warnings) {
    const std::filesystem::path data_path = data_folder(request.source);
    if (request.password.empty())
        throw ImportError("IMPORT_DEFAULT_PASSWORD must be set before importing.");
    const SourceData data = read_source_data(data_path);
    db::ensure_runtime_schema(engine);
    // Hashing is slow: it runs before the transaction opens, on several threads.
    const PasswordHashes hashes =
        hash_for_each(names_to_hash(engine, data), request.password, hashing_threads());
    return import_records(engine, data, std::filesystem::canonical(request.source), hashes,
                          request.storage, warnings);
}

}  // namespace teskar::api::importer
