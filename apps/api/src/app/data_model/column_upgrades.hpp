#pragma once

#include <string>
#include <vector>

namespace teskar::api::data_model {

// A column that older databases lack, with the DDL that adds it on each database.
struct ColumnUpgrade {
    std::string column;
    std::string sqlite_ddl;
    std::string postgresql_ddl;
};

// A statement that repairs values older versions left; `binds_now` statements take
// the current time as their one parameter.
struct Correction {
    std::string sql;
    bool binds_now = false;
};

struct TableUpgrade {
    std::string table;
    std::vector<ColumnUpgrade> columns;   // added in this order
    std::vector<Correction> corrections;  // run in this order after the columns
};

// The upgraded tables in the order they are upgraded.
const std::vector<TableUpgrade>& column_upgrades();

}  // namespace teskar::api::data_model
