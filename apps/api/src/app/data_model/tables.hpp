#pragma once

#include <string>
#include <vector>

#include "app/db/table.hpp"

namespace teskar::api::db {
class Engine;
}

namespace teskar::api::data_model {

// Every table of the data model, in a fixed order in which a table comes after the
// tables its foreign keys name.
const std::vector<const db::TableInfo*>& tables();

// Creates every table of the data model that is missing (db::create_tables), then the
// report search index, the read indexes and the folded-name indexes where they are
// missing. Answers the created tables.
std::vector<std::string> create_missing_tables(db::Engine& engine);

}  // namespace teskar::api::data_model
