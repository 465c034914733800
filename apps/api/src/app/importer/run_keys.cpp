/*
 * Decides whether a record's key is new to its table, comparing keys as written or, for folded
 * tables, as the database folds them.
 */
#include "app/importer/run_keys.hpp"

#include "app/importer/import_error.hpp"
#include "app/json.hpp"

namespace teskar::api::importer {

std::string database_fold(db::Session& session, const std::string& text) {
    return session.scalar<std::string>("SELECT " + db::case_folded(":text"), {db::Value{text}})
        .value_or("");
}

bool RunKeys::admit(const std::string& key, const std::string& file, const std::string& place) {
    const std::string compared_key = compared(key);
    // The transaction sees its own rows, so a repeated key would otherwise pass as stored.
    if (const auto earlier = added_at_.find(compared_key); earlier != added_at_.end())
        throw ImportError(file + ": the key " + Json(key).dump() + " is given twice (" +
                          earlier->second + " and " + place + ")");
    // Only keys stored before the run get here, so repeats of such a key return false each time
    // instead of throwing.
    if (keys_.contains(compared_key)) return false;
    // keys_ answers contains from now on, while added_at_ keeps the place for the error above.
    keys_.insert(compared_key);
    added_at_.emplace(compared_key, place);
    return true;
}

}  // namespace teskar::api::importer
