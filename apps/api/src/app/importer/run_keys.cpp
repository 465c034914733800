#include "app/importer/run_keys.hpp"

#include "app/importer/import_error.hpp"
#include "app/json.hpp"

namespace teskar::api::importer {

bool RunKeys::admit(const std::string& key, const std::string& file, const std::string& place) {
    // The transaction sees its own rows, so a repeated key would otherwise pass as stored.
    if (const auto earlier = added_at_.find(key); earlier != added_at_.end())
        throw ImportError(file + ": the key " + Json(key).dump() + " is given twice (" +
                          earlier->second + " and " + place + ")");
    if (keys_.contains(key)) return false;
    keys_.insert(key);
    added_at_.emplace(key, place);
    return true;
}

}  // namespace teskar::api::importer
