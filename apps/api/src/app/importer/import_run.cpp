/*
 * Runs an import from the folder check to the commit. run_import reads the source and hashes
 * passwords first, keeping that slow work out of the transaction, then import_records runs the
 * steps one after another over a shared RunState. Evidence files lie outside the database
 * transaction, so EvidenceCopies undoes them separately if the run fails.
 */
#include "app/importer/import_run.hpp"

#include <algorithm>
#include <functional>
#include <thread>

#include "app/data_model/runtime_schema.hpp"
#include "app/data_model/tables.hpp"
#include "app/db/engine.hpp"
#include "app/db/session.hpp"
#include "app/importer/import_error.hpp"
#include "app/importer/import_steps.hpp"
#include "app/models/user.hpp"

namespace teskar::api::importer {
namespace {

constexpr const char* kSqliteRunCache = "PRAGMA cache_size = -262144";  // KiB: 256 MiB

}  // namespace

// hardware_concurrency may answer 0 when the number is unknown; the lower bound then gives 1, as
// it does for a single core. Eight give 4.
unsigned hashing_threads() { return std::max(1u, std::thread::hardware_concurrency() / 2); }

std::filesystem::path data_folder(const std::string& source) {
    const std::filesystem::path folder = std::filesystem::path(source) / "data";
    std::error_code error;
    // The error_code overload turns an unreadable path into false, so it ends as DataFolderMissing
    // too.
    if (!std::filesystem::is_directory(folder, error))
        throw DataFolderMissing("Data folder not found: " + platform_path_text(folder.string()));
    return folder;
}

std::vector<std::string> names_to_hash(db::Engine& engine, const SourceData& data) {
    // This session ends with the call, before any hashing starts.
    db::Session session(engine);
    return new_user_names(data, RunKeys::load(session, &User::username));
}

ImportCounts import_records(db::Engine& engine, const SourceData& data,
                            const std::filesystem::path& source_folder,
                            const PasswordHashes& hashes, const std::filesystem::path& storage,
                            std::ostream& warnings) {
    // Declared before the session and so destroyed after it: when a step throws, the session goes
    // first and the copied files are removed next.
    EvidenceCopies copies(storage);
    db::Session session(engine);
    // The run's writes stay in memory until the commit instead of spilling page by page.
    if (session.dialect() == db::Dialect::Sqlite) session.execute(kSqliteRunCache);
    RunState state = start_run(session, data, warnings);
    // New rows are written after each step, so the steps that follow find the users,
    // sites and reports of this run (and, in the last step, its orders and end-of-shift
    // reports).
    const std::function<void()> steps[] = {
        [&] { import_users(state, hashes); },
        [&] { import_sites(state); },
        [&] { import_reports(state); },
        [&] { import_evidence(state, source_folder, copies); },
        [&] { import_report_audit(state); },
        [&] { import_report_emails(state); },
        [&] { import_dispatch_orders(state); },
        [&] { import_dispatch_audit(state); },
        [&] { import_officer_statuses(state); },
        [&] { import_gps_locations(state); },
        [&] { import_gps_history(state); },
        [&] { import_gps_settings(state); },
        [&] { import_posts(state); },
        [&] { import_shifts(state); },
        [&] { import_categories(state); },
        [&] { import_preferences(state); },
        [&] { import_email_settings(state); },
        [&] { import_end_of_shift_reports(state); },
        [&] { import_other_emails(state); },
    };
    for (const auto& step : steps) {
        step();
        state.inserts.flush();
    }
    // The order matters: files reach the disk before any committed record names them, and a failed
    // flush or commit leaves keep() uncalled, so the copies are removed.
    copies.flush();
    session.commit();
    copies.keep();
    return state.counts;
}

ImportCounts run_import(db::Engine& engine, const ImportRequest& request, std::ostream& warnings) {
    const std::filesystem::path data_path = data_folder(request.source);
    if (request.password.empty())
        throw ImportError("IMPORT_DEFAULT_PASSWORD must be set before importing.");
    // Read before the schema is touched, so unreadable source data leaves the database unchanged.
    const SourceData data = read_source_data(data_path, request.source);
    data_model::ensure_runtime_schema(engine);
    // Hashing is slow: it runs before the transaction opens, on several threads.
    const PasswordHashes hashes =
        hash_for_each(names_to_hash(engine, data), request.password, hashing_threads());
    // confined_file compares resolved paths with this folder, so a relative or linked source has
    // to be resolved as well.
    return import_records(engine, data, std::filesystem::canonical(request.source), hashes,
                          request.storage, warnings);
}

}  // namespace teskar::api::importer
