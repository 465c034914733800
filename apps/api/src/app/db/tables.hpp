#pragma once

#include <vector>

#include "app/db/table.hpp"

namespace teskar::api::db {

// Every table of the data model, in a fixed order in which a table comes after the
// tables its foreign keys name.
const std::vector<const TableInfo*>& tables();

}  // namespace teskar::api::db
